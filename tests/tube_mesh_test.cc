// Tests of the tube mesher: every piece closed and wound outward over chains of every
// kind, the pieces each case is made of, volume, cost a dot, paint, memory and
// sameness of repeated runs.
#include "mesh/tube_mesher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_count_util.h"
#include "mesh_util.h"

namespace zerb {
namespace {

// A walk whose radius changes at every dot, around corners of about 40 degrees.
DotLines tapering_walk(int dots) {
  // Turns go -0.7, +0.7, +0.7 radians and repeat, so the heading gains 0.7 every three dots and
  // the walk bends both ways instead of circling. Radii stay between 0.05 and 0.55, and neighbours
  // differ by about 0.3 at most while their centres are at least 1 apart, so no sphere swallows
  // the next and the chain can be expected as one piece.
  std::vector<std::vector<double>> rows;
  double heading = 0;
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < dots; ++i) {
    rows.push_back({x, y, z, 0.3 + 0.25 * std::sin(1.3 * i)});
    heading += (i % 3 == 0 ? -0.7 : 0.7);
    x += std::cos(heading);
    z += std::sin(heading);
    y += 0.3 * std::cos(0.7 * i);
  }
  return dot_lines(rows);
}

// One row of the table: a chain, the switches it is meshed with and the number of separate closed
// pieces expected. The name goes into the failure trace, and one test also picks a case by it.
struct ShapeCase {
  const char* name;
  DotLines lines;
  MeshRun run;
  size_t pieces;  // 0: not checked
};

// Takes a plain function pointer, so the lambdas passed here cannot capture anything. Switches
// that are not set keep the defaults of MeshRun.
MeshRun with(void (*set)(MeshRun&)) {
  MeshRun r;
  set(r);
  return r;
}

std::vector<ShapeCase> shape_cases() {
  const MeshRun plain;
  const MeshRun m = with([](MeshRun& r) { r.multiple_composites = true; });
  const MeshRun c = with([](MeshRun& r) { r.close_chain = true; });
  const MeshRun so = with([](MeshRun& r) { r.spheres_only = true; });
  // With connectors only, each step is a piece of its own: four dots give 3 pieces, and three dots
  // with the chain closed also give 3, the closing step being the third.
  const MeshRun co = with([](MeshRun& r) { r.connectors_only = true; });
  const MeshRun c1 = with([](MeshRun& r) { r.cylinders_only = true; });
  const MeshRun mc = with([](MeshRun& r) { r.multiple_composites = r.close_chain = true; });
  // The expected counts follow from the geometry. In "sphere inside the next" the centres are 0.5
  // apart and the radii 0.5 and 2; since 0.5 + 0.5 is less than 2, the small sphere is swallowed,
  // no cone can touch both, and the chain splits into 2 pieces. "steep cone" stays just short of
  // that, with a distance of 1.05 against a radius difference of 1. A dot of radius 0 splits a
  // chain in the middle but only gives it a point at an end.
  return {
      {"single dot", dot_lines({{1, 2, 3, 0.5}}), plain, 1},
      {"two dots", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}}), plain, 1},
      {"straight chain", dot_lines({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3.5, 0, 0, 1}}),
       plain, 1},
      {"helix", dot_file("examples/helix.zrb"), plain, 1},
      {"spiral", dot_file("examples/spiral.zrb"), plain, 1},
      {"random walk", random_walk(40, 0.4, 7), plain, 1},
      {"thick random walk", random_walk(30, 0.9, 11), plain, 1},
      {"tapering walk", tapering_walk(30), plain, 1},
      {"right angle", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}, {3, 3, 0, 1}}), plain, 1},
      {"reversal", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 0, 0, 1}}), plain, 1},
      {"near reversal", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}, {0, 0.01, 0, 1}}), plain, 1},
      {"near reversal tapering", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.5}, {0, 0.05, 0.01, 0.8}}),
       plain, 1},
      {"cone", dot_lines({{0, 0, 0, 1}, {4, 0, 0, 2}}), plain, 1},
      {"steep cone", dot_lines({{0, 0, 0, 1}, {1.05, 0, 0, 2}, {1.05, 3, 0, 0.2}}), plain, 1},
      {"sphere inside the next", dot_lines({{0, 0, 0, 0.5}, {0.5, 0, 0, 2}, {4, 0, 0, 1}}), plain,
       2},
      {"sphere inside the last",
       dot_lines({{0, 0, 0, 1}, {3, 0, 0, 2}, {3.5, 0, 0, 0.5}, {6, 1, 0, 0.5}}), plain, 2},
      // The same sphere twice: the piece goes on through it.
      {"zero-length step", dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 0, 1}, {4, 1, 0, 1}}),
       plain, 1},
      {"zero-length step, negated radius",
       dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 0, -1}, {4, 1, 0, 1}}), plain, 1},
      {"zero-length step, other radius",
       dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 0, 0.5}, {4, 1, 0, 0.5}}), plain, 2},
      {"radius 0 in the middle", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0}, {6, 1, 0, 1}}), plain, 2},
      {"radius 0 at the ends", dot_lines({{0, 0, 0, 0}, {3, 0, 0, 1}, {6, 1, 0, 0}}), plain, 1},
      {"radius 0 only", dot_lines({{0, 0, 0, 0}, {3, 0, 0, 0}}), plain, 0},
      {"negative radii", dot_lines({{0, 0, 0, -1}, {3, 0, 0, 1}, {5, 2, 0, -0.5}, {7, 2, 1, 0.5}}),
       plain, 1},
      {"break without /m", dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {}, {2, 2, 0, 1}, {4, 2, 0, 1}}),
       plain, 1},
      {"break right after the first dot", dot_lines({{0, 0, 0, 1}, {}, {2, 2, 0, 1}}), plain, 1},
      {"/m chains", dot_file("examples/chains.zrb"), m, 4},
      {"/m one-dot chain", dot_lines({{0, 0, 0, 1}, {}, {3, 0, 0, 1}, {5, 1, 0, 1}}), m, 2},
      {"/so", dot_file("examples/spiral.zrb"), so, 60},
      {"/co cylinders", dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 1, 1}}), co, 3},
      {"/co cones", dot_file("examples/spiral.zrb"), co, 59},
      {"/co to a point", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0}, {6, 0, 0, 1}}), co, 2},
      {"/c1", dot_file("examples/spiral.zrb"), c1, 0},
      {"/c1 equal radii", dot_file("examples/helix.zrb"), c1, 1},
      {"/c ring", dot_file("examples/ring.zrb"), c, 1},
      {"/c two dots", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1}}), c, 1},
      {"/c two dots tapering", dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.5}}), c, 1},
      {"/c square", dot_lines({{0, 0, 0, 0.5}, {3, 0, 0, 0.5}, {3, 3, 0, 0.5}, {0, 3, 0, 0.5}}), c,
       1},
      {"/c twisted loop",
       dot_lines({{0, 0, 0, 0.4}, {2, 0, 0, 0.5}, {2, 2, 1, 0.4}, {0, 2, 2, 0.6}, {-1, 1, 3, 0.4}}),
       c, 1},
      {"/c back onto a degenerate first step",
       dot_lines({{0, 0, 0, 2}, {0.5, 0, 0, 0.5}, {3, 0, 0, 0.5}, {3, 3, 0, 0.5}}), c, 0},
      // The closing connector joins the last chain to the first.
      {"/c with /m", dot_file("examples/chains.zrb"), mc, 3},
      {"/c /so", dot_file("examples/ring.zrb"),
       with([](MeshRun& r) { r.close_chain = r.spheres_only = true; }), 36},
      {"/c /co", dot_lines({{0, 0, 0, 0.5}, {3, 0, 0, 0.5}, {3, 3, 0, 0.5}}),
       with([](MeshRun& r) { r.close_chain = r.connectors_only = true; }), 3},
  };
}

