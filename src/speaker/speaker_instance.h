// The process-wide speaker helper as the flat entry points reach it. Once made,
// the instance is published in an atomic pointer beside the class (its layout
// has no room for one), so that getInstance() takes mInstanceLock only until
// then: the playback thread's jsh_sw_ramp_frame never waits for the creation
// lock nor for a first detection running under it. Internal.
#ifndef JOV_SPEAKER_INSTANCE_H
#define JOV_SPEAKER_INSTANCE_H

namespace jov {
namespace speaker {

// Test seam: forgets the published instance, for a test that destroys
// JovSpeakerHelper::mInstance (under mInstanceLock) so that the next
// getInstance() makes a new one.
void unpublishInstanceForTest();

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_INSTANCE_H
