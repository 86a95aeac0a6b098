// Reads and checks the values of an SWC file's sample lines.
#include "input/swc_line.h"

#include <cmath>

#include "common/char_class.h"
#include "input/scanner.h"

namespace zerb {

const char* const kSwcValueNames[kSwcValues] = {"id", "type", "X", "Y", "Z", "radius", "parent"};

namespace {

#define ZERB_SWC_MESSAGES(head, tail)                                                    \
  {head "id" tail, head "type" tail, head "X" tail, head "Y" tail, head "Z" tail,       \
   head "radius" tail, head "parent" tail}
const char* const kNotANumber[kSwcValues] = ZERB_SWC_MESSAGES("Invalid number in ", " value\n");
const char* const kTooLarge[kSwcValues] = ZERB_SWC_MESSAGES("Number too large in ", " value\n");
const char* const kNotWhole[kSwcValues] = ZERB_SWC_MESSAGES("Not a whole number in ", " value\n");
#undef ZERB_SWC_MESSAGES

enum class Whole { kWhole, kFraction, kHuge };

// Reads `text`, a number of is_decimal_number's form, as a whole number: its sign
// and magnitude, kFraction when its value has a fraction, kHuge when the magnitude
// is above INT64_MAX. Decided on the digits, not on a double, so "1.0000000000000000001"
// is no whole number though its double is.
Whole read_whole(std::string_view text, bool& negative, uint64_t& magnitude) {
  constexpr uint64_t kLimit = INT64_MAX;
  const char* p = text.data();
  const char* const end = p + text.size();
  negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const whole_digits = p;
  while (p < end && is_digit(*p)) ++p;
  const int64_t whole_count = p - whole_digits;
  const char* fraction_digits = p;
  if (p < end && *p == '.') fraction_digits = ++p;
  while (p < end && is_digit(*p)) ++p;
  const int64_t digit_count = whole_count + (p - fraction_digits);
  int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = false;
    if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
    // Far beyond any digit count of a value: the magnitude is huge or 0 by then.
    for (; p < end && is_digit(*p); ++p) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (*p - '0');
    }
    if (minus) exponent = -exponent;
  }
  // The point stands after `point` of the digits, whole and fraction ones in a row.
  const int64_t point = whole_count + exponent;
  magnitude = 0;
  bool huge = false;
  for (int64_t i = 0; i < digit_count; ++i) {
    const int d = i < whole_count ? whole_digits[i] - '0' : fraction_digits[i - whole_count] - '0';
    if (i >= point) {
      if (d != 0) return Whole::kFraction;
    } else if (!huge) {
      huge = magnitude > (kLimit - static_cast<uint64_t>(d)) / 10;
      magnitude = magnitude * 10 + static_cast<uint64_t>(d);
    }
  }
  // The zeros the exponent adds after the digits.
  for (int64_t i = digit_count; i < point && magnitude != 0 && !huge; ++i) {
    huge = magnitude > kLimit / 10;
    magnitude *= 10;
  }
  return huge ? Whole::kHuge : Whole::kWhole;
}

// Checks value `i` of the line, whose text is `text`, and keeps it in `out`.
SwcFault read_value(int i, std::string_view text, SwcLine& out) {
  // The form first: a long line's short form cuts a value at a character no
  // number holds, and a value of other characters only after 81.
  if (!is_decimal_number(text)) return SwcFault::kNotANumber;
  if (text.size() > static_cast<size_t>(kMaxValueLength)) return SwcFault::kLongValue;
  if (i >= kSwcX && i <= kSwcRadius) {
    const double v = value_of(text);
    if (!within_value_range(v)) return SwcFault::kTooLarge;
    double* const place[] = {&out.x, &out.y, &out.z, &out.radius};
    *place[i - kSwcX] = v;
    return SwcFault::kNone;
  }
  bool negative = false;
  uint64_t magnitude = 0;
  const Whole whole = read_whole(text, negative, magnitude);
  if (whole == Whole::kFraction) return SwcFault::kNotWhole;
  const bool huge = whole == Whole::kHuge;
  negative = negative && (huge || magnitude != 0);  // -0 is 0
  switch (i) {
    case kSwcId:
      if (negative) return SwcFault::kNegativeId;
      if (huge || magnitude > kMaxSwcId) return SwcFault::kIdTooLarge;
      out.id = static_cast<uint32_t>(magnitude);
      return SwcFault::kNone;
    case kSwcType:
      if (huge || magnitude > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) {
        return SwcFault::kTypeRange;
      }
      out.type = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                          : static_cast<int32_t>(magnitude);
      return SwcFault::kNone;
    default:  // the parent
      out.parent = negative                             ? kSwcRootParent
                   : huge || magnitude > kMaxSwcId ? kSwcNoSuchId
                                                        : static_cast<uint32_t>(magnitude);
      return SwcFault::kNone;
  }
}

}  // namespace

SwcLineStart classify_swc_line(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && is_white(line[first])) ++first;
  if (first == line.size()) return {LINE_BLANK, first};
  return {line[first] == '#' ? LINE_COMMENT : LINE_DOT, first};
}

SwcLineFault scan_swc_line(std::string_view line, size_t first, SwcLine& out) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin + first;
  int count = 0;
  for (; count < kSwcValues; ++count) {
    while (p < end && is_white(*p)) ++p;
    if (p == end) break;
    const char* const start = p;
    while (p < end && !is_white(*p)) ++p;
    out.start[count] = static_cast<size_t>(start - begin);
    out.text[count] = std::string_view(start, static_cast<size_t>(p - start));
  }
  for (int i = 0; i < count; ++i) {
    const SwcFault fault = read_value(i, out.text[i], out);
    if (fault == SwcFault::kNone) continue;
    const size_t at = out.start[i] + (fault == SwcFault::kLongValue ? kMaxValueLength : 0);
    return {fault, i, at, count};
  }
  if (count < kSwcValues) {
    const size_t at = count == 0 ? first : out.start[count - 1] + out.text[count - 1].size();
    return {SwcFault::kFewValues, count, at, count};
  }
  return {};
}

const char* swc_fault_message(const SwcLineFault& fault) {
  switch (fault.kind) {
    case SwcFault::kNone: return nullptr;
    case SwcFault::kFewValues: return "Insufficient number of values on this line\n";
    case SwcFault::kLongValue: return "Value longer than 80 characters on this line\n";
    case SwcFault::kNotANumber: return kNotANumber[fault.value];
    case SwcFault::kTooLarge:
    case SwcFault::kIdTooLarge:
    case SwcFault::kTypeRange: return kTooLarge[fault.value];
    case SwcFault::kNotWhole: return kNotWhole[fault.value];
    case SwcFault::kNegativeId: return "Negative number in id value\n";
  }
  return nullptr;
}

}  // namespace zerb
