// Threads started with every signal blocked, on stacks of their own.
#include "common/worker_thread.h"

#include <charconv>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// Made before it is needed, by the first look at the cores of a run that may start
// threads: a thread is often refused for want of memory, when no message could be
// made. Copies share its text. A run on one core never makes it, nor pages in what
// making it takes.
const std::system_error& no_thread_error() {
  static const std::system_error error(EAGAIN, std::generic_category(), "cannot start a thread");
  return error;
}

}  // namespace

void no_thread() { throw no_thread_error(); }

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
  if (!joinable()) no_thread();
  pthread_join(id_, nullptr);
  // Once joined the thread is gone: its stack is the caller's to give back.
  munmap(stack_, mapped_);
  stack_ = nullptr;
  mapped_ = 0;
  body_.reset();
}

WorkerThread start_thread_of(std::unique_ptr<std::function<void()>> body) {
  WorkerThread t;
  t.body_ = std::move(body);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t mapped = WorkerThread::kStackSize + page;
  void* stack = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) no_thread();
  // A guard page below the stack: an overflow faults instead of writing past it.
  if (mprotect(stack, page, PROT_NONE) != 0) {
    munmap(stack, mapped);
    no_thread();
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
    no_thread();
  }
  t.stack_ = stack;
  t.mapped_ = mapped;
  return t;
}

namespace {

// The soft limit of `resource`, or 0 for none.
uint64_t limit_of(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<uint64_t>(limit.rlim_cur);
}

// True unless a limit leaves less than kRoomForHelpers beyond what is mapped.
bool room_for_helpers() {
  const uint64_t space = limit_of(RLIMIT_AS);
  const uint64_t data = limit_of(RLIMIT_DATA);
  if (space == 0 && data == 0) return true;
  // In pages: the whole size, what is resident, shared, text, 0, data and stack.
  char text[256];
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  uint64_t fields[6] = {};
  const char* at = text;
  const char* const end = text + n;
  for (uint64_t& f : fields) {
    while (at < end && *at == ' ') ++at;
    const auto [next, error] = std::from_chars(at, end, f);
    if (error != std::errc{}) return false;
    at = next;
  }
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const auto leaves_room = [](uint64_t limit, uint64_t used) {
    return limit == 0 || (limit > used && limit - used >= kRoomForHelpers);
  };
  return leaves_room(space, fields[0] * page) && leaves_room(data, fields[5] * page);
}

}  // namespace

int cores_allowed() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int cores = CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  if (cores == 1 || !room_for_helpers()) return 1;
  no_thread_error();
  return cores;
}

void share_one_arena_under_a_limit() {
#ifdef __GLIBC__
  if (limit_of(RLIMIT_AS) != 0 || limit_of(RLIMIT_DATA) != 0) mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace zerb
