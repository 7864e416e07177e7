// The dump of every live instance in an InstanceTable: each instance's state
// is copied while the table's walk lock keeps it alive, and described once
// every lock is let go. Internal.
#ifndef JOV_COMMON_INSTANCE_DUMP_H
#define JOV_COMMON_INSTANCE_DUMP_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/counter_set.h"
#include "common/dump_writer.h"

namespace jov {

// What one instance's block shows, copied while it was known to be alive.
template <typename State, typename Index>
struct InstanceShot {
    const void* owner = nullptr;
    bool read = false;  // `state` filled: the instance's lock was free
    State state = {};
    bool counted = false;
    uint64_t counts[CounterSet<Index>::kSize] = {};

    // Copies the counters; null for an uncounted instance.
    void copyCounters(const CounterSet<Index>* counters) {
        counted = counters != nullptr;
        for (size_t i = 0; counted && i < CounterSet<Index>::kSize; ++i)
            counts[i] = counters->at(i);
    }

    // The counters' lines, named by `names`, or a line saying that live
    // `instances` beyond the table's are not counted.
    void describeCounters(DumpWriter& out, const char* const* names, const char* instances) const {
        if (!counted) {
            out.field("counters", "none (more live %s than are counted)", instances);
            return;
        }
        for (size_t i = 0; i < CounterSet<Index>::kSize; ++i) out.field(names[i], counts[i]);
    }
};

// `snapshot(Object*, const Counters*)` copies one instance (it may only
// try-lock); `describe(DumpWriter&, const Shot&)` writes its block.
template <typename Object, typename Table, typename Snapshot, typename Describe>
int dumpEveryInstance(int fd, Table& table, const char* heading, Snapshot snapshot,
                      Describe describe) {
    using Shot = decltype(snapshot(static_cast<Object*>(nullptr), nullptr));
    std::vector<Shot> shots;
    shots.reserve(Table::kSlots);  // no allocation while the walk lock is held
    const bool walked = table.tryWalk([&](const void* owner, typename Table::Counters& counters) {
        shots.push_back(snapshot(static_cast<Object*>(const_cast<void*>(owner)), &counters));
    });
    DumpWriter out;
    out.heading("%s", heading);
    if (!walked) {
        out.busy("the list of instances");
        return out.flushTo(fd);
    }
    const uint32_t uncounted = table.uncounted();
    out.field("live", "%zu", shots.size() + uncounted);
    if (uncounted > 0) out.field("not listed", "%u (more than are counted)", uncounted);
    for (const Shot& shot : shots) describe(out, shot);
    return out.flushTo(fd);
}

}  // namespace jov

#endif  // JOV_COMMON_INSTANCE_DUMP_H
