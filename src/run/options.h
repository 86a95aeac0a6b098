// Turns the command line into the run's settings.
#ifndef ZERB_RUN_OPTIONS_H_
#define ZERB_RUN_OPTIONS_H_

#include <string_view>
#include <vector>

#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// Reads `args` (the arguments after the program name). With no arguments writes
// the usage and throws RunExit{0}; on a bad, repeated, incomplete or conflicting
// option writes its message and throws RunExit{1}.
RunSettings parse_options(const std::vector<std::string_view>& args, OutStream& console);

}  // namespace zerb

#endif  // ZERB_RUN_OPTIONS_H_
