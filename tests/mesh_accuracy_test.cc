// Tests that a tube mesh follows the exact solid of its dots: no point of it further
// from the surface than 1 - cos(pi / N) times the local radius, no part of the
// visible surface missed, and every normal the surface's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh_util.h"

namespace zerb {
namespace {

// One shape to check. The same dots and run settings go to the mesher and to the exact solid, so a
// mode flag set here changes both sides of the comparison. The side count is not part of a case:
// the test sets it on a copy of the run.
struct AccuracyCase {
  const char* name;
  DotLines lines;
  MeshRun run;
};

// Copies the entries from `from` up to, but not including, `from + count`. Nothing checks the
// range, so the list must be long enough: 52 and 8 take entries 52 to 59, which needs at least 60.
DotLines some_dots(const DotLines& lines, size_t from, size_t count) {
  return DotLines(lines.begin() + static_cast<long>(from),
                  lines.begin() + static_cast<long>(from + count));
}

// Each run departs from the default in at most one flag, so a failing case points to one mode. The
// list is built anew on each call, once for each side count of the test.
std::vector<AccuracyCase> accuracy_cases() {
  MeshRun plain, loop, co, c1, so;
  // The loop cases don't repeat their first dot at the end: the square lists four corners, and its
  // fourth side, from (0, 3, 0) back to the origin, comes from this flag.
  loop.close_chain = true;
  co.connectors_only = true;
  c1.cylinders_only = true;
  so.spheres_only = true;
  return {
      {"single dot", dot_lines({{1, 2, 3, 0.5}}), plain},
      {"cone", dot_lines({{0, 0, 0, 1}, {4, 0, 0, 2}}), plain},
      {"helix", some_dots(dot_file("examples/helix.zrb"), 0, 10), plain},
      {"spiral", some_dots(dot_file("examples/spiral.zrb"), 0, 10), plain},
      {"spiral thin end", some_dots(dot_file("examples/spiral.zrb"), 52, 8), plain},
      {"bends of 10 to 170 degrees",
       dot_lines({{0, 0, 0, 0.5},
                  {2, 0, 0, 0.5},
                  {3.97, 0.35, 0, 0.5},
                  {4.5, 2.2, 0.3, 0.5},
                  {3, 2.5, 0.5, 0.5},
                  {4.8, 2.6, 0.6, 0.5}}),
       plain},
      {"right angle", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}, {3, 3, 0, 1}}), plain},
      {"reversal", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 0, 0, 1}}), plain},
      {"near reversal tapering", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.5}, {0, 0.05, 0.01, 0.8}}),
       plain},
      {"tapering bends",
       dot_lines({{0, 0, 0, 0.3},
                  {1, 0, 0, 0.6},
                  {1.5, 0.8, 0, 0.35},
                  {2.5, 1, 0.4, 0.55},
                  {3.4, 0.5, 0.6, 0.2}}),
       plain},
      {"steep cone", dot_lines({{0, 0, 0, 1}, {1.05, 0, 0, 2}, {1.05, 3, 0, 0.2}}), plain},
      {"sphere inside the next", dot_lines({{0, 0, 0, 0.5}, {0.5, 0, 0, 2}, {4, 0, 0, 1}}), plain},
      {"repeated dots",
       dot_lines({{0, 0, 0, 0.5},
                  {1, 0, 0, 0.5},
                  {1, 0, 0, 0.5},
                  {1, 1, 0, 0.5},
                  {1, 1, 0, 0.3},
                  {2, 1, 0.5, 0.3}}),
       plain},
      {"radius 0 tips", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0}, {6, 1, 0, 1}}), plain},
      {"negative radii", dot_lines({{0, 0, 0, -1}, {3, 0, 0, 1}, {5, 2, 0, -0.5}}), plain},
      {"/c two dots tapering", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.5}}), loop},
      {"/c square", dot_lines({{0, 0, 0, 0.5}, {3, 0, 0, 0.5}, {3, 3, 0, 0.5}, {0, 3, 0, 0.5}}),
       loop},
      {"/c twisted loop",
       dot_lines({{0, 0, 0, 0.4}, {2, 0, 0, 0.5}, {2, 2, 1, 0.4}, {0, 2, 2, 0.6}, {-1, 1, 3, 0.4}}),
       loop},
      {"/c gentle loop",
       dot_lines({{2, 0, 0, 0.5},
                  {1.4, 1.4, 0.2, 0.5},
                  {0, 2, 0.3, 0.5},
                  {-1.4, 1.4, 0.2, 0.5},
                  {-2, 0, 0, 0.5},
                  {-1.4, -1.4, -0.2, 0.5},
                  {0, -2, -0.3, 0.5},
                  {1.4, -1.4, -0.2, 0.5}}),
       loop},
      {"/co", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.5}, {3, 3, 0, 0.5}, {5, 3, 0, 0}}), co},
      {"/c1 other radii", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.5}, {3, 3, 0, 1.5}}), c1},
      {"/so", dot_lines({{0, 0, 0, 1}, {1, 0, 0, 0.5}}), so},
      {"random walk", random_walk(8, 0.45, 3), plain},
      {"random walk, random radii", random_walk(8, 0.2, 5, 0.7), plain},
      {"random walk, random radii 2", random_walk(8, 0.3, 17, 0.6), plain},
      {"random loop, random radii", random_walk(6, 0.3, 23, 0.5), loop},
  };
}

