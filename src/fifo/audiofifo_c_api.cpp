// The audiofifo_* functions: C entry points onto AudioFifo. Given a null
// handle each does nothing and returns 0.
#include <new>

#include "jov_audio_fifo.h"

extern "C" {

AudioFifo* audiofifo_init(void) { return new (std::nothrow) AudioFifo(); }

void audiofifo_set_input_format(AudioFifo* fifo, unsigned int rate, unsigned int channels) {
    if (fifo != nullptr) fifo->setInputFormat(rate, channels);
}

void audiofifo_set_output_format(AudioFifo* fifo, unsigned int rate, unsigned int channels) {
    if (fifo != nullptr) fifo->setOutputFormat(rate, channels);
}

void audiofifo_push(AudioFifo* fifo, void* samples, unsigned int count) {
    if (fifo != nullptr) fifo->push(samples, count);
}

unsigned int audiofifo_read(AudioFifo* fifo, void* buffer, unsigned int count) {
    return fifo != nullptr ? fifo->read(buffer, count) : 0;
}

// A timeout also returns 0, leaving the queued samples in place.
unsigned int audiofifo_blocking_read(AudioFifo* fifo, void* buffer, unsigned int count) {
    return fifo != nullptr ? fifo->blockingRead(buffer, count) : 0;
}

unsigned int audiofifo_size(AudioFifo* fifo) { return fifo != nullptr ? fifo->size() : 0; }

void audiofifo_clear(AudioFifo* fifo) {
    if (fifo != nullptr) fifo->clear();
}

void audiofifo_close(AudioFifo* fifo) {
    if (fifo == nullptr) return;
    fifo->clear();
    delete fifo;
}

}  // extern "C"
