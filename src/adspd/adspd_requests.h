// How a request goes out: its callback member is tested, then one message is
// sent, and the call returns without waiting for the daemon. Internal; the
// requests themselves are in adspd_c_api.cpp.
#ifndef JOV_ADSPD_REQUESTS_H
#define JOV_ADSPD_REQUESTS_H

#include <errno.h>
#include <stdint.h>

#include "adspd/adspd_counters.h"
#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_wire.h"
#include "jov_adspd.h"

namespace jov {

// True while a table is set and its `member` is not null.
template <typename Member>
bool memberSet(Member adspd_callbacks::*member) {
    const adspd_callbacks* table = gAdspdCallbacks.load();
    return table != nullptr && table->*member != nullptr;
}

// -EINVAL without the member, else the result of sending the message.
template <typename Member>
int sendRequest(Member adspd_callbacks::*member, uint16_t command, const uint8_t* payload,
                uint16_t length) {
    if (!memberSet(member)) return adspd::countRequest(-EINVAL);
    return adspd::countRequest(adspd_send_msg(command, length, payload));
}

// A request whose payload is the low 16 bits of `value`, big-endian.
template <typename Member>
int sendRequest16(Member adspd_callbacks::*member, uint16_t command, int value) {
    uint8_t payload[2];
    storeBe16(payload, static_cast<uint16_t>(value));
    return sendRequest(member, command, payload, sizeof(payload));
}

// A request whose payload is the whole file at `path`.
template <typename Member>
int sendFileRequest(Member adspd_callbacks::*member, uint16_t command, const char* path) {
    if (!memberSet(member)) return adspd::countRequest(-EINVAL);
    if (path == nullptr) return adspd::countRequest(-EINVAL);
    return adspd::countRequest(adspd_send_file(command, path));
}

// A two-stage request: a value with its low 16 bits 0 sends `command` with
// 00 00 at once; any other value leaves `command` and `deferred` in the
// deferred-request slot and sends command 8. -EBUSY when the slot is taken.
int sendTwoStage(AdspdStatusMember member, uint16_t command, int value, const uint8_t deferred[2]);

}  // namespace jov

#endif  // JOV_ADSPD_REQUESTS_H
