// The run, step by step.
#include "run/driver.h"

#include <unistd.h>

namespace zerb {

int run_zerb(const std::vector<std::string_view>&, OutStream&) { return 0; }

int run_zerb(int argc, char** argv) {
  OutStream console(STDOUT_FILENO, 1 << 16);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  int code = run_zerb(args, console);
  console.flush();
  return code;
}

}  // namespace zerb
