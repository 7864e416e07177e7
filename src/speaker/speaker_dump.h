// The dump of one speaker helper; jsh_dump (jov_dump.h) gives it the
// process-wide one. Internal.
#ifndef JOV_SPEAKER_SPEAKER_DUMP_H
#define JOV_SPEAKER_SPEAKER_DUMP_H

class JovSpeakerHelper;

namespace jov {
namespace speaker {

// As jsh_dump, for `helper` (null: none made yet). The helper must be alive.
int dumpHelper(JovSpeakerHelper* helper, int fd);

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_SPEAKER_DUMP_H
