// Hands each message from the daemon to the caller's callback table.
#include <errno.h>
#include <stddef.h>
#include <string.h>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_texts.h"
#include "adspd/adspd_wire.h"
#include "common/jov_log.h"

namespace jov {
namespace {

// First argument that the callbacks taking a status receive on success. Both failure codes are
// negative errno values, so a callback can tell them apart from success by sign alone.
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = -EIO;      // no status, or a non-zero one
constexpr int kStatusTooShort = -EBADE;  // status 0, values missing

// Response 10: 16-bit value at 2, 32-bit value at 4, the record at 8
// (21 32-bit values, then 3 16-bit values: 90 bytes).
constexpr uint16_t kNoiseMinLength = 98;
// The record follows the 2-byte status, the 16-bit value at 2 and the 32-bit value at 4. With 21 *
// 4 + 3 * 2 = 90 bytes it ends at 98, which is the minimum length.
constexpr size_t kNoiseRecordOffset = 8;
constexpr size_t kNoiseWords = 21;
constexpr size_t kNoiseHalfWords = 3;
// The conversion loops treat the record as a flat run of bytes and the callback then reads it as a
// struct, so the 16-bit values must start at byte 84 in both views.
static_assert(offsetof(adspd_noise_estimate, values16) == kNoiseWords * 4,
              "no padding between the record's 32-bit and 16-bit values");
// Alignment to 4 bytes rounds the struct from 90 up to 92 bytes, so a copy from offset 8 reaches
// byte 100, two past the shortest response. The slack has to cover those two.
static_assert(kNoiseRecordOffset + sizeof(adspd_noise_estimate) <=
                  kNoiseMinLength + kRecvPayloadSlack,
              "a whole-struct copy from the shortest response stays inside the payload buffer");

// Response 15: key at 2, value at 6.
constexpr uint16_t kKeyValueMinLength = 10;

// The payload is at least 4-byte aligned (see adspd_dispatch), and so are
// offsets 0 and 8 into it, where the 32-bit values handed out start.
const void* alignedAt(const uint8_t* p) { return p; }

int responseStatus(const uint8_t* payload, uint16_t length) {
    if (payload == nullptr || length < 2 || loadBe16(payload) != 0) return kStatusFailed;
    return kStatusOk;
}

void dispatchEvent(const adspd_callbacks* table, const uint8_t* payload, uint16_t length) {
    // Only the byte at offset 1 means anything.
    if (payload == nullptr || length < 2 || payload[1] != 1) return;
    if (table->event_cb != nullptr) table->event_cb();
}

void dispatchNoiseEstimate(const adspd_callbacks* table, uint8_t* payload, uint16_t length,
                           int status) {
    const auto callback = table->noise_estimate_cb;
    if (callback == nullptr) return;
    if (status != kStatusOk) {
        callback(status, 0, 0, nullptr);
        return;
    }
    if (length < kNoiseMinLength) {
        JOV_LOGE(adspd::kTag, adspd::kResponseTooShort, kNoiseMinLength, length);
        callback(kStatusTooShort, 0, 0, nullptr);
        return;
    }
    // To host order in place; only the 90 bytes of the record are touched.
    uint8_t* record = payload + kNoiseRecordOffset;
    for (size_t i = 0; i < kNoiseWords; ++i) {
        const uint32_t value = loadBe32(record + 4 * i);
        memcpy(record + 4 * i, &value, sizeof(value));
    }
    uint8_t* halves = record + 4 * kNoiseWords;
    for (size_t i = 0; i < kNoiseHalfWords; ++i) {
        const uint16_t value = loadBe16(halves + 2 * i);
        memcpy(halves + 2 * i, &value, sizeof(value));
    }
    callback(kStatusOk, loadBe32(payload + 4), loadBe16(payload + 2),
             static_cast<const adspd_noise_estimate*>(alignedAt(record)));
}

void dispatchDspVersion(const adspd_callbacks* table, const uint8_t* payload, uint16_t length,
                        int status) {
    const auto callback = table->dsp_version_cb;
    if (callback == nullptr) return;
    if (status != kStatusOk) {
        callback(status, nullptr);
    } else if (length > 2) {
        callback(kStatusOk, payload + 2);
    } else {
        callback(kStatusTooShort, nullptr);
    }
}

void dispatchModeTimes(const adspd_callbacks* table, uint8_t* payload, uint16_t length,
                       int status) {
    const auto callback = table->mode_times_cb;
    if (callback == nullptr) return;
    if (status != kStatusOk) {
        callback(status, 0, nullptr);
        return;
    }
    if (length <= 2 || (length - 2) % 4 != 0) {
        callback(kStatusTooShort, 0, nullptr);
        return;
    }
    // The values start 2 bytes in, unaligned. Each is moved, in host order,
    // to the aligned start of the payload; value i lands on bytes 4i..4i+3,
    // which hold nothing not yet read.
    const int count = (length - 2) / 4;
    for (int i = 0; i < count; ++i) {
        const uint32_t value = loadBe32(payload + 2 + 4 * i);
        memcpy(payload + 4 * i, &value, sizeof(value));
    }
    callback(kStatusOk, count, static_cast<const uint32_t*>(alignedAt(payload)));
}

void dispatchKeyValue(const adspd_callbacks* table, const uint8_t* payload, uint16_t length,
                      int status) {
    const auto callback = table->key_value_cb;
    if (callback == nullptr) return;
    if (status != kStatusOk) {
        callback(status, 0, 0);
        return;
    }
    if (length < kKeyValueMinLength) {
        JOV_LOGE(adspd::kTag, adspd::kResponseTooShort, kKeyValueMinLength, length);
        callback(kStatusTooShort, 0, 0);
        return;
    }
    callback(kStatusOk, static_cast<int32_t>(loadBe32(payload + 2)),
             static_cast<int32_t>(loadBe32(payload + 6)));
}

// The second stage of a two-stage request. The slot stays occupied while the
// deferred command's member runs, and is emptied afterwards in every case.
void dispatchPrepareResponse(const adspd_callbacks* table, int status) {
    int16_t command;
    uint8_t value[2];
    if (!readPendingSlot(&command, value)) return;
    const AdspdStatusMember member = statusMemberFor(static_cast<uint16_t>(command));
    const auto callback = member != nullptr ? table->*member : nullptr;
    if (status != kStatusOk) {
        if (callback != nullptr) callback(kStatusFailed);
    } else if (adspd_send_msg(static_cast<uint16_t>(command), sizeof(value), value) < 0) {
        if (callback != nullptr) callback(kStatusFailed);
    }
    emptyPendingSlot();
}

// Used while no table is set (a message dispatched after the connection
// ended): every member is null.
const adspd_callbacks kNoCallbacks = {};

}  // namespace

// Maps a command, response bit already cleared, to the member that takes nothing but a status.
// Both adspd_dispatch and the second stage of a prepare request use it, so a command added here is
// covered in both places. Null means the command has no such member.
AdspdStatusMember statusMemberFor(uint16_t c) {
    switch (c) {
        case ADSPD_CMD_LOAD_FIRMWARE:
            return &adspd_callbacks::load_firmware_cb;
        case ADSPD_CMD_LOAD_ACOUSTIC_MODEL:
            return &adspd_callbacks::load_acoustic_model_cb;
        case ADSPD_CMD_LOAD_LANGUAGE_MODEL:
            return &adspd_callbacks::load_language_model_cb;
        case ADSPD_CMD_MIC_TEST:
            return &adspd_callbacks::mic_test_cb;
        case ADSPD_CMD_SENSOR_HUB_TEST:
            return &adspd_callbacks::sensor_hub_test_cb;
        case ADSPD_CMD_INTERRUPT_TEST:
            return &adspd_callbacks::interrupt_test_cb;
        case ADSPD_CMD_EVENT_LOG_CTRL:
            return &adspd_callbacks::event_log_ctrl_cb;
        case ADSPD_CMD_AUDIO_LOG_CTRL:
            return &adspd_callbacks::audio_log_ctrl_cb;
        case ADSPD_CMD_AUDIO_BUF_CTRL:
            return &adspd_callbacks::audio_buf_ctrl_cb;
        case ADSPD_CMD_DOCK_STATE:
            return &adspd_callbacks::dock_state_cb;
        case ADSPD_CMD_RECOGNITION_CTRL:
            return &adspd_callbacks::recognition_ctrl_cb;
        default:
            return nullptr;
    }
}

void failPendingRequest() {
    int16_t command;
    uint8_t value[2];
    if (!readPendingSlot(&command, value)) return;
    const adspd_callbacks* table = gAdspdCallbacks.load();
    const AdspdStatusMember member = statusMemberFor(static_cast<uint16_t>(command));
    if (table != nullptr && member != nullptr && table->*member != nullptr) {
        (table->*member)(kStatusFailed);
    }
    emptyPendingSlot();
}

void adspd_dispatch(uint16_t command, uint8_t* payload, uint16_t length) {
    const adspd_callbacks* stored = gAdspdCallbacks.load();
    const adspd_callbacks* table = stored != nullptr ? stored : &kNoCallbacks;
    const uint16_t c = command & static_cast<uint16_t>(~kAdspdResponseBit);
    const int status = responseStatus(payload, length);

    if (const AdspdStatusMember member = statusMemberFor(c)) {
        if (table->*member != nullptr) (table->*member)(status);
        return;
    }
    switch (c) {
        case ADSPD_CMD_EVENT:
            dispatchEvent(table, payload, length);
            return;
        case ADSPD_CMD_NOISE_ESTIMATE:
            dispatchNoiseEstimate(table, payload, length, status);
            return;
        case ADSPD_CMD_DSP_VERSION:
            dispatchDspVersion(table, payload, length, status);
            return;
        case ADSPD_CMD_MODE_TIMES:
            dispatchModeTimes(table, payload, length, status);
            return;
        case ADSPD_CMD_KEY_VALUE:
            dispatchKeyValue(table, payload, length, status);
            return;
        case ADSPD_CMD_PREPARE:
            dispatchPrepareResponse(table, status);
            return;
        default:
            JOV_LOGE(adspd::kTag, adspd::kUnknownMessage, command);
            return;
    }
}

}  // namespace jov
