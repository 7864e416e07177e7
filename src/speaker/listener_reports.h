// Which listener a proximity report comes from. The listener reports without
// its own lock (the helper's lock comes first), so a report already under way
// when the helper disables that listener can still arrive; the helper uses
// this to drop reports of a listener it no longer holds. Internal.
#ifndef JOV_SPEAKER_LISTENER_REPORTS_H
#define JOV_SPEAKER_LISTENER_REPORTS_H

namespace jov {
namespace speaker {

// The listener whose report is being delivered on the calling thread, or
// nullptr when the caller is not inside a listener's report. Only compared,
// never dereferenced.
const void* reportingListener();

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_LISTENER_REPORTS_H
