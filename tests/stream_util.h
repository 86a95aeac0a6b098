// Runs a shell command line around the zerb binary, with both of its output streams
// kept apart, for tests of pipes, closed descriptors and limits.
#ifndef ZERB_TESTS_STREAM_UTIL_H_
#define ZERB_TESTS_STREAM_UTIL_H_

#include <string>

namespace zerb::testing {

struct ShellResult {
  int exit_code = -1;  // of the shell; -1 when a signal ended it
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs `script` with bash in `dir`, standard input from /dev/null and $ZERB the
// binary under test.
ShellResult run_shell(const std::string& script, const std::string& dir);

}  // namespace zerb::testing

#endif  // ZERB_TESTS_STREAM_UTIL_H_
