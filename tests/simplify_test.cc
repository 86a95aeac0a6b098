// Level of detail: which dots may go, that the simplified tube lies within the
// tolerance of the whole one both ways, and whole runs that draw the dots kept.
#include "pass/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(StandsFor, Table) {
  const DotPoint a(0, 0, 0, 1), b(10, 0, 0, 1);
  struct Case {
    const char* name;
    SimplifyRule rule;
    DotPoint a, b, d, next;
    bool stands;
  };
  const SimplifyRule tol{0.01};
  const SimplifyRule per_radius{0.01, true};
  const SimplifyRule cylinders{0.01, false, true};
  const SimplifyRule colors{0.01, false, false, true};
  const Case cases[] = {
      {"on the line", tol, a, b, {4, 0, 0, 1}, b, true},
      {"off the line by the tolerance", tol, a, b, {4, 0.01, 0, 1}, b, true},
      {"off the line by more", tol, a, b, {4, 0, 0.0101, 1}, b, false},
      {"distance and radius add up", tol, a, b, {4, 0.006, 0, 1.006}, b, false},
      {"radius along a cone", tol, {0, 0, 0, 1}, {10, 0, 0, 2}, {5, 0, 0, 1.5}, b, true},
      {"a cone's radius missed", tol, {0, 0, 0, 1}, {10, 0, 0, 2}, {5, 0, 0, 1.52}, b, false},
      {"beyond the end", tol, a, b, {10.005, 0, 0, 1}, b, true},
      {"far beyond the end", tol, a, b, {11, 0, 0, 1}, b, false},
      {"per radius, large", per_radius, {0, 0, 0, 5}, {10, 0, 0, 5}, {5, 0.04, 0, 5}, b, true},
      {"per radius, small", per_radius, a, b, {5, 0.04, 0, 1}, b, false},
      {"a dot of radius 0, per radius",
       per_radius,
       {0, 0, 0, 0},
       {10, 0, 0, 0},
       {5, 0, 0, 0},
       b,
       true},
      {"a negative radius stays", tol, a, b, {4, 0, 0, -1}, b, false},
      {"next to a negative radius", tol, {0, 0, 0, -1}, b, {4, 0, 0, 1}, b, false},
      // Under /c1 a cylinder keeps its first dot's radius to the next dot.
      {"cylinders of one radius", cylinders, a, b, {5, 0, 0, 1}, {6, 0, 0, 1}, true},
      {"a thicker cylinder", cylinders, a, b, {5, 0, 0, 1.02}, {6, 0, 0, 1}, false},
      {"a cylinder that leaves the line", cylinders, a, b, {5, 0, 0, 1}, {6, 0.05, 0, 1}, false},
      {"a colour on the way", colors, DotPoint(0, 0, 0, 1, {0, 0, 0}),
       DotPoint(10, 0, 0, 1, {1, 0.5f, 0}), DotPoint(5, 0, 0, 1, {0.5f, 0.25f, 0}), b, true},
      {"a colour off the way", colors, DotPoint(0, 0, 0, 1, {0, 0, 0}),
       DotPoint(10, 0, 0, 1, {1, 0.5f, 0}), DotPoint(5, 0, 0, 1, {0.5f, 0.3f, 0}), b, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stands_for(c.rule, c.a, c.b, c.d, c.next), c.stands) << c.name;
}

// The dots a simplifier keeps of one chain, the first and last among them.
std::vector<DotPoint> kept_of(const std::vector<DotPoint>& chain, const SimplifyRule& rule) {
  Simplifier simplifier(rule);
  std::vector<DotPoint> kept = {chain.front()};
  simplifier.start(chain.front());
  for (size_t i = 1; i < chain.size(); ++i) {
    if (simplifier.add(chain[i])) kept.push_back(simplifier.kept());
  }
  if (simplifier.finish()) kept.push_back(simplifier.kept());
  EXPECT_EQ(simplifier.given(), chain.size());
  EXPECT_EQ(simplifier.drawn(), kept.size());
  return kept;
}

