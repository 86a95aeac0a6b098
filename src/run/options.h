// Turns the command line into the run's settings.
#ifndef ZERB_RUN_OPTIONS_H_
#define ZERB_RUN_OPTIONS_H_

#include <string_view>
#include <vector>

#include "common/settings.h"
#include "common/out_stream.h"

namespace zerb {

// An argument read as an option letter with its value joined on, as a bare file
// name is read: "input.dat" is /i with the value "nput.dat".
struct JoinedValue {
  std::string_view arg;
  char letter;  // as typed
  std::string_view value;
};

// Reads `args` (the arguments after the program name). With no arguments writes
// the usage and throws RunExit{0}; on a bad, repeated, incomplete or conflicting
// option writes its message and throws RunExit{1} (InvalidOption for an argument
// that is no option). `joined`, when given, receives the value options given
// joined to their letter.
RunSettings parse_options(const std::vector<std::string_view>& args, OutStream& console,
                          std::vector<JoinedValue>* joined = nullptr);

}  // namespace zerb

#endif  // ZERB_RUN_OPTIONS_H_
