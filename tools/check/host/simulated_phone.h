// The phone the library is written for, in the host stand-ins: what
// jovaudio-check --simulate-phone runs against, and the tests' starting
// point. Host builds only.
#ifndef JOV_TOOLS_CHECK_HOST_SIMULATED_PHONE_H
#define JOV_TOOLS_CHECK_HOST_SIMULATED_PHONE_H

#include <atomic>
#include <thread>

namespace jovcheck {

// Its sound card list, naming the amplifier, as the kernel prints it.
extern const char kSimulatedCardList[];

// Card 0 in the tinyalsa stand-in (which is reset first): the amplifier's
// left and right volume and mode controls, the offload volume, the echo
// reference's four controls (the I2S rate at 48000 Hz) and loopback device
// 63 for playback and capture. The sensor stand-in is reset to its proximity
// sensor, whose range is the listener's far reading.
void defineSimulatedPhone();

// Answers each enabling of the proximity sensor with one reading of
// `distance`, as a phone's on-change sensor reports its state when it is
// enabled; from a thread of its own, until destroyed.
class ProximityResponder {
public:
    explicit ProximityResponder(float distance);
    ~ProximityResponder();
    ProximityResponder(const ProximityResponder&) = delete;
    ProximityResponder& operator=(const ProximityResponder&) = delete;

private:
    void run(float distance);

    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_HOST_SIMULATED_PHONE_H
