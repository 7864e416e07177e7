#include "adspd/adspd_requests.h"

namespace jov {
namespace {

// Command 8's payload for every two-stage request: 2000000, big-endian.
constexpr uint8_t kPreparePayload[4] = {0x00, 0x1E, 0x84, 0x80};

}  // namespace

// A switch-off leaves the slot as it is. A switch-on fills the slot before
// command 8 goes out, so that the response to command 8 finds it.
int sendTwoStage(AdspdStatusMember member, uint16_t command, int value, const uint8_t deferred[2]) {
    if (!memberSet(member)) return adspd::countRequest(-EINVAL);
    if ((value & 0xFFFF) == 0) {
        const uint8_t off[2] = {0, 0};
        return adspd::countRequest(adspd_send_msg(command, sizeof(off), off));
    }
    if (!takePendingSlot(static_cast<int16_t>(command), deferred)) {
        return adspd::countRequest(-EBUSY);
    }
    const int result = adspd_send_msg(ADSPD_CMD_PREPARE, sizeof(kPreparePayload), kPreparePayload);
    if (result != 0) emptyPendingSlot();
    return adspd::countRequest(result);
}

}  // namespace jov
