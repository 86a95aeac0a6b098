// Threads started with every signal blocked.
#include "common/worker_thread.h"

#include <csignal>
#include <pthread.h>
#include <sched.h>

namespace zerb {

std::thread start_worker_thread(std::function<void()> body) {
  sigset_t blocked;
  sigfillset(&blocked);
  // The new thread takes the mask it is created under.
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  try {
    std::thread t(std::move(body));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return t;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
}

int cores_allowed() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace zerb
