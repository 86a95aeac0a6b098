// Dot line scanner: splits a line at white space and converts its first four values.
#include "input/scanner.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "input/dot_line.h"

namespace zerb {

namespace {

// from_chars leaves the value alone when the number is out of range, where atof
// gives HUGE_VAL for an overflow and 0 for an underflow, signed as the text is.
// Which of the two it is follows from the place of the first significant digit
// and the exponent; both are far from zero here, so a rough sum decides.
double out_of_range_value(const char* p, const char* end) {
  const bool negative = *p == '-';
  if (negative) ++p;
  int64_t place = 0;  // decimal exponent of the first significant digit, roughly
  bool significant = false;
  for (; p < end && is_digit(*p); ++p) {
    if (*p != '0') significant = true;
    if (significant && place < INT32_MAX) ++place;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p) {
      if (significant) continue;
      if (*p != '0') significant = true;
      if (place > -INT32_MAX) --place;
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = false;
    if (p < end && (*p == '-' || *p == '+')) minus = *p++ == '-';
    int64_t exponent = 0;
    for (; p < end && is_digit(*p); ++p) {
      if (exponent < INT32_MAX) exponent = exponent * 10 + (*p - '0');
    }
    place += minus ? -exponent : exponent;
  }
  const double magnitude = place > 0 ? HUGE_VAL : 0.0;
  return negative ? -magnitude : magnitude;
}

// Reads a value of the plain form at `p` of at most 15 digits. With at most 15
// digits, the digits as an integer and the power of ten are both exact doubles, so
// one division rounds as the full conversion does. Returns the end of the value,
// or nullptr for a text of any other form.
const char* read_plain_value(const char* p, const char* end, double& value) {
  const PlainValue v = read_plain_form(p, end);
  if (v.end == nullptr || v.digit_count == 0 || v.digit_count > 15) return nullptr;
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double magnitude = static_cast<double>(v.digits) / kPow10[v.decimals];
  value = v.negative ? -magnitude : magnitude;
  return v.end;
}

}  // namespace

double value_of(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  double value = 0.0;
  if (read_plain_value(first, last, value) == last) return value;
  // from_chars takes no plus sign, which atof does.
  if (first < last && *first == '+') {
    if (last - first > 1 && first[1] == '-') return 0.0;
    ++first;
  }
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) return out_of_range_value(first, ptr);
  if (ec != std::errc()) return 0.0;
  return value;
}

bool is_decimal_number(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto digits = [&] {
    const char* const start = p;
    while (p < end && is_digit(*p)) ++p;
    return p - start;
  };
  if (p < end && (*p == '+' || *p == '-')) ++p;
  auto mantissa_digits = digits();
  if (p < end && *p == '.') {
    ++p;
    mantissa_digits += digits();
  }
  if (mantissa_digits == 0) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (digits() == 0) return false;
  }
  return p == end;
}

void split_values(std::string_view line, size_t first, std::span<std::string_view> values) {
  const char* p = line.data() + first;
  const char* const end = line.data() + line.size();
  for (std::string_view& value : values) {
    while (p < end && is_white(*p)) ++p;
    const char* const start = p;
    while (p < end && !is_white(*p)) ++p;
    value = std::string_view(start, static_cast<size_t>(p - start));
  }
}

LineKind scan_dot_line(std::string_view line, DotPoint& dot, bool* usual,
                       std::span<double> extra) {
  const auto [kind, first] = classify_line(line);
  if (kind != LINE_DOT) return kind;
  // The usual line converts as it is split; any other goes the long way.
  double plain[4];
  const char* p = line.data() + first;
  const char* const end = line.data() + line.size();
  bool all_plain = true;
  const auto read = [&](double& value) {
    while (p < end && is_white(*p)) ++p;
    if (p == end || (p = read_plain_value(p, end, value)) == nullptr) all_plain = false;
    return all_plain;
  };
  for (double& value : plain) {
    if (!read(value)) break;
  }
  // The extra values are read in place: the long way reads them again.
  for (size_t i = 0; all_plain && i < extra.size(); ++i) read(extra[i]);
  if (all_plain) {
    dot.x = plain[0];
    dot.y = plain[1];
    dot.z = plain[2];
    dot.radius = plain[3];
    if (usual != nullptr) {
      while (p < end && is_white(*p)) ++p;
      *usual = p == end;
    }
    return LINE_DOT;
  }
  if (usual != nullptr) *usual = false;
  const size_t count = 4 + extra.size();
  std::string_view values[4 + kMostExtraValues];
  split_values(line, first, std::span(values, count));
  dot.x = value_of(values[0]);
  dot.y = value_of(values[1]);
  dot.z = value_of(values[2]);
  dot.radius = value_of(values[3]);
  for (size_t i = 0; i < extra.size(); ++i) extra[i] = value_of(values[4 + i]);
  return LINE_DOT;
}

}  // namespace zerb
