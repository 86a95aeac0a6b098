// Checks that write_number gives the text of snprintf("%.*f") with the trailing zeros
// stripped, over many random doubles at every precision, and reports how much faster it is.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "writers/number.h"

namespace {

// The reference text: the fixed conversion, then the zeros and a bare point dropped.
size_t reference_text(char* text, size_t size, double value, int precision) {
  int n = std::snprintf(text, size, "%.*f", precision, value);
  size_t len = static_cast<size_t>(n);
  if (precision > 0) {
    while (text[len - 1] == '0') --len;
    if (text[len - 1] == '.') --len;
  }
  return len;
}

// Values as dot files and scenes hold them: mostly modest coordinates and radii,
// some tiny, some huge, some exact ties, all signs.
std::vector<double> random_values(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values(count);
  for (size_t i = 0; i < count; ++i) {
    double v = 0.0;
    switch (rng() % 8) {
      case 0: case 1: case 2: v = unit(rng) * 200.0 - 100.0; break;
      case 3: v = unit(rng) * 2.0 - 1.0; break;
      case 4: v = std::pow(10.0, unit(rng) * 24.0 - 12.0); break;      // 1e-12 to 1e12
      case 5: v = std::pow(10.0, unit(rng) * 10.0 + 12.0); break;      // 1e12 to 1e22
      case 6: v = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) /
                  static_cast<double>(1u << (rng() % 12)); break;      // exact binary fractions
      default: { uint64_t bits = rng(); std::memcpy(&v, &bits, sizeof v);
                 if (!std::isfinite(v) || std::fabs(v) > 1e30) v = unit(rng); } break;
    }
    if (rng() & 1) v = -v;
    values[i] = v;
  }
  return values;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
  std::vector<double> values = random_values(count, 20261222);
  char mine[zerb::kNumberTextMax];
  char theirs[zerb::kNumberTextMax];
  double total_mine = 0.0;
  double total_theirs = 0.0;
  unsigned long sink = 0;
  bool identical = true;
  for (int precision = 0; precision <= 9; ++precision) {
    for (size_t i = 0; i < count; ++i) {
      size_t a = zerb::format_number(mine, values[i], precision);
      size_t b = reference_text(theirs, sizeof theirs, values[i], precision);
      if (a != b || std::memcmp(mine, theirs, a) != 0) {
        if (identical) {
          std::printf("MISMATCH at precision %d for %.17g: %.*s vs %.*s\n", precision,
                      values[i], static_cast<int>(a), mine, static_cast<int>(b), theirs);
        }
        identical = false;
      }
    }
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i) sink += zerb::format_number(mine, values[i], precision);
    double t_mine = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i)
      sink += reference_text(theirs, sizeof theirs, values[i], precision);
    double t_theirs = seconds_since(t0);
    std::printf("precision %d: write_number %.1f ns, snprintf+strip %.1f ns, ratio %.2f\n",
                precision, t_mine * 1e9 / count, t_theirs * 1e9 / count, t_theirs / t_mine);
    total_mine += t_mine;
    total_theirs += t_theirs;
  }
  std::printf("values %zu per precision, text %s, speed ratio %.2f (sink %lu)\n", count,
              identical ? "identical" : "DIFFERENT", total_theirs / total_mine, sink % 10);
  return identical ? 0 : 1;
}
