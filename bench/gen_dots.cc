// Writes large dot files for the benchmarks, the same bytes for the same arguments.
//
//   gen_dots DOTS [options] > file
//     --radii equal|mixed   every dot radius 1, or a radius that changes at every dot
//     --break-every N       a blank line after every Nth dot (0: none)
//     --comment-every N     a comment line after every Nth dot (0: none)
//     --helix               a tapering helix instead of the wandering chain
//     --coil                a long helix of 1,000 dots a turn: radius 5, a turn's rise 1,
//                           every dot of radius 0.2
//     --sweep               the dots as the point list of a sphere_sweep, not a dot file
//     --swc                 an SWC tree: the wandering chain, with every 20th sample
//                           starting a branch from an earlier sample chosen at random
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
  long dots = 0;
  bool mixed = false;
  long break_every = 0;
  long comment_every = 0;
  bool helix = false;
  bool coil = false;
  bool sweep = false;
  bool swc = false;
};

// Half the side of the box the wandering chain stays in.
constexpr double kBox = 60.0;

// Output in large blocks: the generator must not be the slow part of a benchmark.
char g_out[1 << 20];
size_t g_len = 0;

void flush_out() {
  size_t done = 0;
  while (done < g_len) {
    ssize_t n = write(STDOUT_FILENO, g_out + done, g_len - done);
    if (n <= 0) std::exit(1);
    done += static_cast<size_t>(n);
  }
  g_len = 0;
}

void put(std::string_view s) {
  if (g_len + s.size() > sizeof g_out) flush_out();
  std::memcpy(g_out + g_len, s.data(), s.size());
  g_len += s.size();
}

void put_fixed(double v, int decimals) {
  char text[64];
  auto res = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  put(std::string_view(text, static_cast<size_t>(res.ptr - text)));
}

// "X Y Z RADIUS", as a dot line and an SWC line hold them.
void put_dot(double x, double y, double z, double radius) {
  put_fixed(x, 4);
  put(" ");
  put_fixed(y, 4);
  put(" ");
  put_fixed(z, 4);
  put(" ");
  put_fixed(radius, 3);
}

// A deterministic pseudo-random sequence (xorshift), the same on every machine.
struct Random {
  unsigned long long state = 0x9e3779b97f4a7c15ull;
  double next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.dots = std::atol(argv[1]);
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--radii" && has_value) {
      o.mixed = std::string_view(argv[++i]) == "mixed";
    } else if (a == "--break-every" && has_value) {
      o.break_every = std::atol(argv[++i]);
    } else if (a == "--comment-every" && has_value) {
      o.comment_every = std::atol(argv[++i]);
    } else if (a == "--helix") {
      o.helix = true;
    } else if (a == "--coil") {
      o.coil = true;
    } else if (a == "--sweep") {
      o.sweep = true;
    } else if (a == "--swc") {
      o.swc = true;
    } else {
      return false;
    }
  }
  return o.dots > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs("usage: gen_dots DOTS [--radii equal|mixed] [--break-every N] "
               "[--comment-every N] [--helix] [--coil] [--sweep] [--swc]\n", stderr);
    return 2;
  }
  Random rng;
  double x = 0.0, y = 0.0, z = 0.0;
  double heading = 0.0, climb = 0.0;
  if (o.sweep) put("sphere_sweep {\n  linear_spline\n  " + std::to_string(o.dots) + ",\n");
  struct Place {
    double x, y, z;
  };
  std::vector<Place> placed;  // under --swc, where each sample is
  if (o.swc) placed.reserve(static_cast<size_t>(o.dots));
  for (long i = 0; i < o.dots; ++i) {
    double radius = 1.0;
    long parent = i;  // under --swc, the sample before
    if (o.swc && i > 0 && i % 20 == 0) {
      parent = 1 + static_cast<long>(rng.next() * static_cast<double>(i));
      const Place& p = placed[static_cast<size_t>(parent - 1)];
      x = p.x;
      y = p.y;
      z = p.z;
      heading += 2.0;
    }
    if (o.coil) {
      const double turns = static_cast<double>(i) / 1000.0;
      x = 5.0 * std::cos(2.0 * std::numbers::pi * turns);
      z = 5.0 * std::sin(2.0 * std::numbers::pi * turns);
      y = turns;
      radius = 0.2;
    } else if (o.helix) {
      // Three turns rising along y, the radius tapering from 0.6 to 0.1.
      double t = 6.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(o.dots);
      x = 4.0 * std::cos(t);
      z = 4.0 * std::sin(t);
      y = -3.0 + 6.0 * static_cast<double>(i) / static_cast<double>(o.dots);
      radius = 0.6 - 0.5 * static_cast<double>(i) / static_cast<double>(o.dots);
    } else {
      // A wandering chain with steps of about one unit: never the same dot twice in a row.
      heading += (rng.next() - 0.5) * 0.8;
      climb = std::clamp(climb + (rng.next() - 0.5) * 0.4, -1.2, 1.2);
      x += 0.9 * std::cos(heading) * std::cos(climb);
      z += 0.9 * std::sin(heading) * std::cos(climb);
      y += 0.9 * std::sin(climb);
      // Turned back at the walls of a box, so that a longer file holds values of
      // the same size, not ever larger ones.
      if (std::fabs(x) > kBox) {
        x = std::copysign(2 * kBox, x) - x;
        heading = std::numbers::pi - heading;
      }
      if (std::fabs(z) > kBox) {
        z = std::copysign(2 * kBox, z) - z;
        heading = -heading;
      }
      if (std::fabs(y) > kBox) {
        y = std::copysign(2 * kBox, y) - y;
        climb = -climb;
      }
      if (o.mixed) radius = 0.5 + 0.3 * rng.next();
    }
    if (o.swc) {
      placed.push_back({x, y, z});
      put(std::to_string(i + 1));
      put(i == 0 ? " 1 " : " 3 ");
      put_dot(x, y, z, radius);
      put(i == 0 ? " -1\n" : " " + std::to_string(parent) + "\n");
      continue;
    }
    if (o.sweep) {
      put("  <");
      put_fixed(x, 4);
      put(", ");
      put_fixed(y, 4);
      put(", ");
      put_fixed(z, 4);
      put(">, ");
      put_fixed(radius, 3);
      put("\n");
      continue;
    }
    put_dot(x, y, z, radius);
    put("\n");
    long n = i + 1;
    if (o.comment_every > 0 && n % o.comment_every == 0) put("; generated dot file\n");
    if (o.break_every > 0 && n % o.break_every == 0 && n < o.dots) put("\n");
  }
  if (o.sweep) put("}\n");
  flush_out();
  return 0;
}
