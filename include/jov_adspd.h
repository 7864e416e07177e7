// Client of adspd, the daemon of the always-on voice DSP, over its local
// stream socket.
//
// One connection per process; all client state is process-wide. A request
// returns as soon as its message is on the wire; the daemon's answer arrives
// later as a call of one member of the caller's adspd_callbacks, made on the
// client's receive thread, one call at a time, in the order the answers
// arrive. A callback may send requests but must not call adspd_disconnect.
//
// Wire format, both directions: a 4-byte header (command, payload length;
// both unsigned 16-bit big-endian) followed by the payload. A response carries
// its request's command with bit 15 set and starts with a 16-bit big-endian
// status (0 = success).
//
// Status values given to callbacks: 0 success; -EIO (-5) when the response had
// no status or a non-zero one; -EBADE (-52) when the status was 0 but the
// payload was too short for the values the response must carry.
//
// While connected the client keeps a process-wide SIGINT handler installed
// (it stays installed afterwards): any SIGINT sets the receive thread's stop
// flag, and system calls it interrupts are not restarted. The receive thread
// ends when it next tests the flag (after the next message, unless the signal
// interrupted its wait); a SIGINT while no receive thread runs is forgotten
// when the next one starts. Other signals do not end the receive thread.
// The receive thread, and so every callback, runs at the normal scheduling
// policy (SCHED_OTHER, priority 0) whatever the policy of the thread that
// connected.
//
// Blocking and the real-time path: no function here is for the playback or
// capture thread; each may wait on the daemon, and each wait has a bound. A
// message is sent whole under the client's socket lock, so a sender first
// waits for another thread's message in progress. The daemon must take a
// message within 1 s of its sender having the lock; otherwise the send gives
// up (-EIO (-5)), logs it and shuts the connection down (a daemon that is
// stuck, or a stream cut inside a message): senders waiting behind it fail at
// once, and the receive thread reports the disconnect. A message from the
// daemon has 5 s from its first byte to arrive whole; a daemon that stops or
// hangs up inside one has the connection closed, with a log line and
// disconnect_cb. A two-stage switch-on still waiting for its second stage
// when the connection ends receives -EIO (-5) at its member, just before
// disconnect_cb. The socket and a model file being sent are close-on-exec.
#ifndef JOV_ADSPD_H
#define JOV_ADSPD_H

#include <stdint.h>

#include "jov_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// The version adspd_connect_ver expects.
#define ADSPD_LIB_VERSION 2

// Command codes. A response carries its request's code with bit 15 set.
enum {
    ADSPD_CMD_EVENT = 1,  // unasked, from the daemon
    ADSPD_CMD_RECOGNITION_CTRL = 3,
    ADSPD_CMD_MIC_TEST = 4,
    ADSPD_CMD_SENSOR_HUB_TEST = 5,
    ADSPD_CMD_EVENT_LOG_CTRL = 6,
    ADSPD_CMD_AUDIO_LOG_CTRL = 7,
    ADSPD_CMD_PREPARE = 8,  // first stage of the two-stage requests
    ADSPD_CMD_DOCK_STATE = 9,
    ADSPD_CMD_NOISE_ESTIMATE = 10,
    ADSPD_CMD_DSP_VERSION = 11,
    ADSPD_CMD_INTERRUPT_TEST = 12,
    ADSPD_CMD_MODE_TIMES = 14,
    ADSPD_CMD_KEY_VALUE = 15,
    ADSPD_CMD_LOAD_ACOUSTIC_MODEL = 0x100,
    ADSPD_CMD_LOAD_LANGUAGE_MODEL = 0x101,
    ADSPD_CMD_LOAD_FIRMWARE = 0x4000,
    ADSPD_CMD_AUDIO_BUF_CTRL = 0x4001,
};

// The 90 bytes from offset 8 of a noise-estimate response, in host order.
// The struct has 2 bytes of tail padding (sizeof is 92); the client keeps
// them readable, so copying the whole struct from the callback's pointer is
// safe, but the padding holds no data.
typedef struct adspd_noise_estimate {
    uint32_t values32[21];
    uint16_t values16[3];
} adspd_noise_estimate;