// The deviations are measured as shares of the bound, so one limit of 1 serves every side count
// and radius. The bound itself is about 0.0086 of the radius at 24 sides, 0.034 at 12 and 0.19 at
// 5.
TEST(TubeMeshAccuracy, WithinTheBoundOfTheExactSurface) {
  for (int sides : {24, 12, 5}) {
    for (const AccuracyCase& c : accuracy_cases()) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(sides) + " sides");
      MeshRun run = c.run;
      // Must be set before the calls below, since the mesh and the exact solid are both made from
      // this run.
      run.sides = sides;
      const MeshRecord mesh = mesh_of(c.lines, run);
      const AccuracyReport r = accuracy(mesh, c.lines, exact_solid(c.lines, run), sides);
      // The middle of a side of an inscribed polygon lies exactly the bound away from its circle,
      // so a share of 1 is allowed and the 1e-6 leaves room for rounding.
      EXPECT_LE(r.outside, 1.0 + 1e-6) << r.worst;
      EXPECT_LE(r.astray, 1.0 + 1e-6) << r.worst;
      EXPECT_LE(r.uncovered, 1.0 + 1e-6) << r.worst;
      // The fault comes as text, empty when there is none, so a failure prints what was wrong.
      EXPECT_EQ(r.normal_fault, "");
    }
  }
}

// Short walks of random turns and radii, open and closed into loops: the bends,
// tapers and loop closings no table foresees.
TEST(TubeMeshAccuracy, RandomWalksWithinTheBound) {
  for (int sides : {24, 7}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      for (bool loop : {false, true}) {
        // Seed, loop flag and side count are all that is needed to make a failing walk again.
        SCOPED_TRACE("seed " + std::to_string(seed) + (loop ? " loop" : "") + " at " +
                     std::to_string(sides) + " sides");
        MeshRun run;
        run.sides = sides;
        run.close_chain = loop;
        // The walk depends on the seed alone, so each one is tried open and closed, at both side
        // counts. Seed 8 gives 0.15 + 0.01 * 1 = 0.16, generator seed 63352 and 0.3 + 0.1 * 3 =
        // 0.6.
        const DotLines lines =
            random_walk(6, 0.15 + 0.01 * (seed % 7), seed * 7919, 0.3 + 0.1 * (seed % 5));
        const AccuracyReport r =
            accuracy(mesh_of(lines, run), lines, exact_solid(lines, run), sides);
        EXPECT_LE(std::max({r.outside, r.astray, r.uncovered}), 1.0 + 1e-6) << r.worst;
        EXPECT_EQ(r.normal_fault, "");
      }
    }
  }
}

}  // namespace
}  // namespace zerb
