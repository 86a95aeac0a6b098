// Threads that leave interrupts to the thread that runs the conversion.
#ifndef ZERB_WRITERS_WORKER_THREAD_H_
#define ZERB_WRITERS_WORKER_THREAD_H_

#include <functional>
#include <thread>

namespace zerb {

// Starts `body` on a new thread with every signal blocked but those its own
// writes or faults raise (a closed pipe, a file grown past its limit, a bad
// address), which must act on the write that caused them. An interrupt handler
// thus runs where it always has. Throws std::system_error when no thread is had.
std::thread start_worker_thread(std::function<void()> body);

// The cores this process may run on, at least 1.
int cores_allowed();

}  // namespace zerb

#endif  // ZERB_WRITERS_WORKER_THREAD_H_
