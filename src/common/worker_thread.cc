// Threads started with every signal blocked, on stacks of their own.
#include "common/worker_thread.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zerb {

namespace {

extern "C" void* run_body(void* body) {
  try {
    (*static_cast<std::function<void()>*>(body))();
  } catch (...) {
    std::terminate();
  }
  return nullptr;
}

[[noreturn]] void no_thread(int error) {
  throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

}  // namespace

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : id_(other.id_),
      stack_(std::exchange(other.stack_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      body_(std::move(other.body_)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    if (joinable()) std::terminate();
    id_ = other.id_;
    stack_ = std::exchange(other.stack_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    body_ = std::move(other.body_);
  }
  return *this;
}

WorkerThread::~WorkerThread() {
  if (joinable()) std::terminate();
}

void WorkerThread::join() {
  if (!joinable()) no_thread(EINVAL);
  pthread_join(id_, nullptr);
  // Once joined the thread is gone: its stack is the caller's to give back.
  munmap(stack_, mapped_);
  stack_ = nullptr;
  mapped_ = 0;
  body_.reset();
}

WorkerThread start_worker_thread(std::function<void()> body) {
  WorkerThread t;
  try {
    t.body_ = std::make_unique<std::function<void()>>(std::move(body));
  } catch (const std::bad_alloc&) {
    no_thread(ENOMEM);
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t mapped = WorkerThread::kStackSize + page;
  void* stack = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) no_thread(errno);
  // A guard page below the stack: an overflow faults instead of writing past it.
  if (mprotect(stack, page, PROT_NONE) != 0) {
    const int error = errno;
    munmap(stack, mapped);
    no_thread(error);
  }
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setstack(&attr, static_cast<char*>(stack) + page,
                                  WorkerThread::kStackSize);
    if (error == 0) {
      sigset_t blocked;
      sigfillset(&blocked);
      // The new thread takes the mask it is created under.
      sigset_t old;
      pthread_sigmask(SIG_BLOCK, &blocked, &old);
      error = pthread_create(&t.id_, &attr, run_body, t.body_.get());
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    pthread_attr_destroy(&attr);
  }
  if (error != 0) {
    munmap(stack, mapped);
    no_thread(error);
  }
  t.stack_ = stack;
  t.mapped_ = mapped;
  return t;
}

int cores_allowed() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace zerb
