// The rules of an SWC file's lines: what kind a line is, and the seven values of a
// sample line read and checked.
#ifndef ZERB_INPUT_SWC_LINE_H_
#define ZERB_INPUT_SWC_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/dot.h"

namespace zerb {

// The values of a sample line, in the order they stand.
enum SwcValue { kSwcId, kSwcType, kSwcX, kSwcY, kSwcZ, kSwcRadius, kSwcParent, kSwcValues };

// The greatest id: ids are kept in 31 bits, which keeps the index within its
// bound and leaves room for its marks.
inline constexpr uint32_t kMaxSwcId = INT32_MAX;

// What a line of an SWC file is ("#" begins a comment), and where its text begins.
struct SwcLineStart {
  LineKind kind;
  size_t first;
};
SwcLineStart classify_swc_line(std::string_view line);

// A sample line's values, and where each begins in the line.
struct SwcLine {
  uint32_t id = 0;
  int32_t type = 0;
  double x = 0.0, y = 0.0, z = 0.0, radius = 0.0;
  // The parent's id; kSwcRootParent for a negative one, kSwcNoSuchId for one
  // greater than kMaxSwcId, which names no sample.
  uint32_t parent = 0;
  size_t start[kSwcValues] = {};
  std::string_view text[kSwcValues];
};
inline constexpr uint32_t kSwcRootParent = UINT32_MAX;
inline constexpr uint32_t kSwcNoSuchId = UINT32_MAX - 1;

// What is wrong with a sample line, found value by value in the order they stand.
enum class SwcFault {
  kNone,
  kFewValues,   // fewer than seven values
  kNotANumber,
  kLongValue,   // a number longer than 80 characters
  kTooLarge,    // a coordinate or radius beyond kLargestValue
  kNotWhole,    // an id, type or parent with a fraction
  kNegativeId,
  kIdTooLarge,  // an id greater than kMaxSwcId
  kTypeRange,   // a type outside the range of a 32-bit integer
};

struct SwcLineFault {
  SwcFault kind = SwcFault::kNone;
  int value = 0;    // which value: a SwcValue
  size_t at = 0;    // where in the line the fault lies
  int count = 0;    // for kFewValues, the values found
};

// Reads the sample line `line`, whose first non-white character is at `first`,
// into `out`. Numbers are those of is_decimal_number, read as value_of reads them;
// an id, type or parent may be written with a point or an exponent when its value
// is whole ("3.0", "1e2"), as tools that write every column as a float do
// ("1.000000e+00"); wholeness is decided on the digits. Values after the seventh
// are not looked at. Returns the first fault; `out` holds the values before it.
SwcLineFault scan_swc_line(std::string_view line, size_t first, SwcLine& out);

// The console message of a fault, "... on this line\n" in the checks' style.
const char* swc_fault_message(const SwcLineFault& fault);

// The names of the values, as messages give them.
extern const char* const kSwcValueNames[kSwcValues];

}  // namespace zerb

#endif  // ZERB_INPUT_SWC_LINE_H_