TEST(Simplifier, KeepsTheEndsAndHoldsAtMostSoMany) {
  std::vector<DotPoint> line;
  for (int i = 0; i < 200; ++i) line.emplace_back(i, 0, 0, 1);
  const std::vector<DotPoint> kept = kept_of(line, {0.001});
  ASSERT_EQ(kept.size(), 5u);  // every 64th, and the last
  EXPECT_EQ(kept[1].x, 64);
  EXPECT_EQ(kept.back().x, 199);
  EXPECT_EQ(kept_of({line[0]}, {1}).size(), 1u);
  EXPECT_EQ(kept_of({line[0], line[1]}, {1}).size(), 2u);
  // A corner stays.
  const std::vector<DotPoint> corner = {
      {0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}, {2, 2, 0, 1}};
  const std::vector<DotPoint> bent = kept_of(corner, {0.01});
  ASSERT_EQ(bent.size(), 3u);
  EXPECT_EQ(bent[1].x, 2);
  EXPECT_EQ(bent[1].y, 0);
}

// ---- The surfaces: exact distances to the union of round cones.

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
Vec at(const DotPoint& d) { return {d.x, d.y, d.z}; }

// Signed distance from p to the hull of the spheres of a and b: a sphere and
// tangent cone, or the larger sphere where it holds the other.
double round_cone(Vec p, const DotPoint& a, const DotPoint& b) {
  const Vec ba = at(b) - at(a), pa = p - at(a);
  const double l2 = dot(ba, ba), rr = a.radius - b.radius, a2 = l2 - rr * rr;
  if (a2 <= 0) {
    return std::min(length(pa) - a.radius, length(p - at(b)) - b.radius);
  }
  const double y = dot(pa, ba), z = y - l2;
  const Vec w = l2 * pa - y * ba;
  const double x2 = dot(w, w), y2 = y * y * l2, z2 = z * z * l2;
  const double k = (rr > 0 ? 1 : rr < 0 ? -1 : 0) * rr * rr * x2;
  if ((z > 0 ? 1 : z < 0 ? -1 : 0) * a2 * z2 > k) return std::sqrt(x2 + z2) / l2 - b.radius;
  if ((y > 0 ? 1 : y < 0 ? -1 : 0) * a2 * y2 < k) return std::sqrt(x2 + y2) / l2 - a.radius;
  return (std::sqrt(x2 * a2 / l2) + y * rr) / l2 - a.radius;
}

double tube(Vec p, const std::vector<DotPoint>& chain) {
  double d = length(p - at(chain[0])) - chain[0].radius;
  for (size_t i = 1; i < chain.size(); ++i) d = std::min(d, round_cone(p, chain[i - 1], chain[i]));
  return d;
}

// Points of the tube's surface: on each dot's sphere and along each connector, those
// that no other part holds.
std::vector<Vec> surface_points(const std::vector<DotPoint>& chain, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Vec> points;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    for (int k = 0; k < 12; ++k) {
      // A point on the connector's axis, pushed out onto the surface.
      const double t = (k + 0.5) / 12;
      const Vec c = at(chain[i]) + t * (at(chain[i + 1]) - at(chain[i]));
      Vec dir{unit(random), unit(random), unit(random)};
      dir = (1 / length(dir)) * dir;
      double lo = 0, hi = 4 * std::max(chain[i].radius, chain[i + 1].radius) + 1;
      for (int step = 0; step < 60; ++step) {
        const double mid = (lo + hi) / 2;
        (round_cone(c + mid * dir, chain[i], chain[i + 1]) < 0 ? lo : hi) = mid;
      }
      const Vec p = c + lo * dir;
      if (tube(p, chain) > -1e-9) points.push_back(p);
    }
  }
  return points;
}

// Steps of 0.05 that turn by up to `turning` radians each way.
std::vector<DotPoint> random_walk(int n, double radius_from, double radius_to, unsigned seed,
                                  double turning = 0.05) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> turn(-turning, turning), r(radius_from, radius_to);
  std::vector<DotPoint> dots;
  double x = 0, y = 0, z = 0, heading = 0, climb = 0;
  for (int i = 0; i < n; ++i) {
    heading += turn(random);
    climb = std::clamp(climb + turn(random), -1.0, 1.0);
    x += 0.05 * std::cos(heading) * std::cos(climb);
    z += 0.05 * std::sin(heading) * std::cos(climb);
    y += 0.05 * std::sin(climb);
    dots.emplace_back(x, y, z, r(random));
  }
  return dots;
}

