// Tests of the tube mesher: every piece closed and wound outward over chains of every
// kind, the pieces each case is made of, volume, cost a dot, paint, memory and
// sameness of repeated runs.
#include "mesh/tube_mesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <sstream>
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

// A tree's thin end, as published morphologies have it: a walk whose radius halves
// at every sample, down to far below what a float holds at its place.
DotLines halving_walk(double x, double radius) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 40; ++i, radius *= 0.5) {
    rows.push_back({x + 0.9 * i, 0.4 * std::sin(1.7 * i), 0.3 * std::cos(0.9 * i), radius});
  }
  return dot_lines(rows);
}

struct StoredCase {
  const char* name;
  DotLines lines;
  MeshRun run;
  std::vector<DotLines> branches;  // from the first dot, drawn before
  int sides = 0;                   // where set, only at this many (the numbers fit no other)
  // Whether no edge runs twice once the stored vertices are joined by place: chains
  // that turn back over their own tubes hold without area and wound outward only.
  bool by_place = true;
};

std::vector<StoredCase> stored_cases() {
  const MeshRun plain;
  const MeshRun co = with([](MeshRun& r) { r.connectors_only = true; });
  const MeshRun two_decimals = with([](MeshRun& r) { r.stored_decimals = 2; });
  const MeshRun closed = with([](MeshRun& r) { r.close_chain = true; });
  const DotLines soma = dot_lines({{0, 0, 0, 2}, {-3, 0, 0, 0.5}});
  const DotLines big_soma = dot_lines({{0, 0, 0, 5}, {-8, 0, 0, 0.5}});
  return {
      // Rings too small for the numbers they are stored in.
      {"radius at a float's resolution",
       dot_lines({{10, 0, 0, 1}, {12, 0, 0, 1e-6}, {14, 0, 0, 1}}), plain, {}},
      {"radius halving far from the origin", halving_walk(20, 0.85), plain, {}},
      {"radius halving /co", halving_walk(20, 0.85), co, {}},
      {"radius halving at 2 decimals", halving_walk(2, 4), two_decimals, {}},
      // A cone nearly as steep as its spheres allow: the scaled rings cross.
      {"nearly tangent /co", dot_lines({{0, 0, 0, 2}, {1.93, 0, 0, 0.0772}}), co, {}},
      {"nearly tangent", dot_lines({{0, 0, 0, 2}, {1.93, 0, 0, 0.0772}}), plain, {}},
      {"nearly tangent widening", dot_lines({{1.93, 0, 0, 0.0772}, {0, 0, 0, 2}}), plain, {}},
      {"nearly tangent branch", soma, plain, {dot_lines({{1.93, 0, 0, 0.0772}})}},
      {"stub on a soma", big_soma, plain, {dot_lines({{4.505, 0, 0, 0.5}})}},
      {"stub on a soma further out", big_soma, plain, {dot_lines({{4.51, 0, 0, 0.5}})}},
      // Back from a sphere far larger than either neighbour, to the first place with a
      // larger radius: the return tube would fold over the incoming one.
      {"sharp reversal to a larger radius",
       dot_lines({{0.0094261253312428323, -0.049591616002399856, -0.056616847619907082, 0},
                  {-0.032973700415276426, -0.097819535845430711, -0.039274972483792428,
                   0.066511146373611829},
                  {0.0094261253312428323, -0.049591616002399856, -0.056616847619907082,
                   2e-06}}),
       plain, {}},
      // Loops whose last zone comes to where their first ring is stored (turning back
      // along their first connector), and a zone's ring that the stored numbers put
      // on the line of its fellow's edge on the ring before (a side along an axis,
      // coarse numbers about it): faces of no area there.
      {.name = "loop back onto its first ring",
       .lines = dot_lines({{71.4524943019324, 59.32229699073891, 83.93476442653589, 0.0016083},
                           {72.20651383563047, 61.193741555916795, 84.18097070866433, 0.0016083},
                           {72.20651383563047, 61.193741555916795, 84.18097070866433, 3.07e-09}}),
       .run = closed, .branches = {}, .sides = 3, .by_place = false},
      {.name = "loop back onto its first ring at 5 decimals",
       .lines = dot_lines({{8.073937445749403, -1.0228395893478228, -3.463998761275004, 8.8081e-05},
                           {8.075317528491636, -1.0272933693945827, -3.4596603938642128,
                            8.8081e-05},
                           {8.273692688741166, -0.507977940904493, -3.0313776192245143, 6.65e-08}}),
       .run = with([](MeshRun& r) { r.close_chain = true, r.stored_decimals = 5; }),
       .branches = {}, .sides = 5},
      {.name = "loop from a point back onto its first ring",
       .lines = dot_lines({{0.654958082872109, -0.3913987659894173, -0.7223805556960008,
                            9.4752e-07},
                           {0.6733380290502388, -0.29777405315859096, -0.6766012156087148, 0},
                           {0.6732679025789958, -0.29785245452778386, -0.6766389105536084,
                            4.0815e-05}}),
       .run = closed, .branches = {}, .sides = 12, .by_place = false},
      {.name = "zone ring on its neighbour's edge",
       .lines = dot_lines({{0.15659795720215344, -0.023174283329406273, 0.1934249523616713,
                            6.7647e-06},
                           {0.3338354861548176, 0.09820015436495791, 0.12116021816855965, 0.043694},
                           {0.3338386236780907, 0.09820782184688588, 0.1211888001724487, 0}}),
       .run = closed, .branches = {}, .sides = 256, .by_place = false},
      {.name = "zone ring on its neighbour's edge at 4 decimals",
       .lines = dot_lines({{4.1244768852290905, 13.040309245144018, 10.425228695261051, 0.00019648},
                           {4.051987174668947, 12.864948572987853, 10.610705042119527, 0.026216},
                           {5.066554601625832, 14.970022584553341, 10.351649981304606, 0.01134}}),
       .run = with([](MeshRun& r) { r.stored_decimals = 4; }),
       .branches = {}, .sides = 256, .by_place = false},
      {.name = "zone ring on its neighbour's edge at 6 decimals",
       .lines = dot_lines({{11.195428448223213, -142.56643225971237, -143.6101784737676,
                            0.00059548},
                           {8.885108743411365, -143.72756179395031, -141.98023393471675, 0.010774},
                           {8.879958340891825, -143.73354341439187, -141.98766127805376,
                            1.2927e-06}}),
       .run = with([](MeshRun& r) { r.close_chain = true, r.stored_decimals = 6; }),
       .branches = {}, .sides = 256, .by_place = false},
      // Back along cones nearly as steep as their spheres allow, to a smaller radius:
      // the rings, moved nearer the equator, put the return ring beyond the other's.
      {.name = "sharp reversal on nearly tangent cones",
       .lines = dot_lines({{-1.4055672279185036, -2.4583873567719263, 2.128250380088429,
                            0.00012173895538255225},
                           {-1.3191328295614173, -2.749604400672218, 2.2371603338855555,
                            0.3222687575365429},
                           {-1.4055672279185036, -2.4583873567719263, 2.128250380088429,
                            2.135921629575636e-05}}),
       .run = plain, .branches = {}, .sides = 12},
      // Loops that turn sharply back on their last sphere, larger than the others, by
      // the closing connector; and one whose closing cone comes back over its first,
      // its cap on the first sphere holding the first one's.
      {.name = "loop folding on a much larger last sphere",
       .lines = dot_lines({{0.0, 0.0, -0.0, 0.05296474870879665},
                           {-4.442958751116579e-08, 9.203928932070717e-09,
                            -1.2924770230839207e-07, 0.05296474870879665},
                           {-0.4808623422937445, 1.7452584391195087, -0.6363549511761395,
                            1.9715873320421988}}),
       .run = closed, .branches = {}, .sides = 7},
      {.name = "loop folding on a larger last sphere",
       .lines = dot_lines({{-0.01546229641970426, -0.2121646379839955, -0.1364516898637979,
                            0.2004659987130157},
                           {-0.015463387071376468, -0.21214793368949347, -0.1364662415114363,
                            0.2004659987130157},
                           {0.42737213830831094, -0.398950075657618, -0.59445255838298,
                            0.8574928318600045}}),
       .run = closed, .branches = {}, .sides = 8},
      {.name = "loop back over its first cone",
       .lines = dot_lines({{0.0, -0.0, 0.0, 0.022231995664079053},
                           {-0.01427089849841642, 0.0017534817724902346, 0.012351675529510041,
                            0.0032773797344850283},
                           {-0.0142719335588514, 0.0017626575955576472, 0.012385593275531844,
                            0.0032773797344850283}}),
       .run = closed, .branches = {}, .sides = 7},
      // Zone rings that slide along themselves, a half and a whole step round from the
      // ring before (a side along a coarse float's line): stored halfway along their
      // fellow's edge, or where their fellow's neighbour is.
      {.name = "zone ring slid half a step",
       .lines = dot_lines({{435.58580595634885, -762.0900771942552, 544.4906653384523,
                            0.013762534460182843},
                           {435.50013872585674, -762.137760263749, 544.5676702317359,
                            0.12066955074299245},
                           {435.58580547824835, -762.0900763568434, 544.4906657078442,
                            4.465504464876016e-09}}),
       .run = plain, .branches = {}, .sides = 256, .by_place = false},
      {.name = "zone ring turned a whole step",
       .lines = dot_lines({{-0.0017079595217746133, 0.0012591020479033666, 0.004055105230293166,
                            0.006722067557518229},
                           {-0.0049083905863387435, 0.007480320455878901, 0.004335621281529139,
                            8.947418073799929e-07},
                           {-0.004865077686353875, 0.00749556573981598, 0.0043395794381681455,
                            8.947418073799929e-07}}),
       .run = closed, .branches = {}, .sides = 256, .by_place = false},
      // Short connectors of small spheres beside each other, turning sharply: the zone
      // ring that the next connector's band starts from comes back within an edge of
      // the ring before, whose stored places the new vertices meet (a bound that
      // skipped their looks too eagerly would leave faces of no area here).
      {.name = "connector band back at its open ring",
       .lines = dot_lines({{126.57653935196151, -43.524435313392857, 108.74100772192767,
                            0.00059541708168675826},
                           {126.57861189729641, -43.522861593350953, 108.74001776965191,
                            0.00059541708168675826},
                           {126.56499694755622, -43.542399525454506, 108.73915170302058,
                            0.00059541708168675826},
                           {126.56501385448823, -43.542463116789229, 108.73911260270128,
                            0.00059541708168675826},
                           {126.56587519496939, -43.567296238939022, 108.72894012467397,
                            0.00059541708168675826},
                           {126.84417608273341, -43.850364673124069, 108.85806773862168,
                            0.40954771371454929},
                           {126.5327087431158, -43.905413211003633, 108.87054426441114,
                            0.40954771371454929}}),
       .run = with([](MeshRun& r) { r.multiple_composites = true; }),
       .branches = {}, .sides = 12},
      // Connectors apart that meet at a dot.
      {"/co straight", dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {4, 0, 0, 1}}), co, {}},
      {"/co back", dot_lines({{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0, 0, 1}}), co, {}},
  };
}

