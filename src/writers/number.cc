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

// Decimal digits of v (1 for 0), from its bit width and one comparison.
int digit_count(uint64_t v) {
  static constexpr uint64_t kPow10Table[] = {
      1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
      100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
      10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
      100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};
  if (v < 10) return 1;
  const int bits = 64 - __builtin_clzll(v);
  const int guess = (bits * 1233) >> 12;  // about bits x log10(2)
  return guess + (v >= kPow10Table[guess] ? 1 : 0);
}

// value x 10^precision rounded to an integer, ties to even, for |value| below
// kFastLimit: exact, since value is m x 2^e and m x 10^precision fits in 128 bits.
inline uint64_t scaled_magnitude(double value, int precision) {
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
  // Adding half a unit less one, plus the lowest kept bit, carries into the kept
  // bits exactly when the dropped ones exceed half a unit or tie with an odd result.
  const uint128 half_less_one = (static_cast<uint128>(1) << (shift - 1)) - 1;
  const uint128 odd = (n >> shift) & 1;
  return static_cast<uint64_t>((n + half_less_one + odd) >> shift);
}

// The fixed conversion of a value below kFastLimit[P]: sign, whole digits, and the
// fraction digits left once its trailing zeros are dropped. P is a constant so that
// the divisions by 10^P become multiplications.
template <int P>
size_t format_small(char* text, double value) {
  constexpr uint64_t kScale = kPow10[P];
  const uint64_t q = scaled_magnitude(value, P);
  const uint64_t whole = q / kScale;
  const uint64_t fraction = q % kScale;
  char* p = text;
  // Signs and one- or two-digit whole parts come in no predictable order: no branches.
  *p = '-';
  p += std::signbit(value) ? 1 : 0;
  if (whole < 100) {
    const bool one_digit = whole < 10;
    std::memcpy(p, kDigitPairs + 2 * whole + (one_digit ? 1 : 0), 2);
    p += one_digit ? 1 : 2;
  } else {
    const int whole_digits = digit_count(whole);
    put_digits(p + whole_digits, whole, whole_digits);
    p += whole_digits;
  }
  if (P == 0 || fraction == 0) return static_cast<size_t>(p - text);
  // All P digits (fixed counts, so the loops unroll), then the zeros dropped.
  // Two halves, converted independently, make two short chains of divisions.
  constexpr int kLow = P / 2;
  *p = '.';
  char* end = p + 1 + P;
  put_digits(end, fraction % kPow10[kLow], kLow);
  put_digits(end - kLow, fraction / kPow10[kLow], P - kLow);
  while (end[-1] == '0') --end;
  return static_cast<size_t>(end - text);
}

}  // namespace

size_t format_number(char* text, double value, int precision) {
  if (value == 0.0) {  // common in placements: no rotation, no offset
    text[0] = '-';
    const size_t sign = std::signbit(value) ? 1 : 0;
    text[sign] = '0';
    return sign + 1;
  }
  const double magnitude = value < 0 ? -value : value;
  if (magnitude < kFastLimit[precision]) {
    switch (precision) {
      case 0: return format_small<0>(text, value);
      case 1: return format_small<1>(text, value);
      case 2: return format_small<2>(text, value);
      case 3: return format_small<3>(text, value);
      case 4: return format_small<4>(text, value);
      case 5: return format_small<5>(text, value);
      case 6: return format_small<6>(text, value);
      case 7: return format_small<7>(text, value);
      case 8: return format_small<8>(text, value);
      default: return format_small<9>(text, value);
    }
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
  char* text = out.reserve(kNumberTextMax);
  out.commit(format_number(text, value, precision));
}

}  // namespace zerb
