// Command-line options.
#include "run/options.h"

namespace zerb {

RunSettings parse_options(const std::vector<std::string_view>&, OutStream&) { return {}; }

}  // namespace zerb