// Every piece closed and wound outward in the numbers the format stores, and no
// triangle there without area; joined by place, no edge of four triangles.
TEST(TubeMesher, EveryPieceHoldsInTheFormatsNumbers) {
  for (int sides : {24, 31, 12, 8, 7, 5, 3, 256}) {
    for (const StoredCase& c : stored_cases()) {
      if (c.sides != 0 && c.sides != sides) continue;
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(sides) + " sides");
      MeshRun run = c.run;
      run.sides = sides;
      const MeshRecord mesh =
          c.branches.empty() ? mesh_of(c.lines, run) : tree_mesh_of(c.lines, c.branches, run);
      EXPECT_EQ(closedness_fault(mesh), "");
      EXPECT_EQ(stored_fault(mesh, run.stored_decimals, c.by_place), "");
      // What is too small draws nothing: not even vertices of its own.
      std::vector<bool> named(mesh.vertices.size());
      for (const auto& t : mesh.triangles) {
        for (uint64_t v : t) named[v] = true;
      }
      EXPECT_EQ(std::count(named.begin(), named.end(), false), 0);
    }
  }
}

// Chains of what the numbers hold worst, drawn at random the same on every run:
// radii from 1e-9 to 2 far from the origin, steps from 1e-7, spheres all but inside
// the one before, dots repeated, reversals, radii of 0 and breaks, at sides of 3 to
// 256, in floats and in 1 to 6 decimals. ZERB_NASTY_CHAINS and ZERB_NASTY_SEED, where
// set, search further: that many chains, from another seed.
TEST(TubeMesher, RandomNastyChainsHoldInTheFormatsNumbers) {
  const char* count_text = std::getenv("ZERB_NASTY_CHAINS");
  const char* seed_text = std::getenv("ZERB_NASTY_SEED");
  const int chains = count_text != nullptr ? std::atoi(count_text) : 600;
  uint64_t state = 0x2545f4914f6cdd1du;
  if (seed_text != nullptr) state ^= std::strtoull(seed_text, nullptr, 10) * 0x9e3779b97f4a7c15u;
  const auto next = [&] {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<double>((state * 0x2545f4914f6cdd1du) >> 11) * 0x1p-53;
  };
  const auto log_uniform = [&](double low, double high) {
    return std::exp(std::log(low) + (std::log(high) - std::log(low)) * next());
  };
  const int sides_of[] = {3, 4, 5, 6, 7, 8, 12, 16, 24, 31, 48, 256};
  for (int round = 0; round < chains; ++round) {
    MeshRun run;
    run.sides = sides_of[next() < 0.05 ? 11 : static_cast<int>(next() * 10.9999)];
    const double kind = next();
    run.connectors_only = kind < 0.2;
    run.close_chain = kind >= 0.2 && kind < 0.35;
    run.cylinders_only = kind >= 0.35 && kind < 0.45;
    run.multiple_composites = kind >= 0.45 && kind < 0.55;
    if (next() < 0.2) run.stored_decimals = 1 + static_cast<int>(next() * 5.999);
    const double far = next() < 0.3 ? 0 : log_uniform(0.1, 3000);
    std::vector<std::vector<double>> rows;
    double x = far * (next() - 0.5), y = far * (next() - 0.5), z = far * (next() - 0.5);
    double r = log_uniform(1e-9, 2);
    const int dots = 2 + static_cast<int>(next() * 10);
    for (int i = 0; i < dots; ++i) {
      rows.push_back({x, y, z, next() < 0.08 ? 0.0 : r});
      const double what = next();
      const double cz = 2 * next() - 1, a = 2 * std::numbers::pi * next();
      const double across = std::sqrt(1 - cz * cz);
      const Vector3 u{across * std::cos(a), across * std::sin(a), cz};
      double step = log_uniform(1e-7, 3);
      const double r_next = what < 0.5 ? log_uniform(1e-9, 2) : r;
      if (what < 0.3) {
        // All but inside the larger sphere, or just out of it.
        step = std::fabs(r - r_next) * (1 + log_uniform(1e-10, 0.2));
      } else if (what < 0.35) {
        step = 0;  // the dot again, maybe with another radius
      } else if (what < 0.42 && rows.size() > 1 && !rows[rows.size() - 2].empty()) {
        const auto& back = rows[rows.size() - 2];  // back where it came from
        x = back[0], y = back[1], z = back[2];
        step = 0;
      }
      if (what > 0.97) rows.push_back({});
      x += step * u.x;
      y += step * u.y;
      z += step * u.z;
      r = r_next;
    }
    const DotLines lines = dot_lines(rows);
    const MeshRecord mesh = mesh_of(lines, run);
    if (mesh.triangles.empty()) continue;
    std::ostringstream what;
    what.precision(17);
    what << "round " << round << " at " << run.sides << " sides, decimals " << run.stored_decimals
         << (run.connectors_only ? " /co" : "") << (run.close_chain ? " /c" : "")
         << (run.cylinders_only ? " /c1" : "") << (run.multiple_composites ? " /m" : "") << ":";
    for (const auto& row : rows) {
      what << (row.empty() ? " |" : "");
      if (!row.empty()) {
        what << " " << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << ",";
      }
    }
    EXPECT_EQ(stored_fault(mesh, run.stored_decimals, false), "") << what.str();
  }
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