// Callback table, owned by the caller; it must stay valid and unchanged until
// the connection ends. Any member may be null except disconnect_cb. Pointers
// passed to a callback are valid only until it returns; on failure value
// arguments are 0 and pointers null. Callbacks run on the receive thread,
// which allocates each received payload before the call and frees it after;
// a callback that blocks holds up every later answer and adspd_disconnect.
// When a payload can't be allocated (logged), the client reads past it and
// goes on: its member receives the status of a response without a payload,
// -EIO (-5), and an event without its payload is dropped.
typedef struct adspd_callbacks {
    void (*load_firmware_cb)(int status);
    // An event message from the daemon (its second payload byte is 1).
    void (*event_cb)(void);
    void (*load_acoustic_model_cb)(int status);
    void (*load_language_model_cb)(int status);
    void (*mic_test_cb)(int status);
    void (*sensor_hub_test_cb)(int status);
    void (*interrupt_test_cb)(int status);
    // The three two-stage requests' members also receive -EIO (-5) when the daemon
    // refuses the preparatory command or the deferred command can't be sent.
    void (*event_log_ctrl_cb)(int status);
    void (*audio_log_ctrl_cb)(int status);
    void (*audio_buf_ctrl_cb)(int status);
    void (*dock_state_cb)(int status);
    void (*recognition_ctrl_cb)(int status);
    void (*noise_estimate_cb)(int status, uint32_t value32, uint16_t value16,
                              const adspd_noise_estimate* estimate);
    // The version bytes as the daemon sent them; their length is not passed.
    void (*dsp_version_cb)(int status, const uint8_t* version);
    // `count` unsigned 32-bit values in host order, 4-byte aligned.
    void (*mode_times_cb)(int status, int count, const uint32_t* values);
    // The daemon closed the connection. The client is disconnected once this
    // returns; adspd_connect_ver called from here returns -EISCONN (-106).
    void (*disconnect_cb)(void);
    void (*key_value_cb)(int status, int32_t key, int32_t value);
} adspd_callbacks;

// Connects to the daemon and starts the receive thread.
// Returns 0 when connected; -ECONNREFUSED (-111) when version is not
// ADSPD_LIB_VERSION (and logs it); -EINVAL (-22) without a table or without
// its disconnect_cb; -EISCONN (-106) when already connected; -1 (the socket
// call's own result) when the socket can't be created or connected; the
// negated error of thread creation, e.g. -EAGAIN (-11), when the receive
// thread can't be started (logged; the connection is closed again, as one
// without its receive thread would lose every answer).
// Waits up to 100 ms for room in the daemon's listen queue (a stuck daemon's
// queue stays full: then -1, with errno EAGAIN), then up to 100 ms for the
// receive thread to start. Allocates: the thread.
JOV_EXPORT int adspd_connect_ver(int version, const adspd_callbacks* callbacks);

// Ends the connection; returns after the receive thread has ended. Does
// nothing while disconnected. Must not be called from a callback.
// Blocks: joins the receive thread, so it waits for a callback that is
// running; then takes the socket lock, waiting for a message being sent (up
// to 1 s). Allocates nothing.
JOV_EXPORT void adspd_disconnect(void);

// Requests. Each returns without waiting for the daemon's answer: 0 when its
// message was sent; -EINVAL (-22) when not connected or the request's member
// in the table is null (nothing sent); -ENOTCONN (-107) without a socket;
// -EIO (-5) when the send failed. 16-bit arguments are the low 16 bits of the
// int. Each waits for the socket lock while another thread's message goes
// out, then up to 1 s for its own (see above); none allocates.

// Command 0x4000, no payload.
JOV_EXPORT int adspd_load_firmware(void);
// Commands 0x100 and 0x101: the whole model file (at most 65535 bytes) as the
// payload. Also -EFBIG (-27) for a larger file and the negated system error
// when the file can't be read or mapped (-ENOENT (-2) missing, -EINVAL (-22)
// empty); -EINVAL (-22) for a null path. Also file I/O: the file is mapped,
// read by the send and unmapped.
JOV_EXPORT int adspd_load_acoustic_model(const char* path);
JOV_EXPORT int adspd_load_language_model(const char* path);
JOV_EXPORT int adspd_mic_test(int value);    // command 4, value as 16 bits
JOV_EXPORT int adspd_sensor_hub_test(void);  // command 5, no payload
JOV_EXPORT int adspd_interrupt_test(void);   // command 12, 00 01

// Two-stage requests. A value whose low 16 bits are 0 switches off at once.
// Any other value sends the preparatory command 8 and leaves the command in
// the deferred-request slot; the client sends it when the daemon answers
// command 8 with status 0. Also -EBUSY (-16) when another switch-on is still
// waiting. The slot has a lock of its own, held only to test and fill it.
JOV_EXPORT int adspd_event_log_ctrl(int value);  // command 6; deferred value 00 01
JOV_EXPORT int adspd_audio_log_ctrl(int value);  // command 7; value big-endian
JOV_EXPORT int adspd_audio_buf_ctrl(int value);  // command 0x4001; value little-endian

JOV_EXPORT int adspd_dock_state(int value);                     // command 9
JOV_EXPORT int adspd_recognition_ctrl(int control, int param);  // command 3
JOV_EXPORT int adspd_get_noise_estimate(int value);             // command 10
JOV_EXPORT int adspd_dsp_version(void);                         // command 11
JOV_EXPORT int adspd_mode_times(void);                          // command 14
JOV_EXPORT int adspd_key_value(int key, int value);             // command 15, two 32-bit values

#ifdef __cplusplus
}
#endif

#endif  // JOV_ADSPD_H
