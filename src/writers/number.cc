// Number formatting without allocation or locale.
#include "writers/number.h"

#include <array>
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
  if (shift < 64) {
    // The usual case, coordinates of modest size: the same in 64-bit halves.
    const uint64_t low = static_cast<uint64_t>(n);
    const uint64_t high = static_cast<uint64_t>(n >> 64);
    const uint64_t q = (low >> shift) | (high << (64 - shift));  // shift is 1 to 63
    const uint64_t rest = low & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    return q + ((rest > half) | ((rest == half) & q & 1));
  }
  // Adding half a unit less one, plus the lowest kept bit, carries into the kept
  // bits exactly when the dropped ones exceed half a unit or tie with an odd result.
  const uint128 half_less_one = (static_cast<uint128>(1) << (shift - 1)) - 1;
  const uint128 odd = (n >> shift) & 1;
  return static_cast<uint64_t>((n + half_less_one + odd) >> shift);
}

// For every n below 1000: its three digits with leading zeros, then the number
// of trailing zeros of those three digits, four bytes an entry.
constexpr auto kTriples = [] {
  std::array<char, 4000> t{};
  for (int n = 0; n < 1000; ++n) {
    t[4 * n] = static_cast<char>('0' + n / 100);
    t[4 * n + 1] = static_cast<char>('0' + n / 10 % 10);
    t[4 * n + 2] = static_cast<char>('0' + n % 10);
    t[4 * n + 3] = static_cast<char>(n == 0 ? 3 : n % 100 == 0 ? 2 : n % 10 == 0 ? 1 : 0);
  }
  return t;
}();

// Writes the three digits of g (below 1000) at p; returns how many of them are
// left once the trailing zeros are dropped.
inline size_t put_triple(char* p, uint64_t g) {
  std::memcpy(p, kTriples.data() + 4 * g, 4);  // one store; the fourth byte is spare room
  return 3 - static_cast<size_t>(kTriples[4 * g + 3]);
}

// Writes v (below 1000) without leading zeros at p; returns its digit count.
inline size_t put_short_whole(char* p, uint64_t v) {
  const size_t digits = 1 + (v >= 10 ? 1 : 0) + (v >= 100 ? 1 : 0);
  std::memcpy(p, kTriples.data() + 4 * v + 3 - digits, 4);  // stays inside the table
  return digits;
}

// The fixed conversion of a value below kFastLimit[P]: sign, whole digits, and the
// fraction digits left once its trailing zeros are dropped. P is a constant so that
// the divisions by powers of ten become multiplications.
template <int P>
[[gnu::noinline]] size_t format_small(char* text, double value) {
  constexpr uint64_t kScale = kPow10[P];
  const uint64_t q = scaled_magnitude(value, P);
  const uint64_t whole = q / kScale;
  const uint64_t fraction = q % kScale;
  char* p = text;
  // Signs and short whole parts come in no predictable order: no branches.
  *p = '-';
  p += std::signbit(value) ? 1 : 0;
  if (whole < 1000) {
    p += put_short_whole(p, whole);
  } else {
    const int whole_digits = digit_count(whole);
    put_digits(p + whole_digits, whole, whole_digits);
    p += whole_digits;
  }
  if (P == 0 || fraction == 0) return static_cast<size_t>(p - text);
  // The fraction padded with zeros to whole groups of three digits: the padding
  // goes with the trailing zeros.
  constexpr int kGroups = (P + 2) / 3;
  const uint64_t padded = fraction * kPow10[3 * kGroups - P];
  *p++ = '.';
  size_t kept = 0;
  if constexpr (kGroups == 1) {
    kept = put_triple(p, padded);
  } else if constexpr (kGroups == 2) {
    const uint64_t low = padded % 1000;
    kept = put_triple(p, padded / 1000);
    const size_t low_kept = put_triple(p + 3, low);
    if (low != 0) kept = 3 + low_kept;
  } else {
    const uint64_t high = padded / 1000000;
    const uint64_t middle = padded / 1000 % 1000;
    const uint64_t low = padded % 1000;
    kept = put_triple(p, high);
    const size_t middle_kept = put_triple(p + 3, middle);
    const size_t low_kept = put_triple(p + 6, low);
    if (middle != 0) kept = 3 + middle_kept;
    if (low != 0) kept = 6 + low_kept;
  }
  return static_cast<size_t>(p + kept - text);
}

// Each precision's own formatter, so that the common call stays small.
constexpr size_t (*kFormatters[])(char*, double) = {
    format_small<0>, format_small<1>, format_small<2>, format_small<3>, format_small<4>,
    format_small<5>, format_small<6>, format_small<7>, format_small<8>, format_small<9>};

// Any value, any size.
[[gnu::noinline]] size_t format_any(char* text, double value, int precision) {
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

}  // namespace

size_t format_number(char* text, double value, int precision) {
  const double magnitude = value < 0 ? -value : value;
  if (magnitude < 1000.0 && magnitude == static_cast<double>(static_cast<int>(magnitude))) {
    // Whole numbers fill the placements (unit scales, zero offsets, right angles):
    // the text is the integer at every precision.
    char* p = text;
    *p = '-';
    p += std::signbit(value) ? 1 : 0;
    p += put_short_whole(p, static_cast<uint64_t>(magnitude));
    return static_cast<size_t>(p - text);
  }
  if (magnitude < kFastLimit[precision]) return kFormatters[precision](text, value);
  return format_any(text, value, precision);
}

std::string number_text(double value, int precision) {
  char text[kNumberTextMax];
  return std::string(text, format_number(text, value, precision));
}

}  // namespace zerb
