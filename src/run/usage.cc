// Banner and usage text.
#include "run/usage.h"

#include "run/run_context.h"

namespace zerb {

void print_banner(OutStream&) {}
void print_usage(OutStream&) {}
void report_invalid_option(OutStream& console, std::string_view) { fail(console, ""); }

}  // namespace zerb
