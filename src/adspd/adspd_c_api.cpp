// The daemon client's C entry points: connect, disconnect and the requests
// with their payloads.
#include "adspd/adspd_internal.h"
#include "adspd/adspd_requests.h"
#include "adspd/adspd_wire.h"
#include "jov_adspd.h"

using namespace jov;

extern "C" {

int adspd_connect_ver(int version, const adspd_callbacks* callbacks) {
    return connectDaemon(version, callbacks);
}

void adspd_disconnect(void) { disconnectDaemon(); }

int adspd_load_firmware(void) {
    return sendRequest(&adspd_callbacks::load_firmware_cb, ADSPD_CMD_LOAD_FIRMWARE, nullptr, 0);
}

int adspd_load_acoustic_model(const char* path) {
    return sendFileRequest(&adspd_callbacks::load_acoustic_model_cb, ADSPD_CMD_LOAD_ACOUSTIC_MODEL,
                           path);
}

int adspd_load_language_model(const char* path) {
    return sendFileRequest(&adspd_callbacks::load_language_model_cb, ADSPD_CMD_LOAD_LANGUAGE_MODEL,
                           path);
}

int adspd_mic_test(int value) {
    return sendRequest16(&adspd_callbacks::mic_test_cb, ADSPD_CMD_MIC_TEST, value);
}

int adspd_sensor_hub_test(void) {
    return sendRequest(&adspd_callbacks::sensor_hub_test_cb, ADSPD_CMD_SENSOR_HUB_TEST, nullptr, 0);
}

int adspd_interrupt_test(void) {
    return sendRequest16(&adspd_callbacks::interrupt_test_cb, ADSPD_CMD_INTERRUPT_TEST, 1);
}

int adspd_event_log_ctrl(int value) {
    const uint8_t deferred[2] = {0x00, 0x01};  // 1, whatever the value
    return sendTwoStage(&adspd_callbacks::event_log_ctrl_cb, ADSPD_CMD_EVENT_LOG_CTRL, value,
                        deferred);
}

int adspd_audio_log_ctrl(int value) {
    uint8_t deferred[2];
    storeBe16(deferred, static_cast<uint16_t>(value));
    return sendTwoStage(&adspd_callbacks::audio_log_ctrl_cb, ADSPD_CMD_AUDIO_LOG_CTRL, value,
                        deferred);
}

int adspd_audio_buf_ctrl(int value) {
    // The one little-endian value of the protocol.
    uint8_t deferred[2];
    storeLe16(deferred, static_cast<uint16_t>(value));
    return sendTwoStage(&adspd_callbacks::audio_buf_ctrl_cb, ADSPD_CMD_AUDIO_BUF_CTRL, value,
                        deferred);
}

int adspd_dock_state(int value) {
    return sendRequest16(&adspd_callbacks::dock_state_cb, ADSPD_CMD_DOCK_STATE, value);
}

int adspd_recognition_ctrl(int control, int param) {
    uint8_t payload[4];
    storeBe16(payload, static_cast<uint16_t>(control));
    storeBe16(payload + 2, static_cast<uint16_t>(param));
    return sendRequest(&adspd_callbacks::recognition_ctrl_cb, ADSPD_CMD_RECOGNITION_CTRL, payload,
                       sizeof(payload));
}

int adspd_get_noise_estimate(int value) {
    return sendRequest16(&adspd_callbacks::noise_estimate_cb, ADSPD_CMD_NOISE_ESTIMATE, value);
}

int adspd_dsp_version(void) {
    return sendRequest(&adspd_callbacks::dsp_version_cb, ADSPD_CMD_DSP_VERSION, nullptr, 0);
}

int adspd_mode_times(void) {
    return sendRequest(&adspd_callbacks::mode_times_cb, ADSPD_CMD_MODE_TIMES, nullptr, 0);
}

int adspd_key_value(int key, int value) {
    uint8_t payload[8];
    storeBe32(payload, static_cast<uint32_t>(key));
    storeBe32(payload + 4, static_cast<uint32_t>(value));
    return sendRequest(&adspd_callbacks::key_value_cb, ADSPD_CMD_KEY_VALUE, payload,
                       sizeof(payload));
}

}  // extern "C"
