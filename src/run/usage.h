// The console banner, the version line and the usage text.
#ifndef ZERB_RUN_USAGE_H_
#define ZERB_RUN_USAGE_H_

#include <string_view>

#include "common/out_stream.h"

namespace zerb {

void print_banner(OutStream& console);
// What --version prints: "zerb" and the version.
void print_version(OutStream& console);
// The banner, then the option summary.
void print_usage(OutStream& console);
// The usage, then the long options.
void print_help(OutStream& console);
// The usage, then the invalid-option message with `arg` as typed; ends the run
// (throws InvalidOption).
[[noreturn]] void report_invalid_option(OutStream& console, std::string_view arg);

}  // namespace zerb

#endif  // ZERB_RUN_USAGE_H_
