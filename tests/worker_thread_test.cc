// Tests of the threads the program starts: they leave every signal to the main
// thread, whose handlers and hold-offs decide how a run ends.
#include "common/worker_thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

namespace zerb {
namespace {

TEST(WorkerThread, BlocksEverySignalThatCanEndTheRun) {
  sigset_t seen;
  sigemptyset(&seen);
  WorkerThread t = start_worker_thread([&seen] { pthread_sigmask(SIG_BLOCK, nullptr, &seen); });
  t.join();
  // SIGPIPE too: one sent with kill must not end the process on a thread that
  // ignores the main thread's hold-off.
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                  SIGXFSZ, SIGABRT, SIGSEGV, SIGBUS, SIGTRAP, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    EXPECT_TRUE(sigismember(&seen, sig)) << strsignal(sig);
  }
  // The caller's own mask is as it was.
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGPIPE));
  EXPECT_FALSE(sigismember(&mine, SIGTERM));
}

}  // namespace
}  // namespace zerb
