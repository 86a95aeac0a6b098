// Threads that leave every signal to the thread that runs the conversion.
#ifndef ZERB_COMMON_WORKER_THREAD_H_
#define ZERB_COMMON_WORKER_THREAD_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <pthread.h>

namespace zerb {

// A thread on a stack of its own, given back to the system when it is joined: a
// helper that could not finish its work leaves the address space as it found it,
// for the work to be done in turn.
class WorkerThread {
 public:
  // The helpers' stack. The deepest any test's run took was 16 KB (the largest
  // frame holds a 64 KB buffer); the system's default, 8 MB, would count against
  // an address-space limit for each thread. A sanitizer keeps state of its own on
  // the stack (ThreadSanitizer refuses less than 900 KB) and makes frames larger.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  static constexpr size_t kStackSize = size_t{4} << 20;
#else
  static constexpr size_t kStackSize = size_t{256} << 10;
#endif

  WorkerThread() = default;
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  // A thread still joinable ends the process, as std::thread's does.
  ~WorkerThread();

  bool joinable() const { return stack_ != nullptr; }
  // Waits for the thread to end and unmaps its stack.
  void join();

 private:
  friend WorkerThread start_thread_of(std::unique_ptr<std::function<void()>> body);

  pthread_t id_{};
  void* stack_ = nullptr;  // the mapping, its guard page first
  size_t mapped_ = 0;
  std::unique_ptr<std::function<void()>> body_;
};

// Throws the std::system_error of a thread that cannot be had, made beforehand.
[[noreturn]] void no_thread();
// start_worker_thread() for a body already in place.
WorkerThread start_thread_of(std::unique_ptr<std::function<void()>> body);

// Starts `body` on a new thread with every signal blocked for its whole life, so
// that a signal sent to the process reaches the main thread, whose handlers and
// hold-offs decide how the run ends. A fault of the thread's own (a bad address)
// still ends the process: the system delivers those whatever the mask. An exception
// that leaves `body` ends the process. Throws std::system_error, and nothing else,
// when no thread is had, for want of memory (the body's place included), of a
// stack or of a thread: a caller with threads already started can fall back.
template <class Body>
WorkerThread start_worker_thread(Body body) {
  std::unique_ptr<std::function<void()>> in_place;
  try {
    in_place = std::make_unique<std::function<void()>>(std::move(body));
  } catch (const std::bad_alloc&) {
    no_thread();
  }
  return start_thread_of(std::move(in_place));
}

// The room an address-space or data limit must leave beyond what the process maps
// for helpers to be started: their stacks and buffers, and a pass beside the checks
// with all it holds. Below it the work is done in turn, as on one core, which needs
// no more than that.
constexpr uint64_t kRoomForHelpers = uint64_t{64} << 20;

// The cores this process may work on side by side, at least 1: 1 where an
// address-space or data limit leaves less than kRoomForHelpers.
int cores_allowed();

// Under an address-space or data limit, makes every thread allocate from the one
// arena: one of a thread's own reserves 64 MB of address space at once, which the
// work in turn might then not find. Called once, before any thread is started.
void share_one_arena_under_a_limit();

}  // namespace zerb

#endif  // ZERB_COMMON_WORKER_THREAD_H_