TEST(TubeMesher, EveryPieceIsClosedAndWoundOutward) {
  // Every case is run at every side count, including odd ones and 3, the fewest sides a tube can
  // have. The piece counts must therefore not depend on the number of sides.
  for (int sides : {24, 12, 7, 4, 3}) {
    for (const ShapeCase& c : shape_cases()) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(sides) + " sides");
      MeshRun run = c.run;
      run.sides = sides;
      const MeshRecord mesh = mesh_of(c.lines, run);
      // A count of 0 in the table means unchecked, so the one case that must draw nothing is
      // recognised by its name. Renaming that row without changing this line would lose the check
      // for an empty mesh.
      if (std::string(c.name) == "radius 0 only") {
        EXPECT_TRUE(mesh.triangles.empty());
        continue;
      }
      // The fault is returned as text, not as a bool, so a failed comparison prints what was
      // found.
      EXPECT_EQ(closedness_fault(mesh), "");
      if (c.pieces != 0) {
        EXPECT_EQ(piece_volumes(mesh).size(), c.pieces);
      }
    }
  }
}

TEST(TubeMesher, ManySidesStayClosed) {
  MeshRun run;
  // 256 is the largest count accepted; the next test shows 257 being refused. The same run is used
  // twice, first for an open chain and then for a closed one.
  run.sides = 256;
  EXPECT_EQ(closedness_fault(mesh_of(random_walk(5, 0.5, 3), run)), "");
  run.close_chain = true;
  EXPECT_EQ(closedness_fault(mesh_of(random_walk(5, 0.3, 23, 0.5), run)), "");
}

