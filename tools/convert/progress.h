// A progress bar on standard error, drawn only when standard error is a
// terminal and the conversion has taken long enough for the wait to be noticed.
#ifndef JOVAUDIO_CONVERT_PROGRESS_H
#define JOVAUDIO_CONVERT_PROGRESS_H

#include <stdint.h>

#include <chrono>

namespace jovconvert {

class ProgressBar {
public:
    // totalFrames < 0: the length is unknown and no bar is drawn.
    explicit ProgressBar(int64_t totalFrames);
    // Erases the bar, so that later messages start on a clean line.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(uint64_t framesDone);

private:
    bool mEnabled = false;
    int64_t mTotal = 0;
    int mShownPercent = -1;
    std::chrono::steady_clock::time_point mStart;
};

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_PROGRESS_H
