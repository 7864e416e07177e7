/*
 * Host stand-in for the part of tinyalsa that libjovaudioutils and
 * jovaudio-check call: mixer controls by name, PCM streams and a device's
 * parameters. The declarations keep tinyalsa's
 * signatures so that the library's code is the same on the phone and on the
 * host. Behind them sits a simulated sound card, set up and inspected by tests
 * through "tinyalsa_test.h".
 */
#ifndef JOV_HOST_TINYALSA_ASOUNDLIB_H
#define JOV_HOST_TINYALSA_ASOUNDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Direction flags of pcm_open. */
#define PCM_OUT 0x00000000
#define PCM_IN 0x10000000

enum pcm_format {
    PCM_FORMAT_S16_LE = 0,
    PCM_FORMAT_S32_LE,
    PCM_FORMAT_S8,
    PCM_FORMAT_S24_LE,
    PCM_FORMAT_S24_3LE,
    PCM_FORMAT_MAX
};

/* The layout of the Android tree's tinyalsa, the one a phone links: these ten
 * fields in this order. Other tinyalsa versions differ (upstream 1.1.x has no
 * silence_size nor avail_min), so callers zero the whole record and then fill
 * it by field name. */
struct pcm_config {
    unsigned int channels;
    unsigned int rate;
    unsigned int period_size; /* frames */
    unsigned int period_count;
    enum pcm_format format;
    unsigned int start_threshold;
    unsigned int stop_threshold;
    unsigned int silence_threshold;
    unsigned int silence_size;
    int avail_min;
};

/* Types of a mixer control's values. The simulated card's controls are all
 * integer controls. */
enum mixer_ctl_type {
    MIXER_CTL_TYPE_BOOL,
    MIXER_CTL_TYPE_INT,
    MIXER_CTL_TYPE_ENUM,
    MIXER_CTL_TYPE_BYTE,
    MIXER_CTL_TYPE_IEC958,
    MIXER_CTL_TYPE_INT64,
    MIXER_CTL_TYPE_UNKNOWN,
    MIXER_CTL_TYPE_MAX,
};

struct mixer;
struct mixer_ctl;
struct pcm;
struct pcm_params;

/* The mixer of a card, or NULL when the card does not exist. */
struct mixer* mixer_open(unsigned int card);
/* Frees the mixer and every control handle taken from it; NULL is ignored. */
void mixer_close(struct mixer* mixer);
/* The control of that exact name, or NULL. Valid until mixer_close. */
struct mixer_ctl* mixer_get_ctl_by_name(struct mixer* mixer, const char* name);
/* The control's name. */
const char* mixer_ctl_get_name(const struct mixer_ctl* ctl);
/* The type of the control's values. */
enum mixer_ctl_type mixer_ctl_get_type(const struct mixer_ctl* ctl);
/* How many values the control holds (0 for a NULL control). */
unsigned int mixer_ctl_get_num_values(const struct mixer_ctl* ctl);
/* The range of an integer control's values as the card reports it, or
 * -EINVAL for a NULL control (and, in tinyalsa, one of another type). */
int mixer_ctl_get_range_min(const struct mixer_ctl* ctl);
int mixer_ctl_get_range_max(const struct mixer_ctl* ctl);
/* Value `id` of the control, or a negative errno value. */
int mixer_ctl_get_value(const struct mixer_ctl* ctl, unsigned int id);
/* Sets value `id`: 0, or a negative errno value (nothing changed). */
int mixer_ctl_set_value(struct mixer_ctl* ctl, unsigned int id, int value);
/* Sets the first `count` values from an array of int: 0, or a negative errno
 * value (nothing changed). */
int mixer_ctl_set_array(struct mixer_ctl* ctl, const void* array, size_t count);

/* Opens a stream. A handle comes back even when opening failed: test it with
 * pcm_is_ready and read pcm_get_error; close it with pcm_close either way. */
struct pcm* pcm_open(unsigned int card, unsigned int device, unsigned int flags,
                     const struct pcm_config* config);
/* 1 when the stream opened and is configured, else 0. */
int pcm_is_ready(const struct pcm* pcm);
/* 0, or a negative errno value. */
int pcm_start(struct pcm* pcm);
/* Frees the handle: 0, or a negative errno value. */
int pcm_close(struct pcm* pcm);
/* Text of the stream's last error; empty when there was none. */
const char* pcm_get_error(const struct pcm* pcm);

/* What a PCM device node supports, read from the node without setting up a
 * stream; NULL (errno set) when the node does not open. */
struct pcm_params* pcm_params_get(unsigned int card, unsigned int device, unsigned int flags);
/* Frees it; NULL is ignored. */
void pcm_params_free(struct pcm_params* pcm_params);

#ifdef __cplusplus
}
#endif

#endif /* JOV_HOST_TINYALSA_ASOUNDLIB_H */