TEST(TubeMesher, SidesOutsideTheRangeAreRefused) {
  MeshCounter counter;
  // 2 and 257 lie just outside the accepted range of 3 to 256. The refusal comes from the
  // constructor, before any dot is given.
  for (int sides : {2, 257, 0, -24}) {
    TubeSettings s;
    s.sides = sides;
    EXPECT_THROW(TubeMesher(s, counter), std::invalid_argument) << sides;
  }
}

// The exact solid of two dots: the frustum between the circles where the cone
// touches the spheres, and the two sphere caps beyond them.
TEST(TubeMesher, TwoDotVolumeIsTheSolids) {
  const double r1 = 1, r2 = 2, l = 4;
  // The touching circles lie off the centres by radius times sin_lat along the axis. Here sin_lat
  // is (1 - 2) / 4 = -0.25, so they sit at x = -0.25 and x = 4 - 0.5 = 3.5, with radii of about
  // 0.968 and 1.936.
  const double sin_lat = (r1 - r2) / l, cos_lat = std::sqrt(1 - sin_lat * sin_lat);
  const double ring1 = r1 * cos_lat, ring2 = r2 * cos_lat;
  // From -0.25 to 3.5 is 3.75, which is 4 + (2 - 1) * -0.25.
  const double frustum_length = l + (r2 - r1) * sin_lat;
  const double frustum =
      std::numbers::pi * frustum_length * (ring1 * ring1 + ring1 * ring2 + ring2 * ring2) / 3;
  // Volume of a cap of height h cut from a sphere of radius r; h = 2r gives the whole ball. The
  // caps below have heights 0.75 and 2.5, reaching from the circles to the outer ends at x = -1
  // and x = 6.
  const auto cap = [](double r, double h) { return std::numbers::pi * h * h * (3 * r - h) / 3; };
  const double exact = frustum + cap(r1, r1 + r1 * sin_lat) + cap(r2, r2 - r2 * sin_lat);
  for (int sides : {24, 48}) {
    MeshRun run;
    run.sides = sides;
    const std::vector<double> v =
        piece_volumes(mesh_of(dot_lines({{0, 0, 0, r1}, {l, 0, 0, r2}}), run));
    // Must be an ASSERT, since v[0] is read next.
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0] / exact, 1.0, 0.01) << sides << " sides: " << v[0] << " against " << exact;
  }
  MeshRun run;
  const std::vector<double> ball = piece_volumes(mesh_of(dot_lines({{0, 0, 0, 2}}), run));
  EXPECT_NEAR(ball[0] / (4 * std::numbers::pi * 8 / 3), 1.0, 0.01);
}

