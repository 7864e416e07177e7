// Test API of the simulated sound card behind the host tinyalsa stand-in.
// Tests define cards, their integer controls and PCM devices, make any step
// fail, and read back every value written and every stream opened, started and
// closed. Every function is safe to call from any thread; the simulated card
// takes one lock for each call, the tinyalsa calls included.
#ifndef JOV_HOST_TINYALSA_TEST_H
#define JOV_HOST_TINYALSA_TEST_H

#include <tinyalsa/asoundlib.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace tinyalsa_test {

// Back to nothing: no cards, no failures, no recorded events, no return hook,
// no handles counted as open. Handles still open afterwards stay safe to use and to
// close; their controls then report -ENODEV.
void reset();

// A card with a mixer (no controls yet). mixer_open fails for any card that
// was not added.
void addCard(unsigned card);

// An integer control of `count` values, each starting at `initial`. Writes
// outside [min, max] are refused with -EINVAL. A mixer sees the controls that
// existed when it was opened.
void addControl(unsigned card, const std::string& name, unsigned count = 1, int min = INT_MIN,
                int max = INT_MAX, int initial = 0);

// Changes a value as the hardware would (not recorded as a write).
void setControlValue(unsigned card, const std::string& name, unsigned id, int value);

// Current values of a control; an empty vector when it does not exist.
std::vector<int> controlValues(unsigned card, const std::string& name);

// A PCM device node that opens in `direction` (PCM_OUT or PCM_IN). Opening a
// device that was not added gives a handle that isn't ready, with the error
// text "cannot open device '/dev/snd/pcmC<card>D<device><p|c>': No such file or
// directory"; pcm_params_get of it gives NULL with errno ENOENT.
void addPcm(unsigned card, unsigned device, unsigned direction);

// Steps that can be made to fail.
enum class Op {
    kMixerOpen,     // mixer_open returns NULL
    kGetCtlByName,  // mixer_get_ctl_by_name returns NULL
    kGetValue,      // mixer_ctl_get_value returns -error
    kSetValue,      // mixer_ctl_set_value returns -error, value unchanged
    kSetArray,      // mixer_ctl_set_array returns -error, values unchanged
    kPcmNoHandle,   // pcm_open returns NULL
    kPcmOpen,       // the device node does not open: handle not ready, or
                    // pcm_params_get returns NULL
    kPcmHwParams,   // the node opens but refuses the configuration: not ready
    kPcmStart,      // pcm_start returns -error
    kPcmClose,      // pcm_close returns -error (the handle is freed all the same)
};

// The next `times` calls of `op` fail with errno value `error` (times < 0:
// every call until clearFailures). For the four control operations a non-empty
// `control` limits the failure to that control name.
void failOperation(Op op, int times = 1, int error = 5 /* EIO */,
                   const std::string& control = std::string());
void clearFailures();

// Runs `hook` on the calling thread as each tinyalsa function returns, after
// the card's lock is released, so that a test can make something happen
// between two steps of the code it drives. Tinyalsa calls the hook itself
// makes don't run it again. An empty function removes it.
void setReturnHook(std::function<void()> hook);

// What the simulated card recorded.
enum class EventKind {
    kMixerOpen,
    kMixerClose,
    kSetValue,
    kSetArray,
    kPcmOpen,
    kPcmStart,
    kPcmClose
};

struct Event {
    EventKind kind;
    unsigned card = 0;
    // Control events: the control's name, the value index (kSetValue) and the
    // values given (one for kSetValue, the whole array for kSetArray).
    std::string control;
    unsigned id = 0;
    std::vector<int> values;
    // PCM events: device, direction flags and the configuration given to
    // pcm_open (zeroed when it was NULL).
    unsigned device = 0;
    unsigned flags = 0;
    pcm_config config{};
    // What the call returned: 0 or a negative errno value; for kMixerOpen 1
    // when a mixer was returned, for kPcmOpen pcm_is_ready of the new handle
    // (-1 when no handle was returned).
    int result = 0;
};

std::vector<Event> events();
void clearEvents();

// The values successfully written to one control, one entry per call, in
// order (kSetValue entries hold one value).
std::vector<std::vector<int>> writesTo(unsigned card, const std::string& control);

// Handles currently open (opened and not yet closed).
int openMixerCount();
int openPcmCount();

}  // namespace tinyalsa_test

#endif  // JOV_HOST_TINYALSA_TEST_H
