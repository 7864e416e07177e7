// logpoint_dump and logpoint_dump_all (jov_dump.h): a logger's state, copied
// under its lock if the lock is free at once, and its counters.
#include "common/dump_writer.h"
#include "common/instance_dump.h"
#include "jov_dump.h"
#include "jov_log_point.h"
#include "logpoint/block_queue.h"
#include "logpoint/logpoint_counters.h"
#include "logpoint/logpoint_dump_view.h"

namespace {

using jov::logpoint::LoggerTable;

using LoggerShot = jov::InstanceShot<LogPointDumpView::State, jov::logpoint::LoggerCount>;

// tryRead has released the logger's lock by the time this returns, so formatting and writing to a
// slow descriptor don't hold up the logger.
LoggerShot snapshot(LogPoint* logger, const LoggerTable::Counters* counters) {
    LoggerShot shot;
    shot.owner = logger;
    // On false the state wasn't filled in: describe tests `read` before it uses any of it.
    shot.read = LogPointDumpView::tryRead(*logger, &shot.state);
    shot.copyCounters(counters);
    return shot;
}

void describe(jov::DumpWriter& out, const LoggerShot& shot) {
    out.heading("LogPoint %p", shot.owner);
    if (shot.read) {
        const LogPointDumpView::State& s = shot.state;
        out.field("file", "\"%s\"", s.filename);
        // The writer thread's own test for writing a header: 48000 Hz with 0 channels is raw.
        if (s.sampleRate != 0 && s.channels != 0) {
            out.field("format", "WAV, %u Hz, %u channel%s", s.sampleRate, s.channels,
                      s.channels == 1 ? "" : "s");
        } else {
            out.field("format", "raw");
        }
        // Running is tested first, so "held" shows only for a logger that isn't running.
        const char* writer = s.running       ? "running"
                             : s.writersHeld ? "held (the file failed to open)"
                                             : "idle";
        out.field("writer", "%s", writer);
        // tryRead gives zeros for a missing queue, so both counts below then read 0.
        if (!s.hasQueue) out.field("queue", "none (out of memory: every block is dropped)");
        out.field("queued blocks", s.queuedBlocks);
        out.field("queued bytes", s.queuedBytes);
        out.field("queue bound bytes", jov::logpoint::queuedBytesLimit());
        if (s.writersHeld) out.field("dropped while held", s.droppedWhileHeld);
    } else {
        out.busy("its lock");
    }
    // Outside the branch because the counters don't depend on the lock: a busy logger still shows
    // them.
    shot.describeCounters(out, jov::logpoint::kLoggerCountNames, "loggers");
}

}  // namespace

extern "C" {

// A null logger writes nothing and returns 0; otherwise the result is flushTo's.
int logpoint_dump(LogPoint* logger, int fd) {
    if (logger == nullptr) return 0;
    const LoggerShot shot = snapshot(logger, jov::logpoint::loggerTable().find(logger));
    jov::DumpWriter out;
    describe(out, shot);
    return out.flushTo(fd);
}

// Uses the same snapshot and describe as the single dump, so a logger reads alike in both.
int logpoint_dump_all(int fd) {
    return jov::dumpEveryInstance<LogPoint>(fd, jov::logpoint::loggerTable(), "LogPoints", snapshot,
                                            describe);
}

}  // extern "C"
