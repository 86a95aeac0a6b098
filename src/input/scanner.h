// Tells dot, comment and blank lines apart and reads the dot of a dot line.
#ifndef ZERB_INPUT_SCANNER_H_
#define ZERB_INPUT_SCANNER_H_

#include <string_view>

#include "input/char_class.h"
#include "input/dot.h"

namespace zerb {

// Classifies `line` (the text of one read, line feed included). For a dot line
// fills `dot` from its first four values, each converted as atof converts it
// (empty ones give 0); otherwise leaves `dot` as it was.
// `usual`, when given, is set true for a dot line of four plain decimals and
// nothing after them but white space: a line every check but the repeat passes.
LineKind scan_dot_line(std::string_view line, DotPoint& dot, bool* usual = nullptr);

}  // namespace zerb

#endif  // ZERB_INPUT_SCANNER_H_
