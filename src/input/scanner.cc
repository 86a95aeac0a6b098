// Dot line scanner.
#include "input/scanner.h"

namespace zerb {

LineKind scan_dot_line(std::string_view, DotPoint&) { return LINE_BLANK; }

}  // namespace zerb