std::vector<DotPoint> helix(int n, double dots_a_turn, double radius, double rise, double tube_from,
                            double tube_to) {
  std::vector<DotPoint> dots;
  for (int i = 0; i < n; ++i) {
    const double turns = i / dots_a_turn, u = double(i) / (n - 1);
    dots.emplace_back(radius * std::cos(2 * std::numbers::pi * turns), rise * turns,
                      radius * std::sin(2 * std::numbers::pi * turns),
                      tube_from + u * (tube_to - tube_from));
  }
  return dots;
}

TEST(Simplifier, TheTubeMovesByAtMostTheToleranceBothWays) {
  struct Case {
    const char* name;
    std::vector<DotPoint> chain;
    SimplifyRule rule;
    double most_kept;  // of the dots, a check that the test is not vacuous
  };
  const Case cases[] = {
      {"helix", helix(600, 1000, 5, 1, 0.2, 0.2), {0.002}, 0.12},
      {"tapering helix", helix(600, 400, 2, 0.5, 0.4, 0.05), {0.005}, 0.15},
      {"helix, per radius", helix(600, 400, 2, 0.5, 0.4, 0.05), {0.02, true}, 0.3},
      {"random walk", random_walk(500, 0.3, 0.3, 1), {0.01}, 0.4},
      {"random walk, radii", random_walk(500, 0.2, 0.22, 2), {0.02}, 0.8},
      {"sharp random walk", random_walk(500, 0.3, 0.3, 4, 0.3), {0.01}, 0.9},
      {"random walk, cylinders", random_walk(500, 0.3, 0.3, 3), {0.01, false, true}, 0.4},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const std::vector<DotPoint> kept = kept_of(c.chain, c.rule);
    EXPECT_LE(kept.size(), c.most_kept * c.chain.size()) << c.name;
    double tolerance = c.rule.tolerance;
    if (c.rule.per_radius) {
      tolerance = 0;
      for (const DotPoint& d : c.chain)
        tolerance = std::max(tolerance, c.rule.tolerance * d.radius);
    }
    // Exact distances both ways (the walk under /c1 has one radius: its cylinders are
    // round cones too).
    const double slack = 1e-9;
    double worst_out = 0, worst_in = 0;
    for (const Vec& p : surface_points(c.chain, random)) {
      worst_out = std::max(worst_out, std::fabs(tube(p, kept)));
    }
    for (const Vec& p : surface_points(kept, random)) {
      worst_in = std::max(worst_in, std::fabs(tube(p, c.chain)));
    }
    EXPECT_LE(worst_out, tolerance + slack) << c.name << ": whole tube from the simplified";
    EXPECT_LE(worst_in, tolerance + slack) << c.name << ": simplified tube from the whole";
  }
}

// ---- Under /co: the connectors alone, open cylinders.

// Distance from p to the side of the open cylinder from a to b of `radius`: its
// points at that radius from the axis, between the two rims.
double cylinder_side(Vec p, Vec a, Vec b, double radius) {
  const Vec axis = b - a;
  const double length2 = dot(axis, axis);
  const double s = dot(p - a, axis) / length2;
  const Vec foot = a + s * axis;
  const double across = length(p - foot) - radius;
  const double beyond = s < 0 ? -s * std::sqrt(length2) : s > 1 ? (s - 1) * std::sqrt(length2) : 0;
  return std::sqrt(across * across + beyond * beyond);
}

// The connectors of a chain as /co draws them: each a cylinder of its first dot's
// radius (one radius along the chain, or /c1).
double cylinders(Vec p, const std::vector<DotPoint>& chain) {
  double d = INFINITY;
  for (size_t i = 1; i < chain.size(); ++i) {
    if (length(at(chain[i]) - at(chain[i - 1])) == 0) continue;
    d = std::min(d, cylinder_side(p, at(chain[i - 1]), at(chain[i]), chain[i - 1].radius));
  }
  return d;
}

