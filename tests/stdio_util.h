// Runs the zerb binary (or a shell around it) with chosen standard input and
// environment, keeping standard output and standard error apart and measuring the
// process's peak memory.
#ifndef ZERB_TESTS_STDIO_UTIL_H_
#define ZERB_TESTS_STDIO_UTIL_H_

#include <functional>
#include <string>
#include <vector>

namespace zerb::testing {

struct StdioRun {
  std::string program = ZERB_BINARY;
  std::vector<std::string> args;
  std::string dir;                 // run in this folder
  std::string stdin_path;          // standard input from this file, if given
  std::function<void(int)> feed;   // else, if given, writes standard input into a pipe
  std::vector<std::string> env;    // NAME=value set for the run
};

struct StdioResult {
  int exit_code = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
  long peak_kb = 0;    // largest resident size of the process
};

StdioResult run_zerb_stdio(const StdioRun& run);

using ShellResult = StdioResult;

// Runs `script` with bash in `dir`, standard input from /dev/null and $ZERB the
// binary under test.
ShellResult run_shell(const std::string& script, const std::string& dir);

// Writes all of `text` to `fd`; false when the reader went away.
bool write_text(int fd, const std::string& text);

}  // namespace zerb::testing

#endif  // ZERB_TESTS_STDIO_UTIL_H_
