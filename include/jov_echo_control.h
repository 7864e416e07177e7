// Echo-reference and recognition control for the always-on voice DSP.
//
// While the loudspeaker plays, the DSP needs an echo reference. These
// functions route the speaker's I2S output back towards the DSP through mixer
// controls of sound card 0, keep a loopback pair of PCM streams (card 0,
// device 63) running, switch a microphone bias, and tell the DSP through the
// daemon client (jov_adspd.h) whether echo control is on. They also pause and
// resume the DSP's recognition. The daemon connection is made at the first
// call that needs it and again after the daemon dropped it, or after a request
// was refused for want of a connection (as after a caller's adspd_disconnect).
//
// Audio threads call these functions; they are serialised internally. The
// daemon's disconnect callback, which runs on the daemon client's receive
// thread, never waits for them: when a call is in progress, the teardown it
// asks for runs inside that call, before the call reconnects, or as it
// finishes. A set_echo_control that switches the reference on and has its
// steps undone that way does them again before telling the DSP on the new
// connection; without a new connection it leaves the reference off and logs
// that the DSP was not told.
//
// Blocking and the real-time path: none of these functions is for the
// playback or capture thread. Every exported function but the three
// callbacks holds the echo control's lock for its whole run, so it first
// waits for another thread's call in progress (for at most that call's own
// bound), with everything that call waits on:
// - mixer controls and loopback streams: tinyalsa calls, kernel I/O on the
//   sound card (tinyalsa opens a stream without waiting for a device another
//   process holds: that open fails); opening the mixer or a stream allocates
//   its handle;
// - the daemon, each wait bounded (jov_adspd.h). Connecting takes up to
//   250 ms: up to 50 ms for a connection the daemon just dropped to be
//   closed, up to 100 ms for room in the daemon's listen queue (a stuck
//   daemon's queue stays full, and the connect fails), up to 100 ms for the
//   client's receive thread to start, which allocates it. A request takes up
//   to 1 s once no other thread's message is going out;
// - a teardown a daemon drop left pending (streams closed, controls set).
// The daemon so holds a call, and with it the lock, for at most: 250 ms in
// check_adspd_ok; 1.25 s in pause_dsp, resume_dsp and send_ec_dsp (a connect
// and a request); 1.75 s in set_echo_control (three connects when drops make
// it do its steps again, and one request).
#ifndef JOV_ECHO_CONTROL_H
#define JOV_ECHO_CONTROL_H

#include <stdint.h>

#include "jov_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct mixer;

// The mixer of card 0: opened by set_echo_control when first needed, never
// closed.
JOV_EXPORT extern struct mixer* gMixer;

// 1 when the daemon connection is up (connecting first if needed), else 0.
// Blocks on the daemon (up to 250 ms), and allocates, only when it connects.
JOV_EXPORT int check_adspd_ok(void);

// Pause (recognition control 2) or resume (3) the DSP's recognition.
// 1 when the request was sent, else 0. Blocks: connecting if needed (up to
// 250 ms; it allocates), and one request to the daemon (up to 1 s).
JOV_EXPORT int pause_dsp(void);
JOV_EXPORT int resume_dsp(void);

// Switches the echo reference: enable 0 turns everything off; route 2 (the
// loudspeaker) runs the loopback; a route with bit 4 set gives a reference
// without loopback; any other route changes nothing. Blocks: the mixer's
// first opening, controls, the loopback streams' opening or closing, and
// telling the DSP (connecting if needed); a daemon drop in the middle makes it
// do its steps again, at most three times in all (up to 1.75 s on the daemon,
// above). Allocates when it opens the mixer or the streams, or connects.
JOV_EXPORT void set_echo_control(int route, int enable);

// Tells the DSP that echo control is on (1) or off (0): key-value request
// with key 2. 1 when the request was sent, else 0. Blocks: connecting if
// needed (up to 250 ms; it allocates), and one request to the daemon (up to
// 1 s).
JOV_EXPORT int send_ec_dsp(int enable);

// Opens and starts the loopback streams: 0, or -EIO (-5) when a stream failed
// to open (everything opened so far is closed again). Blocks on the sound
// card (the rate control, opening and starting the streams); allocates the
// stream handles.
JOV_EXPORT int start_ecref_spkr_lpbk(void);
// Closes the loopback streams: 0 when none was open, else the result of
// set_ecref_spkr_control(0). Blocks on the sound card; allocates nothing.
JOV_EXPORT int stop_ecref_spkr_lpbk(void);

// Mixer-control setters and readers: each looks its control up and sets or
// reads it, kernel I/O on the sound card; none allocates.
// Setters: 1 when the control was set, 0 when it was not found.
JOV_EXPORT int set_dsp_rate_inform_control(int value);
JOV_EXPORT int set_ecref_spkr_control(int value);
JOV_EXPORT int set_micbias_control(int value);
// The speaker's I2S sample rate in Hz, or 0 when its control was not found.
JOV_EXPORT int get_i2s_sample_rate(void);
// 1 when the I2S rate was read and stored as the loopback rate, else 0.
JOV_EXPORT int choose_ecref_rate(void);

// The daemon callbacks this control registers; they run on the daemon
// client's receive thread. The first two only log. dsp_disconnect_cb never
// waits for the lock: it runs the teardown itself (sound card I/O) when no
// call holds the lock, else leaves it to that call.
JOV_EXPORT void dsp_key_value_cb(int status, int32_t key, int32_t value);
JOV_EXPORT void dsp_recog_ctrl_cb(int status);
JOV_EXPORT void dsp_disconnect_cb(void);

#ifdef __cplusplus
}
#endif

#endif  // JOV_ECHO_CONTROL_H
