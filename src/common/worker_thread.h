// Threads that leave every signal to the thread that runs the conversion.
#ifndef ZERB_COMMON_WORKER_THREAD_H_
#define ZERB_COMMON_WORKER_THREAD_H_

#include <functional>
#include <thread>

namespace zerb {

// Starts `body` on a new thread with every signal blocked for its whole life, so
// that a signal sent to the process reaches the main thread, whose handlers and
// hold-offs decide how the run ends. A fault of the thread's own (a bad address)
// still ends the process: the system delivers those whatever the mask. Throws
// std::system_error when no thread is had.
std::thread start_worker_thread(std::function<void()> body);

// The cores this process may run on, at least 1.
int cores_allowed();

}  // namespace zerb

#endif  // ZERB_COMMON_WORKER_THREAD_H_
