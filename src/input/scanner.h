// Tells dot, comment and blank lines apart and reads the dot of a dot line.
#ifndef ZERB_INPUT_SCANNER_H_
#define ZERB_INPUT_SCANNER_H_

#include <cstddef>
#include <string_view>

#include "input/dot.h"

namespace zerb {

// White space of the dot file: characters 9 to 13 and the blank.
constexpr bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The X, Y, Z and radius texts of `line`, split at white space from `first` on (the
// first non-white character); values after the fourth are left out. Returns how
// many were found; the missing ones are empty.
int split_values(std::string_view line, size_t first, std::string_view (&values)[4]);

// Classifies `line` (the text of one read, line feed included). For a dot line
// fills `dot` from its first four values, each converted as atof converts it
// (empty ones give 0); otherwise leaves `dot` as it was.
LineKind scan_dot_line(std::string_view line, DotPoint& dot);

}  // namespace zerb

#endif  // ZERB_INPUT_SCANNER_H_