// Points of the cylinders' sides, the rims among them.
std::vector<Vec> cylinder_points(const std::vector<DotPoint>& chain, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Vec> points;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const Vec a = at(chain[i]), axis = at(chain[i + 1]) - a;
    if (length(axis) == 0) continue;
    for (int k = 0; k <= 8; ++k) {
      Vec dir{unit(random), unit(random), unit(random)};
      dir = dir - (dot(dir, axis) / dot(axis, axis)) * axis;  // across the axis
      points.push_back(a + (k / 8.0) * axis + (chain[i].radius / length(dir)) * dir);
    }
  }
  return points;
}

TEST(Simplifier, UnderCoTheCylindersMoveByAtMostTheToleranceBothWays) {
  struct Case {
    const char* name;
    std::vector<DotPoint> chain;
    SimplifyRule rule;
    double most_kept;
  };
  const SimplifyRule co{0.002, false, false, false, true};
  const std::vector<DotPoint> bend = {{0, 0, 0, 1}, {0.1, 0.09, 0, 1}, {0.2, 0, 0, 1}};
  const Case cases[] = {
      // The coil of the docs, and a sharp bend of a thick tube: its rims would turn.
      {"coil", helix(600, 1000, 5, 1, 0.2, 0.2), co, 0.4},
      {"a bend", bend, {0.1, false, false, false, true}, 1.0},
      {"random walk", random_walk(500, 0.3, 0.3, 1), {0.01, false, false, false, true}, 0.7},
      {"random walk, per radius", random_walk(500, 0.3, 0.3, 6),
       {0.03, true, false, false, true}, 0.7},
      {"random walk, /c1 radii", random_walk(500, 0.3, 0.31, 3), {0.02, false, true, false, true},
       0.9},
      {"a straight line", helix(50, 1e9, 5, 1000, 0.2, 0.2), co, 0.1},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const std::vector<DotPoint> kept = kept_of(c.chain, c.rule);
    EXPECT_LE(kept.size(), c.most_kept * c.chain.size()) << c.name;
    double tolerance = c.rule.tolerance;
    if (c.rule.per_radius) {
      for (const DotPoint& d : c.chain) tolerance = std::min(tolerance, c.rule.tolerance * d.radius);
    }
    double worst_out = 0, worst_in = 0;
    for (const Vec& p : cylinder_points(c.chain, random)) {
      worst_out = std::max(worst_out, cylinders(p, kept));
    }
    for (const Vec& p : cylinder_points(kept, random)) {
      worst_in = std::max(worst_in, cylinders(p, c.chain));
    }
    EXPECT_LE(worst_out, tolerance + 1e-9) << c.name << ": whole from the simplified";
    EXPECT_LE(worst_in, tolerance + 1e-9) << c.name << ": simplified from the whole";
  }
  // The bend keeps its middle dot; its rims would turn by 0.717.
  EXPECT_EQ(kept_of(bend, {0.1, false, false, false, true}).size(), 3u);
  // Cones are not replaced: their ends stand where they touch the spheres.
  const DotPoint on_line(1, 0, 0, 1);
  EXPECT_FALSE(cylinders_stand_for(co, {0, 0, 0, 1}, {2, 0, 0, 1.1}, &on_line, 1));
  EXPECT_TRUE(cylinders_stand_for(co, {0, 0, 0, 1}, {2, 0, 0, 1}, &on_line, 1));
  const DotPoint thicker(1, 0, 0, 1.1);
  EXPECT_FALSE(cylinders_stand_for(co, {0, 0, 0, 1}, {2, 0, 0, 1}, &thicker, 1));
}

// ---- Whole runs.

std::string dots_text(const std::vector<DotPoint>& dots) {
  std::string text;
  char line[128];
  for (const DotPoint& d : dots) {
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f\n", d.x, d.y, d.z, d.radius);
    text += line;
  }
  return text;
}

// The dots as the file gives them, rounded as it writes them.
std::vector<DotPoint> as_read(const std::vector<DotPoint>& dots) {
  std::vector<DotPoint> read;
  for (const DotPoint& d : dots) {
    char text[128];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", d.x, d.y, d.z, d.radius);
    DotPoint r;
    std::sscanf(text, "%lf %lf %lf %lf", &r.x, &r.y, &r.z, &r.radius);
    read.push_back(r);
  }
  return read;
}

