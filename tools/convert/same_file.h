// Whether two names lead to one file: the check that keeps an output from
// replacing the input it is converted from.
#ifndef JOVAUDIO_CONVERT_SAME_FILE_H
#define JOVAUDIO_CONVERT_SAME_FILE_H

#include <string>

namespace jovconvert {

// True when both names, their symbolic links followed, are the same file
// (device and inode): another spelling of one path, a hard link or a symbolic
// link to it. A name that leads to no file yet is no other file.
bool isSameFile(const std::string& first, const std::string& second);

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_SAME_FILE_H
