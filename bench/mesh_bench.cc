// Times the tube mesher alone on a dot file: the dots read into memory first, then
// meshed into a sink that only counts, as many times as asked; the best run counts.
//
//   mesh_bench FILE [--sides N] [--repeat R]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/mesh_sink.h"
#include "mesh/tube_mesher.h"

namespace {

// A dot line, or a blank line (a chain break, which a mesher needs no call for).
struct Line {
  bool blank = false;
  zerb::PaintedDot dot;
};

std::vector<Line> read_lines(const char* path) {
  std::ifstream in(path);
  std::vector<Line> lines;
  std::string text;
  uint32_t paint = 0;
  while (std::getline(in, text)) {
    const size_t start = text.find_first_not_of(" \t\r");
    Line l;
    if (start == std::string::npos) {
      l.blank = true;
    } else if (text[start] == ';') {
      continue;
    } else {
      char* end = text.data();
      double v[4] = {0, 0, 0, 0};
      for (double& x : v) x = std::strtod(end, &end);
      l.dot.dot = {v[0], v[1], v[2], v[3]};
      l.dot.paint = paint++;
    }
    lines.push_back(l);
  }
  return lines;
}

// The calls of the generation pass without options: chains go on across breaks.
void mesh(const std::vector<Line>& lines, zerb::TubeMesher& m) {
  bool started = false;
  zerb::PaintedDot prev;
  for (const Line& l : lines) {
    if (l.blank) continue;
    if (started) m.connector(prev, l.dot, false);
    m.sphere(l.dot);
    prev = l.dot;
    started = true;
  }
  m.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: mesh_bench FILE [--sides N] [--repeat R]\n", stderr);
    return 2;
  }
  int sides = 12, repeat = 3;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sides") == 0) sides = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
  }
  const std::vector<Line> lines = read_lines(argv[1]);
  const auto dots = static_cast<double>(
      std::count_if(lines.begin(), lines.end(), [](const Line& l) { return !l.blank; }));
  double best = 1e300;
  zerb::MeshCounter counts;
  for (int r = 0; r < repeat; ++r) {
    zerb::MeshCounter counter;
    zerb::TubeSettings settings;
    settings.sides = sides;
    zerb::TubeMesher mesher(settings, counter);
    const auto t0 = std::chrono::steady_clock::now();
    mesh(lines, mesher);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    counts = counter;
  }
  std::printf(
      "%s at %d sides: %.0f dots in %.3f s, %.2f M dots/s; %.2f vertices and %.2f triangles a dot "
      "(%.2f N)\n",
      argv[1], sides, dots, best, dots / best / 1e6, counts.vertices / dots,
      counts.triangles / dots, counts.triangles / dots / sides);
  return 0;
}
