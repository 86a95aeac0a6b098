// A shell around the binary, both output streams read at once.
#include "stream_util.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zerb::testing {

// Runs a bash script in a forked child and returns its exit code with both output streams kept
// apart. The child points its standard descriptors at two pipes and /dev/null, enters the folder,
// sets ZERB and becomes bash; 126 reports a failed chdir and 127 a failed exec. The parent polls
// both pipes until each ends, and only then waits for the child.
ShellResult run_shell(const std::string& script, const std::string& dir) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("ZERB", ZERB_BINARY, 1);
    execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ShellResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* text[2] = {&result.out, &result.err};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also sets revents, so the read below runs and returns 0, which
      // retires the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        text[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  // Waiting before the pipes are drained could deadlock, with the shell blocked on a full pipe.
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zerb::testing
