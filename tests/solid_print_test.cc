// The 3D-print checks of Blender's object_print3d_utils add-on, and admesh, on the
// solid of every example as STL and PLY: no non-manifold or badly joined edge, no face
// through another, no face of no area, one shell a connected object, each of the
// Euler characteristic of its genus. Skipped where a checker or OpenVDB is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "process_util.h"
#include "solid/solid_sink.h"

namespace zerb {
namespace {

using testing::find_program;
using testing::read_file;
using testing::run_process;
using testing::TempDir;

// Each example with the options it is meant for, at a voxel that keeps the check
// short where the default would make half a million triangles or more, and the Euler
// characteristic of each of its shells, smallest first.
struct Case {
  const char* name;
  const char* file;  // in examples/, or in `folder` of the source
  const char* folder = "examples";
  std::vector<std::string> options;
  const char* shells;
  // The side of the cubes the solid is worked in, where not the program's own: small,
  // so that the surface crosses many seams between them.
  const char* tile = nullptr;
};

const Case kCases[] = {
    {.name = "short_chain", .file = "short_chain.zrb", .options = {}, .shells = "2"},
    {.name = "helix", .file = "helix.zrb", .options = {}, .shells = "2"},
    {.name = "spiral", .file = "spiral.zrb", .options = {"--voxel", "0.05"}, .shells = "2"},
    // A loop under /c is a torus.
    {.name = "ring", .file = "ring.zrb", .options = {"/c"}, .shells = "0"},
    // Four chains apart under /m, four spheres.
    {.name = "chains", .file = "chains.zrb", .options = {"/m"}, .shells = "2,2,2,2"},
    // Joined end to start, the three helices' connectors pass through each other's
    // turns, making two handles.
    {.name = "colors", .file = "colors.zrb", .options = {}, .shells = "-2"},
    // Branches 77-79 and 82-84 touch others: genus 3, as at the default voxel. Their
    // contacts are narrower than a voxel, so a coarser or finer voxel may make 2 or 4.
    {.name = "neuron", .file = "neuron.swc", .options = {"--swc", "--voxel", "0.2"}, .shells = "-4"},
    // The same in small tiles: the seams stitched leave nothing to see.
    {.name = "ring_tiled", .file = "ring.zrb", .options = {"/c"}, .shells = "0", .tile = "16"},
    {.name = "colors_tiled", .file = "colors.zrb", .options = {}, .shells = "-2", .tile = "24"},
    {.name = "neuron_tiled", .file = "neuron.swc", .options = {"--swc", "--voxel", "0.2"},
     .shells = "-4", .tile = "16"},
    // Published test neurons, written for another tool: a soma of three thin samples
    // off the usual convention, a first link of no length at each neurite, radii of 0.1
    // beside 1.05. At this voxel their branches' crossings make genus 3 and 36.
    {.name = "single_axon",
     .file = "Single_axon.swc",
     .folder = "tests/morphologies",
     .options = {"--swc", "--voxel", "0.1"},
     .shells = "-4"},
    {.name = "published_neuron",
     .file = "Neuron.swc",
     .folder = "tests/morphologies",
     .options = {"--swc", "--voxel", "0.1"},
     .shells = "-70"},
};

// Blender run with its own folder first on PATH, so that it finds the system's
// Python and its modules, not a virtualenv's found first.
std::string blender_path(const std::string& blender) {
  const char* path = std::getenv("PATH");
  return "PATH=" + std::filesystem::canonical(blender).parent_path().string() + ":" +
         (path != nullptr ? path : "");
}

// The case's solid in `format`, its file's path.
std::string convert(const TempDir& dir, const Case& c, const std::string& format) {
  const std::string out = dir.file(std::string(c.name) + "." + format);
  std::vector<std::string> args = {"ZERB_SOLID_TILE_VOXELS=" + std::string(c.tile ? c.tile : ""),
                                   ZERB_BINARY, "/qt", "-i",
                                   std::string(ZERB_SOURCE_DIR) + "/" + c.folder + "/" + c.file,
                                   "-o", out, "--" + format, "--solid"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto r = run_process("/usr/bin/env", args, dir.path());
  EXPECT_EQ(r.exit_code, 0) << c.name << " " << r.output;
  return out;
}

TEST(SolidPrint, BlendersPrintChecksFindEveryExampleSound) {
  if (!solid_built_in()) GTEST_SKIP() << "zerb was built without OpenVDB";
  TempDir dir;
  const std::string blender = find_program(dir, "blender");
  if (blender.empty()) GTEST_SKIP() << "blender is not installed (apt-get install blender)";
  std::map<std::string, const Case*> by_file;
  std::vector<std::string> args = {blender_path(blender), blender, "-b", "--factory-startup",
                                   "--python",
                                   std::string(ZERB_SOURCE_DIR) + "/tests/blender_print_checks.py",
                                   "--"};
  for (const Case& c : kCases) {
    for (const char* format : {"stl", "ply"}) {
      args.push_back(convert(dir, c, format));
      by_file[std::string(c.name) + "." + format] = &c;
    }
  }
  const auto r = run_process("/usr/bin/env", args, dir.path());
  if (r.output.find("MISSING print3d") != std::string::npos) {
    GTEST_SKIP() << "Blender's 3D-Print Toolbox add-on (object_print3d_utils) is missing";
  }
  std::istringstream lines(r.output);
  size_t checked = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag, file, shells;
    long objects = 0, triangles = 0, non_manifold = -1, not_contiguous = -1, intersecting = -1,
         zero_faces = -1, zero_edges = -1, no_area = -1;
    words >> tag >> file >> objects >> triangles >> non_manifold >> not_contiguous >>
        intersecting >> zero_faces >> zero_edges >> no_area >> shells;
    if (tag != "CHECK") continue;
    ASSERT_EQ(by_file.count(file), 1u) << line;
    ++checked;
    EXPECT_EQ(objects, 1) << line;
    EXPECT_GT(triangles, 1000) << line;
    EXPECT_EQ(non_manifold, 0) << line;
    EXPECT_EQ(not_contiguous, 0) << line;
    EXPECT_EQ(intersecting, 0) << line;
    EXPECT_EQ(zero_edges, 0) << line;
    EXPECT_EQ(no_area, 0) << line;
    // The add-on's threshold is 1e-4 square units whatever the object's size (a
    // voxel's face being 2.5e-3 to 0.04 here): the values next to the surface are
    // moved off it so that no crossing crowds a voxel, and what falls under it is a
    // handful at most (8 of 134,604 for the colours' helices, else 0); many more would
    // be a fault of the mesher.
    EXPECT_LT(zero_faces, triangles / 10000) << line;
    EXPECT_EQ(shells, by_file[file]->shells) << line;
  }
  EXPECT_EQ(checked, by_file.size()) << r.output;
}

// admesh, before it mends anything, finds one part a shell and nothing to mend.
TEST(SolidPrint, AdmeshFindsEveryExampleSound) {
  if (!solid_built_in()) GTEST_SKIP() << "zerb was built without OpenVDB";
  TempDir dir;
  const std::string admesh = find_program(dir, "admesh");
  if (admesh.empty()) GTEST_SKIP() << "admesh is not installed (apt-get install admesh)";
  for (const Case& c : kCases) {
    const auto r = run_process(admesh, {convert(dir, c, "stl")}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto first_count = [&](const std::string& key) {
      const size_t at = r.output.find(key);
      return at == std::string::npos ? -1 : std::atol(r.output.c_str() + r.output.find(':', at) + 1);
    };
    const std::string shells = c.shells;
    const long parts = 1 + static_cast<long>(std::count(shells.begin(), shells.end(), ','));
    EXPECT_EQ(first_count("Number of parts"), parts) << c.name << r.output;
    for (const char* key : {"Total disconnected facets", "Degenerate facets", "Edges fixed",
                            "Facets reversed", "Backwards edges"}) {
      EXPECT_EQ(first_count(key), 0) << c.name << " " << key << r.output;
    }
  }
}

}  // namespace
}  // namespace zerb