struct Converted {
  int code = -1;
  std::string scene, err;
};

Converted convert(const std::string& input, std::vector<std::string> args) {
  TempDir dir;
  write_file(dir.file("in"), input);
  testing::StdioRun run;
  args.insert(args.end(), {"/qt", "-i", "in", "-o", "scene"});
  run.args = args;
  run.dir = dir.path();
  const auto r = testing::run_zerb_stdio(run);
  return {r.exit_code, testing::file_exists(dir.file("scene")) ? read_file(dir.file("scene")) : "",
          r.err};
}

// A simplified run draws the scene of the dots it keeps, in every language, chain by
// chain: the first dot after a break is kept, and under /c the closing connector
// joins the last dot kept to the first.
TEST(SimplifyRun, DrawsTheSceneOfTheDotsItKeeps) {
  const std::vector<DotPoint> a = as_read(helix(300, 400, 2, 0.5, 0.3, 0.3));
  const std::vector<DotPoint> b = as_read(random_walk(200, 0.1, 0.1, 5));
  const SimplifyRule rule{0.005};
  const std::string whole = "; two chains\n" + dots_text(a) + "\n" + dots_text(b);
  const std::string kept = dots_text(kept_of(a, rule)) + "\n" + dots_text(kept_of(b, rule));
  EXPECT_LT(kept.size(), whole.size() / 3);
  for (const std::vector<std::string>& language : {std::vector<std::string>{},
                                                   {"/m"},
                                                   {"/v", "/m"},
                                                   {"/pr2"},
                                                   {"--pov37", "/b"},
                                                   {"--pov37", "--standalone"},
                                                   {"--obj", "/m"},
                                                   {"--glb"},
                                                   {"/bo", "/b"}}) {
    std::vector<std::string> args = language;
    args.insert(args.end(), {"--simplify", "0.005"});
    const Converted simplified = convert(whole, args);
    const Converted plain = convert(kept, language);
    ASSERT_EQ(simplified.code, 0) << language.size();
    EXPECT_EQ(simplified.scene, plain.scene) << (language.empty() ? "" : language[0]);
  }
  // One chain closed by /c.
  const Converted closed = convert(dots_text(a), {"/c", "--simplify=0.005"});
  EXPECT_EQ(closed.scene, convert(dots_text(kept_of(a, rule)), {"/c"}).scene);
  EXPECT_EQ(closed.err, "zerb: simplified 300 dots to " + std::to_string(kept_of(a, rule).size()) +
                            " (TOL 0.005)\n");
}

TEST(SimplifyRun, TreesKeepEveryBranchPointAndTip) {
  // A long straight root section and two straight branches: only their ends stay.
  std::string swc;
  int id = 1;
  for (int i = 0; i < 20; ++i, ++id) {
    swc += std::to_string(id) + " 3 " + std::to_string(i) + " 0 0 0.5 " +
           std::to_string(id == 1 ? -1 : id - 1) + "\n";
  }
  const int fork = id - 1;
  for (int side : {1, -1}) {
    int parent = fork;
    for (int i = 1; i <= 10; ++i, ++id) {
      swc += std::to_string(id) + " 3 19 " + std::to_string(side * i) + " 0 0.5 " +
             std::to_string(parent) + "\n";
      parent = id;
    }
  }
  const Converted r = convert(swc, {"--swc", "--pov37", "--simplify", "1%"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "zerb: simplified 40 dots to 4 (TOL 1%)\n");
  EXPECT_NE(r.scene.find("sphere { <19, 0, 0>, 0.5 }"), std::string::npos) << r.scene;
  EXPECT_NE(r.scene.find("sphere { <19, -10, 0>, 0.5 }"), std::string::npos) << r.scene;
  EXPECT_NE(r.scene.find("cylinder { <19, 0, 0>, <19, 10, 0>, 0.5 open }"), std::string::npos)
      << r.scene;
}

}  // namespace
}  // namespace zerb
