// audiofifo_dump and audiofifo_dump_all (jov_dump.h): a FIFO's state, copied
// under its lock if the lock is free at once, and its counters.
#include "common/dump_writer.h"
#include "common/instance_dump.h"
#include "fifo/fifo_counters.h"
#include "fifo/fifo_dump_view.h"
#include "jov_audio_fifo.h"
#include "jov_dump.h"

namespace {

using jov::fifo::FifoTable;

// What one FIFO's block shows, copied while it was known to be alive.
using FifoShot = jov::InstanceShot<AudioFifoDumpView::State, jov::fifo::FifoCount>;

FifoShot snapshot(AudioFifo* fifo, const FifoTable::Counters* counters) {
    FifoShot shot;
    shot.owner = fifo;
    shot.read = AudioFifoDumpView::tryRead(*fifo, &shot.state);
    shot.copyCounters(counters);
    return shot;
}

void describe(jov::DumpWriter& out, const FifoShot& shot) {
    out.heading("AudioFifo %p", shot.owner);
    if (shot.read) {
        const AudioFifoDumpView::State& s = shot.state;
        out.field("input", "%u Hz, %u channel%s", s.inputRate, s.inputChannels,
                  s.inputChannels == 1 ? "" : "s");
        out.field("output", "%u Hz, %u channel%s", s.outputRate, s.outputChannels,
                  s.outputChannels == 1 ? "" : "s");
        out.field("queued samples", s.queuedSamples);
        out.field("queued chunks", s.chunks);
        out.field("high-water mark", s.highWaterMark);
        out.flag("converter set up", s.converterSet);
    } else {
        out.busy("its lock");
    }
    shot.describeCounters(out, jov::fifo::kFifoCountNames, "FIFOs");
}

}  // namespace

extern "C" {

int audiofifo_dump(AudioFifo* fifo, int fd) {
    if (fifo == nullptr) return 0;
    const FifoShot shot = snapshot(fifo, jov::fifo::fifoTable().find(fifo));
    jov::DumpWriter out;
    describe(out, shot);
    return out.flushTo(fd);
}

int audiofifo_dump_all(int fd) {
    return jov::dumpEveryInstance<AudioFifo>(fd, jov::fifo::fifoTable(), "AudioFifos", snapshot,
                                             describe);
}

}  // extern "C"
