// A process runner with standard input, output and error of the test's choosing.
#include "stdio_util.h"

#include "process_util.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zerb::testing {

bool write_text(int fd, const std::string& text) {
  // write may take just part of the text, so the loop goes on from what was accepted. A closed
  // pipe gives false only while SIGPIPE is ignored, as run_zerb_stdio arranges during a feed;
  // otherwise the signal ends the process first.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

StdioResult run_zerb_stdio(const StdioRun& run) {
  // Without a feed `in` stays at -1, which the child's closing loop passes over.
  int out[2], err[2], in[2] = {-1, -1};
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  if (run.feed && pipe(in) != 0) throw std::runtime_error("pipe");
  // Through the launcher, so that the peak is the run's alone.
  const TempDir peak_dir;
  const std::string peak_file = peak_dir.file("peak");
  std::vector<std::string> launched = {peak_file, run.program};
  launched.insert(launched.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv = exec_args(ZERB_PEAK_RUN, launched);
  // The environment with the run's own settings, also made before the fork.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // Keeping the "=" makes the match exact: a setting "ZERB=x" replaces ZERB but not ZERB_HOME.
    // An entry without "=" gives an empty name, since npos + 1 is 0, and is left out.
    const std::string_view name = entry.substr(0, entry.find('=') + 1);  // "NAME="
    bool replaced = false;
    if (name.empty()) continue;
    for (const std::string& mine : run.env) replaced = replaced || mine.starts_with(name);
    if (!replaced) env_text.emplace_back(entry);
  }
  env_text.insert(env_text.end(), run.env.begin(), run.env.end());
  std::vector<char*> envp;
  // These pointers reach into env_text, which must not change until execve has used them.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    int input = -1;
    if (!run.stdin_path.empty()) {
      input = open(run.stdin_path.c_str(), O_RDONLY);
    } else if (run.feed) {
      input = in[0];
    } else {
      input = open("/dev/null", O_RDONLY);
    }
    dup2(input, STDIN_FILENO);
    // A child that kept the write end of its own input pipe would never see the end of that input.
    // Descriptors up to 2 are spared because they are now the standard streams.
    for (int fd : {out[0], out[1], err[0], err[1], in[0], in[1]}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    // _exit ends the child without flushing stdio buffers copied from the test process, which
    // would print their text twice.
    if (chdir(run.dir.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it, whatever the test process ignores
    execve(ZERB_PEAK_RUN, argv.data(), envp.data());
    _exit(127);
  }
  // The parent must give up its write ends, or the reads below would never meet end of file.
  close(out[1]);
  close(err[1]);
  std::thread feeder;
  void (*old_sigpipe)(int) = nullptr;
  if (run.feed) {
    close(in[0]);
    old_sigpipe = signal(SIGPIPE, SIG_IGN);  // a reader that stops early is the run's business
    // Feeding needs its own thread: if the child blocks on a full output pipe while this side
    // blocks on a full input pipe, neither could go on.
    feeder = std::thread([&run, fd = in[1]] {
      run.feed(fd);
      close(fd);
    });
  }
  StdioResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the finished stream drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open_count;
      } else {
        texts[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  // The old handler returns only after the feeder has ended, as a late write could still raise
  // SIGPIPE.
  if (feeder.joinable()) {
    feeder.join();
    signal(SIGPIPE, old_sigpipe);  // later children must meet a closed pipe as usual
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after waitpid, when the launcher has ended; text that is not a number gives 0.
  result.peak_kb = std::atol(read_file(peak_file).c_str());
  return result;
}

ShellResult run_shell(const std::string& script, const std::string& dir) {
  StdioRun run;
  run.program = "/bin/bash";
  run.args = {"-c", script};
  run.dir = dir;
  run.env = {std::string("ZERB=") + ZERB_BINARY};
  return run_zerb_stdio(run);
}

}  // namespace zerb::testing
