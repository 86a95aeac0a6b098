// Number formatting without allocation or locale.
#include "writers/number.h"

#include <charconv>
#include <string_view>

namespace zerb {

size_t format_number(char* text, double value, int precision) {
  // to_chars in fixed notation is exact and rounds like the fixed printf conversion.
  auto res = std::to_chars(text, text + kNumberTextMax, value, std::chars_format::fixed,
                           precision);
  char* end = res.ptr;
  if (precision > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  return static_cast<size_t>(end - text);
}

void write_number(OutStream& out, double value, int precision) {
  char text[kNumberTextMax];
  out.write(std::string_view(text, format_number(text, value, precision)));
}

}  // namespace zerb
