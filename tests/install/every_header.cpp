// Every public header, in a program that sees only what the library exports:
// each must bring in what it needs itself.
#include <jov_adspd.h>
#include <jov_audio_fifo.h>
#include <jov_dump.h>
#include <jov_echo_control.h>
#include <jov_export.h>
#include <jov_log_point.h>
#include <jov_proximity_callback.h>
#include <jov_rate_convert.h>
#include <jov_sensor_listener.h>
#include <jov_speaker_helper.h>
#include <jov_thread_annotations.h>
