// Number formatting without allocation or locale.
#include "writers/number.h"

#include <charconv>
#include <cmath>  // signbit
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zerb {

namespace {

__extension__ typedef unsigned __int128 uint128;  // a GCC and Clang type

constexpr uint64_t kPow10[] = {1,         10,         100,         1000,         10000,
                               100000,    1000000,    10000000,    100000000,    1000000000};

// Below these magnitudes the value times 10^precision, rounded, fits in 60 bits.
constexpr double kFastLimit[] = {1e18, 1e17, 1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `width` low decimal digits of v, leading zeros included, ending at `end`.
void put_digits(char* end, uint64_t v, int width) {
  while (width >= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
    width -= 2;
  }
  if (width == 1) *--end = static_cast<char>('0' + v % 10);
}

int digit_count(uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// value x 10^precision rounded to an integer, ties to even, for |value| below
// kFastLimit: exact, since value is m x 2^e and m x 10^precision fits in 128 bits.
uint64_t scaled_magnitude(double value, int precision) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const uint128 n = static_cast<uint128>(mantissa) * kPow10[precision];
  if (exponent >= 0) return static_cast<uint64_t>(n << exponent);
  const int shift = -exponent;
  if (shift >= 127) return 0;  // n < 2^83, far below half a unit
  const uint128 one = 1;
  uint64_t q = static_cast<uint64_t>(n >> shift);
  const uint128 rest = n & ((one << shift) - 1);
  const uint128 half = one << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace

size_t format_number(char* text, double value, int precision) {
  const double magnitude = value < 0 ? -value : value;
  if (magnitude < kFastLimit[precision]) {
    // The fixed conversion of the rounded integer: sign, whole digits, and the
    // fraction digits that are left once its trailing zeros are dropped.
    const uint64_t q = scaled_magnitude(value, precision);
    const uint64_t whole = q / kPow10[precision];
    uint64_t fraction = q % kPow10[precision];
    char* p = text;
    if (std::signbit(value)) *p++ = '-';
    const int whole_digits = digit_count(whole);
    put_digits(p + whole_digits, whole, whole_digits);
    p += whole_digits;
    if (fraction != 0) {
      int width = precision;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --width;
      }
      *p++ = '.';
      put_digits(p + width, fraction, width);
      p += width;
    }
    return static_cast<size_t>(p - text);
  }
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
