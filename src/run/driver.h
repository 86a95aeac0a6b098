// The run driver: options, files, the checking and generation passes, exit code.
#ifndef ZERB_RUN_DRIVER_H_
#define ZERB_RUN_DRIVER_H_

#include <string_view>
#include <vector>

#include "common/out_stream.h"

namespace zerb {

// Runs zerb with the process's command line; returns the exit code.
int run_zerb(int argc, char** argv);

// Runs zerb with `args` (after the program name), console text to `console` and
// diagnostics to `errors`; names are shown escaped on the streams that are terminals.
int run_zerb(const std::vector<std::string_view>& args, OutStream& console, OutStream& errors,
             bool console_on_terminal = false, bool errors_on_terminal = false);

}  // namespace zerb

#endif  // ZERB_RUN_DRIVER_H_