struct CostCase {
  const char* file;
  int sides;
};

// At most 3N triangles a dot on the examples; about 2N on a smooth chain.
TEST(TubeMesher, TrianglesPerDot) {
  for (const CostCase& c :
       {CostCase{"examples/helix.zrb", 24}, CostCase{"examples/helix.zrb", 12},
        CostCase{"examples/spiral.zrb", 24}, CostCase{"examples/spiral.zrb", 12}}) {
    MeshRun run;
    run.sides = c.sides;
    const DotLines lines = dot_file(c.file);
    const MeshRecord mesh = mesh_of(lines, run);
    // The cast keeps the fraction. A whole-number division could round 72.9 down to 72 and let it
    // pass the limit of 3 * 24.
    const double per_dot = static_cast<double>(mesh.triangles.size()) / dot_count(lines);
    EXPECT_LE(per_dot, 3.0 * c.sides) << c.file << " at " << c.sides;
  }
  std::vector<std::vector<double>> rows;
  // Height changes by at most 0.01 over a step of 0.3, so the direction hardly turns and the
  // cheaper bound of a smooth chain applies.
  for (int i = 0; i < 200; ++i) rows.push_back({0.3 * i, 0.2 * std::sin(0.05 * i), 0, 1});
  MeshRun run;
  const MeshRecord mesh = mesh_of(dot_lines(rows), run);
  // 2 * 24 * 200 = 9600 triangles for the dots, plus a fixed 576 for what does not grow with the
  // chain, such as its rounded ends. The 24 is the default side count, as run.sides is not set
  // here.
  EXPECT_LE(mesh.triangles.size(), 2u * 24 * 200 + 2 * 24 * 12);
}

TEST(TubeMesher, VerticesCarryTheirDotsPaint) {
  MeshRun run;
  run.sides = 12;
  const DotLines lines =
      dot_lines({{0, 0, 0, 1}, {3, 0, 0, 1.5}, {3, 3, 0, 1}, {3, 3, 3, 0}, {5, 3, 3, 1}});
  const MeshRecord mesh = mesh_of(lines, run);
  // Vertices stand a little outside the true sphere, because flat sides between points on a circle
  // would cut inside it. For 12 sides the factor is about 1.034, and the middle of a side then
  // lies at 1.034 * 0.966, about 0.999 of the radius.
  const double scale = 2 - std::cos(std::numbers::pi / 12);
  for (const auto& v : mesh.vertices) {
    // Paint is used as an index into the lines, so it is checked before the lookup. The chain has
    // no breaks, so every entry holds a dot.
    ASSERT_LT(v.paint, lines.size());
    const DotPoint& d = lines[v.paint]->dot;
    const double from_centre = length(v.position - Vector3{d.x, d.y, d.z});
    // The dot of radius 0 is covered too: its vertices must lie on its centre.
    EXPECT_NEAR(from_centre, scale * d.radius, 1e-9) << "paint " << v.paint;
  }
}

