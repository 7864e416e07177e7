// Which FIFOs have logged the refusal of their current rate pair, so that a
// FIFO logs each refused pair once. Kept beside the objects rather than in
// them: AudioFifo's fields are part of its exported layout. Internal.
#ifndef JOV_FIFO_REFUSAL_LOG_H
#define JOV_FIFO_REFUSAL_LOG_H

namespace jov {
namespace fifo {

// True the first time it is asked for `fifo` since `fifo` was last forgotten,
// false after that. True every time if the table can't get memory for it.
bool firstRefusal(const void* fifo);

// Forgets `fifo`: its next refusal is logged again. Called when its formats
// change and when it is destroyed (another FIFO may later take its address).
// When memory is short it may forget every FIFO (each logs once more), never
// none.
void forgetRefusal(const void* fifo);

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_REFUSAL_LOG_H
