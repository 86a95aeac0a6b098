// Runs a program as its child and writes the child's peak resident size, in KB, to
// a file: forked from this small process, the child's peak is its own, where one
// forked from a test process would count the test's memory as well.
// Usage: zerb_peak_run PEAK_FILE PROGRAM [ARGS...]; exits as the program did.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zerb_peak_run PEAK_FILE PROGRAM [ARGS...]\n");
    return 125;
  }
  const pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  // Signals meant for the run reach it through its process group; this one waits.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 125;
  }
  if (FILE* peak = std::fopen(argv[1], "w")) {
    std::fprintf(peak, "%ld\n", usage.ru_maxrss);
    std::fclose(peak);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
