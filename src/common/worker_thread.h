// Threads that leave every signal to the thread that runs the conversion.
#ifndef ZERB_COMMON_WORKER_THREAD_H_
#define ZERB_COMMON_WORKER_THREAD_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <pthread.h>

namespace zerb {

// A thread on a stack of its own, given back to the system when it is joined: a
// helper that could not finish its work leaves the address space as it found it,
// for the work to be done in turn.
class WorkerThread {
 public:
  // The helpers' stack. The deepest any test's run took was 16 KB (the largest
  // frame holds a 64 KB buffer); the system's default, 8 MB, would count against
  // an address-space limit for each thread.
  static constexpr size_t kStackSize = size_t{256} << 10;

  WorkerThread() = default;
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  // A thread still joinable ends the process, as std::thread's does.
  ~WorkerThread();

  bool joinable() const { return stack_ != nullptr; }
  // Waits for the thread to end and unmaps its stack.
  void join();

 private:
  friend WorkerThread start_worker_thread(std::function<void()> body);

  pthread_t id_{};
  void* stack_ = nullptr;  // the mapping, its guard page first
  size_t mapped_ = 0;
  std::unique_ptr<std::function<void()>> body_;
};

// Starts `body` on a new thread with every signal blocked for its whole life, so
// that a signal sent to the process reaches the main thread, whose handlers and
// hold-offs decide how the run ends. A fault of the thread's own (a bad address)
// still ends the process: the system delivers those whatever the mask. An exception
// that leaves `body` ends the process. Throws std::system_error when no thread is
// had, for want of memory, of a stack or of a thread.
WorkerThread start_worker_thread(std::function<void()> body);

// The cores this process may run on, at least 1.
int cores_allowed();

}  // namespace zerb

#endif  // ZERB_COMMON_WORKER_THREAD_H_