// A branch that leaves a sphere drawn before starts with a flat end inside that
// sphere, and draws none of it again; its piece is closed all the same.
TEST(TubeMesher, ABranchFromASphereDrawnBeforeStartsInsideIt) {
  const DotLines dots = dot_lines({{0, 0, 0, 1}, {3, 0, 0, 0.6}, {-1, 3, 0, 0.5}, {-3, 4, 0, 0}});
  TubeSettings settings;
  settings.may_close = false;
  // Calls must go sphere, connector, sphere along the chain. Both the lone piece and the branching
  // meshes start with exactly these calls, so their first vertices correspond.
  const auto first_piece = [&](TubeMesher& mesher) {
    mesher.sphere(*dots[0]);
    mesher.connector(*dots[0], *dots[1], false);
    mesher.sphere(*dots[1]);
  };
  // Holds the first piece alone; its vertex count marks where the branch's vertices begin in the
  // resumed mesh.
  MeshRecord first;
  TubeMesher alone(settings, first);
  first_piece(alone);
  alone.finish();
  const auto branch = [&](bool resume) {
    MeshRecord mesh;
    TubeMesher mesher(settings, mesh);
    first_piece(mesher);
    // The only difference between the two meshes: resume goes on from dot 0 without drawing it,
    // while sphere draws it a second time, which is why the whole mesh must have more triangles.
    resume ? mesher.resume(*dots[0]) : mesher.sphere(*dots[0]);
    mesher.connector(*dots[0], *dots[2], false);
    mesher.sphere(*dots[2]);
    mesher.connector(*dots[2], *dots[3], false);
    mesher.sphere(*dots[3]);
    mesher.finish();
    return mesh;
  };
  const MeshRecord whole = branch(false), resumed = branch(true);
  EXPECT_EQ(closedness_fault(resumed), "");
  ASSERT_EQ(piece_volumes(resumed).size(), 2u);
  EXPECT_LT(resumed.triangles.size(), whole.triangles.size());
  // The branch's vertices of the first dot: one ring on its sphere and the centre
  // of the flat end, none elsewhere on it.
  const double scale = 2 - std::cos(std::numbers::pi / 24);
  size_t on_sphere = 0, inside = 0;
  for (size_t i = first.vertices.size(); i < resumed.vertices.size(); ++i) {
    const auto& v = resumed.vertices[i];
    if (v.paint != 0) continue;
    // Dot 0 is at the origin with radius 1, so the length of the position is the distance from its
    // centre and scale needs no radius.
    const double from_centre = length(v.position);
    if (std::fabs(from_centre - scale) < 1e-9) ++on_sphere;
    if (from_centre < 1) ++inside;
  }
  EXPECT_EQ(on_sphere, 24u);
  EXPECT_EQ(inside, 1u);
}

TEST(TubeMesher, TheSameCallsGiveTheSameMesh) {
  MeshRun run;
  run.close_chain = true;
  const DotLines lines = random_walk(30, 0.6, 5);
  const MeshRecord a = mesh_of(lines, run), b = mesh_of(lines, run);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  ASSERT_EQ(a.triangles, b.triangles);
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    // Exact equality is intended: repeated runs must agree to the last bit, not just within a
    // tolerance. The sizes are asserted first so that the indexing stays in range.
    EXPECT_EQ(a.vertices[i].position.x, b.vertices[i].position.x);
    EXPECT_EQ(a.vertices[i].normal.z, b.vertices[i].normal.z);
  }
}

// Nothing is allocated once the mesher is made, however long the chain.
TEST(TubeMesher, MemoryDoesNotGrowWithTheChain) {
  const DotLines lines = random_walk(20000, 0.5, 9);
  // Keeps a count instead of the mesh. A recorder's growing vectors would allocate and hide what
  // the mesher itself does.
  MeshCounter counter;
  MeshRun run;
  run.close_chain = true;
  TubeSettings settings;
  TubeMesher mesher(settings, counter);
  // Read after the chain and the mesher are built, so their own allocations are left out and only
  // feeding is measured.
  const uint64_t before = testing::allocation_count();
  feed(mesher, lines, run);
  EXPECT_EQ(testing::allocation_count(), before);
  // Shows that the chain was really meshed: more than 480000 triangles, at least one per side for
  // each dot. Without this, a mesher that did nothing would pass.
  EXPECT_GT(counter.triangles, 20000u * 24);
}

}  // namespace
}  // namespace zerb
