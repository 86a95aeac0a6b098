// --solid and --vdb, run as the program: each shape's mesh is one closed, outward
// shell per object with the Euler characteristic of its genus, its volume that of
// the exact union of the spheres and hulls (sampled), every vertex within a voxel of
// that union's surface; the readers people use find it sound, and the .vdb reads back
// as a level set. Skipped where OpenVDB was not built in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/worker_thread.h"
#include "mesh_util.h"
#include "process_util.h"
#include "solid/level_set.h"
#include "solid/solid_pieces.h"
#include "solid/solid_sink.h"

namespace zerb {
namespace {

using testing::find_program;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

#define SKIP_WITHOUT_OPENVDB()                                                         \
  if (!solid_built_in()) GTEST_SKIP() << "zerb was built without OpenVDB (apt-get install " \
                                         "libopenvdb-dev libboost-iostreams-dev)"

// A run of the program whose standard error is kept in err.txt; `tile` voxels a side
// for the cubes the solid is worked in, where not 0 (the program's own).
testing::ProcessResult run_with_errors(const std::vector<std::string>& args, const TempDir& dir,
                                       int tile = 0) {
  std::vector<std::string> sh = {
      "-c", "ZERB_SOLID_TILE_VOXELS=" + (tile ? std::to_string(tile) : "") +
                " exec \"$0\" \"$@\" 2>err.txt",
      ZERB_BINARY};
  sh.insert(sh.end(), args.begin(), args.end());
  return run_process("/bin/sh", sh, dir.path());
}

// A binary PLY as the program writes it, without colours.
MeshRecord read_ply(const std::string& bytes) {
  MeshRecord mesh;
  const size_t body = bytes.find("end_header\n") + 11;
  const auto count = [&](const char* element) {
    return std::strtoull(bytes.c_str() + bytes.find(element) + std::strlen(element), nullptr, 10);
  };
  const uint64_t vertices = count("element vertex "), faces = count("element face ");
  const char* at = bytes.data() + body;
  for (uint64_t v = 0; v < vertices; ++v, at += 24) {
    float f[6];
    std::memcpy(f, at, sizeof f);
    mesh.vertex({f[0], f[1], f[2]}, {f[3], f[4], f[5]}, 0);
  }
  for (uint64_t t = 0; t < faces; ++t, at += 13) {
    uint32_t i[3];
    std::memcpy(i, at + 1, sizeof i);
    mesh.triangle(i[0], i[1], i[2]);
  }
  return mesh;
}

// V - E + F of each connected set of triangles, in no order.
std::vector<int64_t> euler_characteristics(const MeshRecord& mesh) {
  std::vector<size_t> parent(mesh.vertices.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](size_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (const auto& t : mesh.triangles) {
    parent[root(t[1])] = root(t[0]);
    parent[root(t[2])] = root(t[0]);
  }
  std::map<size_t, int64_t> chi;
  std::vector<bool> used(mesh.vertices.size());
  for (const auto& t : mesh.triangles) {
    for (uint64_t v : t) used[v] = true;
  }
  std::map<size_t, int64_t> faces;
  for (const auto& t : mesh.triangles) ++faces[root(t[0])];
  for (size_t v = 0; v < used.size(); ++v) {
    if (used[v]) ++chi[root(v)];
  }
  std::vector<int64_t> out;
  for (auto& [shell, c] : chi) out.push_back(c + faces[shell] - faces[shell] * 3 / 2);
  return out;
}

// The exact solid, independently of the program's own distances: a sphere, or the
// hull of two spheres as the union of the spheres between them, whose distance is
// the least over t of |p - c(t)| - r(t), convex in t.
struct Hull {
  Vector3 a, b;
  double ra, rb;
  double distance(const Vector3& p) const {
    const auto f = [&](double t) { return length(p - (a + t * (b - a))) - (ra + t * (rb - ra)); };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      (f(m1) < f(m2) ? hi : lo) = f(m1) < f(m2) ? m2 : m1;
    }
    return std::min({f(0), f(1), f((lo + hi) / 2)});
  }
  bool near(const Vector3& p, double margin) const {
    const double r = std::max(ra, rb) + margin;
    return p.x > std::min(a.x, b.x) - r && p.x < std::max(a.x, b.x) + r &&
           p.y > std::min(a.y, b.y) - r && p.y < std::max(a.y, b.y) + r &&
           p.z > std::min(a.z, b.z) - r && p.z < std::max(a.z, b.z) + r;
  }
};

struct Union {
  std::vector<Hull> hulls;
  // The least distance of the hulls within `margin`, or `margin` where none is.
  double distance(const Vector3& p, double margin) const {
    double d = margin;
    for (const Hull& h : hulls) {
      if (h.near(p, margin)) d = std::min(d, h.distance(p));
    }
    return d;
  }
  // Sampled at `n` points of its box, drawn the same way on every machine.
  double sampled_volume(int n) const {
    Vector3 low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high = -low;
    for (const Hull& h : hulls) {
      for (const auto& [c, r] : {std::pair{h.a, h.ra}, std::pair{h.b, h.rb}}) {
        low = {std::min(low.x, c.x - r), std::min(low.y, c.y - r), std::min(low.z, c.z - r)};
        high = {std::max(high.x, c.x + r), std::max(high.y, c.y + r), std::max(high.z, c.z + r)};
      }
    }
    std::mt19937_64 random(33);
    const auto unit = [&] { return double(random() >> 11) / double(1ull << 53); };
    int inside = 0;
    for (int i = 0; i < n; ++i) {
      const Vector3 p{low.x + unit() * (high.x - low.x), low.y + unit() * (high.y - low.y),
                      low.z + unit() * (high.z - low.z)};
      inside += distance(p, 0) < 0;
    }
    const Vector3 size = high - low;
    return size.x * size.y * size.z * inside / n;
  }
};

// The dots of a dot file's rows (x y z r; an empty row is a blank line), and the
// union the program draws of them: each dot's sphere and each step's hull, a blank
// line under /m ending a chain, /c closing it.
struct Shape {
  const char* name;
  std::vector<std::vector<double>> rows;
  std::vector<std::string> options;
  int shells;
  int64_t euler;  // of each shell
  // The volume within 1.5 % of the union's: at adaptivity 0, not where large flat
  // triangles cut across curved parts (10 % less in the adaptive chain below).
  bool volume_kept = true;
};

std::string dot_text(const Shape& shape) {
  std::ostringstream text;
  for (const auto& row : shape.rows) {
    for (double v : row) text << v << ' ';
    text << '\n';
  }
  return text.str();
}

Union union_of(const Shape& shape) {
  Union u;
  const bool apart = std::find(shape.options.begin(), shape.options.end(), "/m") != shape.options.end();
  const bool closed = std::find(shape.options.begin(), shape.options.end(), "/c") != shape.options.end();
  const std::vector<double>* prev = nullptr;
  for (const auto& row : shape.rows) {
    if (row.empty()) {
      if (apart) prev = nullptr;
      continue;
    }
    const Vector3 c{row[0], row[1], row[2]};
    u.hulls.push_back({c, c, row[3], row[3]});
    if (prev != nullptr) u.hulls.push_back({{(*prev)[0], (*prev)[1], (*prev)[2]}, c, (*prev)[3], row[3]});
    prev = &row;
  }
  if (closed) {
    const auto& f = shape.rows.front();
    u.hulls.push_back({{(*prev)[0], (*prev)[1], (*prev)[2]}, {f[0], f[1], f[2]}, (*prev)[3], f[3]});
  }
  return u;
}

const Shape kShapes[] = {
    {.name = "straight chain",
     .rows = {{0, 0, 0, 1}, {2, 0, 0, 1}, {4, 0, 0, 1}, {6, 0, 0, 1}},
     .options = {},
     .shells = 1,
     .euler = 2},
    {.name = "bent chain of cones",
     .rows = {{0, 0, 0, 1}, {3, 0, 0, 1.4}, {5, 2, 0, 0.6}, {5, 4, 1.5, 0.9}, {3, 5, 1, 0.5}},
     .options = {},
     .shells = 1,
     .euler = 2},
    {.name = "bent chain of cones, adaptive",
     .rows = {{0, 0, 0, 1}, {3, 0, 0, 1.4}, {5, 2, 0, 0.6}, {5, 4, 1.5, 0.9}, {3, 5, 1, 0.5}},
     .options = {"--adaptivity", "0.5"},
     .shells = 1,
     .euler = 2,
     .volume_kept = false},
    {.name = "loop under /c",
     .rows = {{0, 0, 0, 0.6}, {3, 0, 0, 0.8}, {4, 3, 0, 0.6}, {1, 4, 0.5, 0.7}},
     .options = {"/c"},
     .shells = 1,
     .euler = 0},
    // Six spheres about the origin enclose a pocket a few voxels wide there, on the
    // corner of eight tiles: filled, it leaves one shell.
    {.name = "pocket where spheres meet",
     .rows = {{1.1, 0, 0, 1}, {}, {-1.1, 0, 0, 1}, {}, {0, 1.1, 0, 1}, {}, {0, -1.1, 0, 1}, {},
              {0, 0, 1.1, 1}, {}, {0, 0, -1.1, 1}},
     .options = {"/m"},
     .shells = 1,
     .euler = 2},
    {.name = "chains apart under /m",
     .rows = {{0, 0, 0, 1}, {3, 0, 0, 0.7}, {}, {0, 5, 0, 0.8}, {2, 6, 1, 0.8}},
     .options = {"/m"},
     .shells = 2,
     .euler = 2},
};

constexpr double kVoxel = 0.1;

// What is wrong with `mesh` as `shells` closed shells of characteristic `euler`.
void expect_shells(const MeshRecord& mesh, int shells, int64_t euler, const std::string& what) {
  EXPECT_EQ(closedness_fault(mesh), "") << what;
  const std::vector<int64_t> chi = euler_characteristics(mesh);
  EXPECT_EQ(chi.size(), size_t(shells)) << what;
  for (int64_t c : chi) EXPECT_EQ(c, euler) << what;
}

TEST(Solid, EachShapeIsClosedShellsOfItsGenusWithTheUnionsVolumeAndSurface) {
  SKIP_WITHOUT_OPENVDB();
  // In the program's own tiles (one holds each shape), and in tiles of 32 voxels a
  // side, whose seams each shape crosses several times and whose middles adapt.
  for (const auto& [tile, shape] : [] {
         std::vector<std::pair<int, Shape>> runs;
         for (const int tile : {0, 32}) {
           for (const Shape& shape : kShapes) runs.emplace_back(tile, shape);
         }
         return runs;
       }()) {
    SCOPED_TRACE("tiles of " + std::to_string(tile));
    TempDir dir;
    write_file(dir.file("dots.zrb"), dot_text(shape));
    std::vector<std::string> args = {"/qt", "-i", "dots.zrb", "-o", "m.ply", "--ply", "--solid",
                                     "--voxel", std::to_string(kVoxel)};
    args.insert(args.end(), shape.options.begin(), shape.options.end());
    ASSERT_EQ(run_with_errors(args, dir, tile).exit_code, 0) << shape.name << read_file(dir.file("err.txt"));
    const MeshRecord mesh = read_ply(read_file(dir.file("m.ply")));
    ASSERT_FALSE(mesh.triangles.empty()) << shape.name;
    expect_shells(mesh, shape.shells, shape.euler, shape.name);
    const Union exact = union_of(shape);
    const std::vector<double> volumes = piece_volumes(mesh);
    const double volume = std::accumulate(volumes.begin(), volumes.end(), 0.0);
    const double sampled = exact.sampled_volume(400000);
    if (shape.volume_kept) {
      EXPECT_NEAR(volume, sampled, sampled * 0.015) << shape.name;
    } else {
      EXPECT_LT(volume, sampled) << shape.name;
    }
    double worst = 0;
    for (const auto& v : mesh.vertices) worst = std::max(worst, std::abs(exact.distance(v.position, 2 * kVoxel)));
    EXPECT_LE(worst, kVoxel) << shape.name;
  }
}

// Trees: one closed shell each, and standard error says the voxel and the
// triangles. A small fork, at the default voxel, is of genus 0; the example neuron's
// branches 77-79 and 82-84 touch though apart in the tree, so its shell has handles
// (at twice the default voxel, a quarter of the memory: 210 MB, where copies of the
// tests run side by side).
TEST(Solid, TreesAreOneClosedShell) {
  SKIP_WITHOUT_OPENVDB();
  TempDir dir;
  write_file(dir.file("fork.swc"),
             "1 1 0 0 0 2 -1\n2 3 4 0 0 1 1\n3 3 8 3 0 0.6 2\n4 3 8 -3 1 0.5 2\n"
             "5 3 11 4 0 0.4 3\n");
  const struct {
    std::string file;
    std::vector<std::string> voxel;
    bool genus_zero;
    int tile = 0;  // the program's own
  } trees[] = {{dir.file("fork.swc"), {}, true},
               {dir.file("fork.swc"), {}, true, 16},
               {ZERB_SOURCE_DIR "/examples/neuron.swc", {"--voxel", "0.125"}, false},
               {ZERB_SOURCE_DIR "/examples/neuron.swc", {"--voxel", "0.125"}, false, 40}};
  for (const auto& tree : trees) {
    std::vector<std::string> args = {"/qt", "-i", tree.file, "-o", "t.ply", "--ply", "--solid"};
    args.insert(args.end(), tree.voxel.begin(), tree.voxel.end());
    const auto r = run_with_errors(args, dir, tree.tile);
    const std::string errors = read_file(dir.file("err.txt"));
    ASSERT_EQ(r.exit_code, 0) << errors;
    const MeshRecord mesh = read_ply(read_file(dir.file("t.ply")));
    EXPECT_EQ(closedness_fault(mesh), "") << tree.file;
    const std::vector<int64_t> chi = euler_characteristics(mesh);
    ASSERT_EQ(chi.size(), 1u) << tree.file;
    if (tree.genus_zero) {
      EXPECT_EQ(chi[0], 2) << tree.file;
    }
    EXPECT_NE(errors.find("zerb: solid: voxel size "), std::string::npos) << errors;
    const std::string count = std::to_string(mesh.triangles.size()) + " triangles\n";
    EXPECT_NE(errors.find(", " + count), std::string::npos) << errors;
  }
}

// The readers people check meshes with: admesh finds the neuron's STL one closed
// part, the glTF Validator finds nothing in the GLB (coloured, as it holds colours).
TEST(Solid, AdmeshAndTheGltfValidatorFindTheSolidSound) {
  SKIP_WITHOUT_OPENVDB();
  TempDir dir;
  const Shape& shape = kShapes[1];
  write_file(dir.file("dots.zrb"), dot_text(shape));
  // The neuron's vertices come in the level set's order, far apart for the window
  // of recent corners the STL writer keeps.
  ASSERT_EQ(run_with_errors({"/qt", "-i", ZERB_SOURCE_DIR "/examples/neuron.swc", "-o", "m.stl",
                             "--stl", "--solid", "--voxel", "0.2"},
                            dir).exit_code,
            0)
      << read_file(dir.file("err.txt"));
  // The GLB in small tiles: its accessors' bounds and indices span the stitched tiles.
  ASSERT_EQ(run_with_errors({"/qt", "-i", "dots.zrb", "-o", "m.glb", "--glb", "--solid", "--color",
                             "chain", "--adaptivity", "0.3"},
                            dir, 32).exit_code,
            0);
  if (const std::string admesh = find_program(dir, "admesh"); !admesh.empty()) {
    const auto r = run_process(admesh, {dir.file("m.stl")}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto first_count = [&](const std::string& key) {
      const size_t at = r.output.find(key);
      return at == std::string::npos ? -1 : std::atol(r.output.c_str() + r.output.find(':', at) + 1);
    };
    for (const char* key : {"Number of parts", "Total disconnected facets", "Degenerate facets",
                            "Edges fixed", "Facets reversed", "Backwards edges"}) {
      EXPECT_EQ(first_count(key), std::string(key) == "Number of parts" ? 1 : 0) << key << r.output;
    }
  }
  const std::string modules = testing::node_modules();
  const std::string node = find_program(dir, "node");
  if (node.empty() || !std::filesystem::exists(modules + "/gltf-validator")) {
    GTEST_SKIP() << "the glTF Validator is not installed (.ci/run installs it)";
  }
  const auto reports = testing::run_validator(dir, node, modules, {dir.file("m.glb")});
  ASSERT_EQ(reports.size(), 1u) << "the validator did not run";
  EXPECT_EQ(reports[0].errors, 0) << reports[0].line;
  EXPECT_EQ(reports[0].warnings, 0) << reports[0].line;
}

// The level set as a file: OpenVDB's Python module, run by the system's Python
// whatever comes first on PATH, reads it as a level set at the voxel given.
TEST(Solid, TheVdbReadsBackAsALevelSet) {
  SKIP_WITHOUT_OPENVDB();
  TempDir dir;
  write_file(dir.file("dots.zrb"), dot_text(kShapes[1]));
  ASSERT_EQ(run_with_errors({"/qt", "-i", "dots.zrb", "-o", "s.vdb", "--vdb", "--voxel", "0.2"}, dir)
                .exit_code,
            0)
      << read_file(dir.file("err.txt"));
  if (run_process("/usr/bin/python3", {"-c", "import pyopenvdb"}, dir.path()).exit_code != 0) {
    GTEST_SKIP() << "OpenVDB's Python module is missing (apt-get install python3-openvdb)";
  }
  const auto r = run_process(
      "/usr/bin/python3",
      {"-c",
       "import pyopenvdb as vdb\n"
       "grids, meta = vdb.readAll('s.vdb')\n"
       "g = grids[0]\n"
       "print(len(grids), g.gridClass, g.transform.voxelSize()[0], g.activeVoxelCount() > 1000)\n"
       "print(g.evalMinMax()[0] < 0 < g.evalMinMax()[1])\n"},
      dir.path());
  EXPECT_EQ(r.output, "1 level set 0.2 True\nTrue\n");
  const std::string errors = read_file(dir.file("err.txt"));
  EXPECT_NE(errors.find("zerb: level set: voxel size 0.2, "), std::string::npos) << errors;
}

// Each vertex takes the colour of the dot whose surface is nearest: two dots of
// their own colours, each half of the solid in its own.
TEST(Solid, EachVertexTakesTheColourOfTheNearestDot) {
  SKIP_WITHOUT_OPENVDB();
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1 1 0 0\n4 0 0 1 0 0 1\n");
  ASSERT_EQ(run_with_errors({"/qt", "-i", "dots.zrb", "-o", "m.ply", "--ply", "--solid", "--color",
                             "rgb", "--voxel", "0.2"},
                            dir).exit_code,
            0)
      << read_file(dir.file("err.txt"));
  const std::string ply = read_file(dir.file("m.ply"));
  const uint64_t vertices = std::strtoull(ply.c_str() + ply.find("element vertex ") + 15, nullptr, 10);
  const char* at = ply.data() + ply.find("end_header\n") + 11;
  int wrong = 0;
  for (uint64_t v = 0; v < vertices; ++v, at += 27) {
    float x;
    std::memcpy(&x, at, 4);
    const bool red = static_cast<unsigned char>(at[24]) == 255 && at[26] == 0;
    const bool blue = at[24] == 0 && static_cast<unsigned char>(at[26]) == 255;
    if (std::abs(x - 2) > 0.2) wrong += x < 2 ? !red : !blue;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(vertices, 100u);
}

// A dot thinner than a voxel is said to be, with the way out.
TEST(Solid, ADotThinnerThanAVoxelIsWarnedOf) {
  SKIP_WITHOUT_OPENVDB();
  TempDir dir;
  write_file(dir.file("dots.zrb"), "0 0 0 1\n2 0 0 0.05\n4 0 0 1\n");
  ASSERT_EQ(run_with_errors({"/qt", "-i", "dots.zrb", "-o", "m.ply", "--ply", "--solid", "--voxel",
                             "0.1"},
                            dir).exit_code,
            0);
  EXPECT_EQ(read_file(dir.file("err.txt")).substr(read_file(dir.file("err.txt")).find('\n') + 1),
            "zerb: warning: 1 dot has a radius below the voxel size 0.1: those parts may vanish "
            "or come apart; --min-radius 0.1 or a smaller --voxel keeps them\n");
}

// A level set beyond the memory allowed (the one grid of a --vdb file), a solid
// beyond the triangles a mesh format counts, or either past the reach of the
// voxels' numbers, is refused before anything is written.
TEST(Solid, AVoxelTooFineIsRefusedAndNothingWritten) {
  SKIP_WITHOUT_OPENVDB();
  const struct {
    const char* dots;
    std::vector<std::string> format;
    const char* message;
  } cases[] = {
      {"0 0 0 100\n1000 0 0 100\n", {"--vdb"},
       "ZERB ERR: the level set at --voxel 0.01 would take more than the 1024 MB allowed: give a "
       "--voxel of at least 0.343467\n"},
      {"0 0 0 100\n1000 0 0 100\n", {"--ply", "--solid"},
       "ZERB ERR: the solid at --voxel 0.01 could have more triangles than the mesh formats count "
       "(2^32): give a --voxel of at least 0.0286223\n"},
      {"1000000000000 0 0 1\n1000000000000 3 0 1\n", {"--ply", "--solid"},
       "ZERB ERR: the dots reach 1e+12 from the origin, more voxels of 0.01 than the level set "
       "counts: give a --voxel of at least 931.323\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("dots.zrb"), c.dots);
    std::vector<std::string> args = {"/qt", "-i", "dots.zrb", "-o", "m.out", "--voxel", "0.01"};
    args.insert(args.end(), c.format.begin(), c.format.end());
    const auto r = run_with_errors(args, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(testing::file_exists(dir.file("m.out")));
  }
}

// A random walk of `dots` dots of radius 1, a unit step apart, as dot-file lines.
std::vector<DotPoint> walk_of(int dots) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> step(0, 1);
  std::vector<DotPoint> walk;
  Vector3 at{0, 0, 0};
  for (int i = 0; i < dots; ++i) {
    Vector3 d{step(random), step(random), step(random)};
    at = at + (1 / std::sqrt(dot(d, d))) * d;
    DotPoint p;
    p.x = at.x, p.y = at.y, p.z = at.z, p.radius = 1;
    walk.push_back(p);
  }
  return walk;
}

// A surface as the level-set module writes it, kept whole.
struct WrittenSurface {
  std::vector<double> vertices;  // x y z, normal x y z, paint, each vertex
  std::vector<uint64_t> triangles;
};

WrittenSurface mesh_of(const std::vector<SolidPiece>& pieces, const SolidPlan& plan) {
  WrittenSurface out;
  const SolidWriter writer{
      .to = &out,
      .corners_each = false,
      .vertex =
          [](void* to, const SolidVertex& v) {
            static_cast<WrittenSurface*>(to)->vertices.insert(
                static_cast<WrittenSurface*>(to)->vertices.end(),
                {v.point.x, v.point.y, v.point.z, v.normal.x, v.normal.y, v.normal.z,
                 double(v.paint)});
          },
      .triangle =
          [](void* to, uint64_t a, uint64_t b, uint64_t c) {
            static_cast<WrittenSurface*>(to)->triangles.insert(
                static_cast<WrittenSurface*>(to)->triangles.end(), {a, b, c});
          }};
  const uint64_t triangles = level_set_calls().mesh(pieces, plan, writer);
  EXPECT_EQ(triangles * 3, out.triangles.size());
  return out;
}

// The tiles are shared among the threads and retired in order; the mesh is the same
// whatever their number, with tiles of the default size or small ones.
TEST(Solid, TheMeshIsTheSameOnOneThreadAsOnMany) {
  SKIP_WITHOUT_OPENVDB();
  const std::vector<DotPoint> walk = walk_of(3000);
  std::vector<SolidPiece> pieces;
  for (size_t i = 0; i < walk.size(); ++i) {
    pieces.push_back(sphere_piece(walk[i], 0));
    if (i > 0) {
      if (auto hull = hull_piece(walk[i - 1], 0, walk[i], 0)) pieces.push_back(*hull);
    }
  }
  const struct {
    int tile;
    double adaptivity;
    std::vector<int> cores;
  } cases[] = {{.tile = 96, .adaptivity = 0, .cores = {2, 5, 16}},
               // Many seams, their cells not merged where the tiles' middles are.
               {.tile = 32, .adaptivity = 0.5, .cores = {3, 16}}};
  for (const auto& c : cases) {
    const SolidPlan plan{.voxel = 0.4, .adaptivity = c.adaptivity, .cores = 1, .tile_voxels = c.tile};
    const WrittenSurface alone = mesh_of(pieces, plan);
    ASSERT_GT(alone.triangles.size(), 10000u);
    for (int cores : c.cores) {
      SolidPlan shared_plan = plan;
      shared_plan.cores = cores;
      const WrittenSurface shared = mesh_of(pieces, shared_plan);
      EXPECT_TRUE(shared.vertices == alone.vertices) << cores << " threads, tile " << c.tile;
      EXPECT_TRUE(shared.triangles == alone.triangles) << cores << " threads, tile " << c.tile;
    }
  }
}

// Each triangle by its corners' positions, turned to begin at the least: the same
// surface whatever the order its vertices and triangles come in.
std::set<std::array<std::array<double, 3>, 3>> triangle_set(const WrittenSurface& m) {
  std::set<std::array<std::array<double, 3>, 3>> out;
  for (size_t t = 0; t < m.triangles.size(); t += 3) {
    std::array<std::array<double, 3>, 3> c;
    for (int i = 0; i < 3; ++i) {
      const double* v = &m.vertices[7 * m.triangles[t + i]];
      c[i] = {v[0], v[1], v[2]};
    }
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.insert(c);
  }
  return out;
}

// Without adaptivity, the tiles stitched make the very surface that tiles too large to
// have a seam near it make: every seam point is the same from both sides, each
// polygon kept by one tile.
TEST(Solid, SmallTilesMakeTheSameSurfaceAsLargeOnes) {
  SKIP_WITHOUT_OPENVDB();
  std::vector<SolidPiece> pieces;
  const std::vector<DotPoint> walk = walk_of(400);
  for (size_t i = 0; i < walk.size(); ++i) {
    pieces.push_back(sphere_piece(walk[i], 0));
    if (i > 0) {
      if (auto hull = hull_piece(walk[i - 1], 0, walk[i], 0)) pieces.push_back(*hull);
    }
  }
  const auto surface = [&](int tile) {
    return mesh_of(pieces, SolidPlan{.voxel = 0.3, .cores = 4, .tile_voxels = tile});
  };
  const WrittenSurface whole = surface(4096);
  const auto expected = triangle_set(whole);
  ASSERT_GT(expected.size(), 10000u);
  EXPECT_EQ(expected.size() * 3, whole.triangles.size());
  for (const int tile : {16, 40}) {
    const WrittenSurface tiled = surface(tile);
    EXPECT_EQ(tiled.vertices.size(), whole.vertices.size()) << "tile " << tile;
    EXPECT_TRUE(triangle_set(tiled) == expected) << "tile " << tile;
  }
}

// Interrupted while its level set is made on several threads, a --solid run ends by
// the signal and leaves the old mesh as it was, and nothing else.
TEST(Solid, AnInterruptedSolidKeepsTheOldMesh) {
  SKIP_WITHOUT_OPENVDB();
  if (cores_allowed() < 2) GTEST_SKIP() << "one core: no threads to interrupt";
  const std::string old_mesh = "solid\nendsolid\n";
  for (int sig : {SIGINT, SIGTERM}) {
    TempDir dir;
    std::string dots;
    for (const DotPoint& d : walk_of(10000)) {
      dots += std::to_string(d.x) + " " + std::to_string(d.y) + " " + std::to_string(d.z) + " 1\n";
    }
    write_file(dir.file("dots.zrb"), dots);
    write_file(dir.file("m.stl"), old_mesh);
    const std::vector<std::string> args = {"/qt", "-i", "dots.zrb", "-o", "m.stl", "--stl",
                                           "--solid", "--voxel", "0.25"};
    std::vector<char*> argv = testing::exec_args(ZERB_BINARY, args);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(open("/dev/null", O_RDWR), STDIN_FILENO);
      dup2(open("/dev/null", O_RDWR), STDOUT_FILENO);
      dup2(open("/dev/null", O_RDWR), STDERR_FILENO);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      const rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      execv(ZERB_BINARY, argv.data());
      _exit(127);
    }
    ASSERT_GE(pid, 0);
    // The level set is made once its module is loaded, on threads beside the run's.
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto in_level_set = [&] {
      return read_file(proc + "/maps").find("zerb-level-set.so") != std::string::npos &&
             testing::list_dir(proc + "/task").size() >= 2;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool exited = false;
    while (!in_level_set() && std::chrono::steady_clock::now() < deadline) {
      if ((exited = waitpid(pid, &status, WNOHANG) == pid)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!exited) {
      kill(pid, sig);
      waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(exited) << "the run ended before its level set was made on threads";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
    EXPECT_EQ(read_file(dir.file("m.stl")), old_mesh);
    EXPECT_EQ(testing::list_dir(dir.path()), (std::vector<std::string>{"dots.zrb", "m.stl"}));
  }
}

}  // namespace
}  // namespace zerb
