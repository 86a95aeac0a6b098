// Whole runs over a molecule's PDB and mmCIF files, checked against gemmi's own
// Python reading of them, and over XYZ trajectories: a scene file a frame, one
// camera for all under --standalone, and faulty frames that write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "input/pdb_trace.h"
#include "process_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::file_exists;
using testing::list_dir;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Point {
  double x = 0, y = 0, z = 0;
};

// The centres of a classic scene's spheres written under /so, group by group: a
// sphere at the origin has no translation.
std::vector<std::vector<Point>> sphere_groups(const std::string& scene) {
  std::vector<std::vector<Point>> groups;
  std::vector<Point> group;
  std::istringstream in(scene);
  for (std::string line; std::getline(in, line);) {
    Point p;
    if (line.find_first_not_of(' ') != std::string::npos &&
        line.substr(line.find_first_not_of(' ')) == "Dot") {
      group.push_back({});
    } else if (std::sscanf(line.c_str(), " translate < %lf %lf %lf >", &p.x, &p.y, &p.z) == 3) {
      if (!group.empty()) group.back() = p;
    } else if (line.find("bounded_by") != std::string::npos && !group.empty()) {
      groups.push_back(group);
      group.clear();
    }
  }
  return groups;
}

// Two chains; chain A has a gap of 10.9 A after residue 3, residue 3 two alternative
// locations (A first), and a calcium ion, a ligand and waters follow the chains.
const char kPdb[] =
    "ATOM      1  N   ALA A   1      -0.525   1.363   0.000  1.00 10.00           N\n"
    "ATOM      2  CA  ALA A   1       0.000   0.000   0.000  1.00 10.00           C\n"
    "ATOM      3  CB  ALA A   1      -0.507  -0.774  -1.211  1.00 11.00           C\n"
    "ATOM      4  CA  GLY A   2       3.800   0.100   0.200  1.00 20.00           C\n"
    "ATOM      5  CA AASP A   3       7.300   1.400   0.300  0.60 30.00           C\n"
    "ATOM      6  CA BASP A   3       7.100   1.900   0.800  0.40 31.00           C\n"
    "ATOM      7  CA  LYS A   4      18.200   1.500   0.100  1.00 40.00           C\n"
    "ATOM      8  CA  SER A   5      21.900   2.300   0.400  1.00 50.00           C\n"
    "TER       9      SER A   5\n"
    "ATOM     10  CA  LEU B   1       0.000  10.000   0.000  1.00 15.00           C\n"
    "ATOM     11  CA  GLU B   2       3.800  10.000   0.000  1.00 25.00           C\n"
    "ATOM     12  CA  ARG B   3       7.600  10.300   0.000  1.00 35.00           C\n"
    "TER      13      ARG B   3\n"
    "HETATM   14 CA    CA A 101      30.000   0.000   0.000  1.00 10.00          CA\n"
    "HETATM   15  C1  HEM A 102      31.000   0.000   0.000  1.00 10.00           C\n"
    "HETATM   16  O   HOH A 201      32.000   0.000   0.000  1.00 10.00           O\n"
    "HETATM   17  O   HOH B 202      33.000   0.000   0.000  1.00 10.00           O\n"
    "END\n";

// Writes in.cif from in.pdb with gemmi and lists the C-alphas gemmi keeps once
// ligands, waters and all but the first alternative locations are removed.
const char kGemmiScript[] =
    "import gemmi\n"
    "st = gemmi.read_structure('in.pdb')\n"
    "st.setup_entities()\n"
    "st.make_mmcif_document().write_file('in.cif')\n"
    "st.remove_ligands_and_waters()\n"
    "st.remove_alternative_conformations()\n"
    "for ch in st[0]:\n"
    "    for r in ch:\n"
    "        for a in r:\n"
    "            if a.name == 'CA':\n"
    "                print(a.pos.x, a.pos.y, a.pos.z)\n";

// A Python that imports gemmi, whichever comes first on PATH; empty when none does.
std::string python_with_gemmi(const std::string& dir) {
  for (const char* python : {"/usr/bin/python3", "/usr/local/bin/python3", "/bin/python3"}) {
    if (!file_exists(python)) continue;
    if (testing::run_process(python, {"-c", "import gemmi"}, dir).exit_code == 0) return python;
  }
  return "";
}

TEST(PdbTrace, OneSphereAtEachCalphaGemmiListsInOrderBrokenAtTheGapAndTheChain) {
  if (!pdb_built_in()) GTEST_SKIP() << "built without gemmi";
  TempDir dir;
  write_file(dir.file("in.pdb"), kPdb);
  const std::string python = python_with_gemmi(dir.path());
  if (python.empty()) GTEST_SKIP() << "no python3 with gemmi (Debian's python3-gemmi)";
  write_file(dir.file("list.py"), kGemmiScript);
  const auto listed = testing::run_process(python, {"list.py"}, dir.path());
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  std::vector<Point> expected;
  std::istringstream in(listed.output);
  for (Point p; in >> p.x >> p.y >> p.z;) expected.push_back(p);
  ASSERT_EQ(expected.size(), 8u) << listed.output;

  for (const char* name : {"in.pdb", "in.cif"}) {
    const auto r = testing::run_zerb_binary({"/qt", "/so", "-i", name, "-o", "scene"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << name << r.output;
    const auto groups = sphere_groups(read_file(dir.file("scene")));
    // Chain A to the gap, the rest of A, chain B.
    ASSERT_EQ(groups.size(), 3u) << name;
    EXPECT_EQ(groups[0].size(), 3u) << name;
    EXPECT_EQ(groups[1].size(), 2u) << name;
    EXPECT_EQ(groups[2].size(), 3u) << name;
    size_t i = 0;
    for (const auto& group : groups) {
      for (const Point& p : group) {
        ASSERT_LT(i, expected.size());
        EXPECT_NEAR(p.x, expected[i].x, 1e-9) << name << " sphere " << i;
        EXPECT_NEAR(p.y, expected[i].y, 1e-9) << name << " sphere " << i;
        EXPECT_NEAR(p.z, expected[i].z, 1e-9) << name << " sphere " << i;
        ++i;
      }
    }
  }
}

TEST(PdbTrace, ColoursByChainBfactorAndResidueClass) {
  if (!pdb_built_in()) GTEST_SKIP() << "built without gemmi";
  TempDir dir;
  write_file(dir.file("in.pdb"), kPdb);
  struct Case {
    std::string mode;
    std::vector<int> entries;  // of the eight spheres, in order
  };
  const Case cases[] = {
      {.mode = "chain", .entries = {0, 0, 0, 0, 0, 1, 1, 1}},
      // B-factors 10 to 50 over the map's 256 colours.
      {.mode = "value", .entries = {0, 64, 128, 192, 255, 32, 96, 160}},
      // ALA GLY ASP LYS SER, LEU GLU ARG.
      {.mode = "type", .entries = {1, 1, 4, 3, 2, 1, 4, 3}},
  };
  for (const Case& c : cases) {
    const auto r = testing::run_zerb_binary(
        {"/qt", "/so", "--pov37", "--color", c.mode, "-i", "in.pdb", "-o", "scene"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << c.mode << r.output;
    const std::string scene = read_file(dir.file("scene"));
    std::vector<int> entries;
    for (size_t at = scene.find("sphere {"); at != std::string::npos;
         at = scene.find("sphere {", at + 1)) {
      const size_t paint = scene.find("ZERB_Paint_", at);
      ASSERT_NE(paint, std::string::npos) << c.mode;
      entries.push_back(std::stoi(scene.substr(paint + 11)));
    }
    EXPECT_EQ(entries, c.entries) << c.mode;
  }
}

TEST(PdbTrace, UnreadableFileWritesNothingAndSaysWhy) {
  if (!pdb_built_in()) GTEST_SKIP() << "built without gemmi";
  TempDir dir;
  write_file(dir.file("in.cif"), "no block header\n");
  testing::StdioRun run;
  run.args = {"-i", "in.cif", "-o", "scene"};
  run.dir = dir.path();
  const auto r = testing::run_zerb_stdio(run);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Input file has errors."), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("zerb: in.cif: error: "), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir.file("scene")));
}

// `frames` frames of four beads moving along x, the third bead 3 A off the second.
std::string trajectory(int frames) {
  std::string text;
  for (int f = 0; f < frames; ++f) {
    const double d = 0.5 * f;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "4\nframe %d\nC %g 0 0\nC %g 1 0\nO %g 4 0\nC %g 5 0.5\n", f, d, d, d, d);
    text += buf;
  }
  return text;
}

// The lines of `scene` that place the camera.
std::string camera_of(const std::string& scene) {
  const size_t at = scene.find("camera {");
  return at == std::string::npos ? "" : scene.substr(at, scene.find('}', at) - at);
}

TEST(Trajectory, SixFramesGiveSixNumberedStandaloneScenesWithOneCamera) {
  TempDir dir;
  write_file(dir.file("run.xyz"), trajectory(6));
  const auto r = testing::run_zerb_binary(
      {"--standalone", "--bond-cutoff", "2", "-i", "run.xyz", "-o", "frame%04d.pov"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(list_dir(dir.path()),
            (std::vector<std::string>{"frame0001.pov", "frame0002.pov", "frame0003.pov",
                                      "frame0004.pov", "frame0005.pov", "frame0006.pov",
                                      "run.xyz"}));
  const std::string first_camera = camera_of(read_file(dir.file("frame0001.pov")));
  ASSERT_NE(first_camera, "");
  for (int f = 1; f <= 6; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%04d.pov", f);
    const std::string scene = read_file(dir.file(name));
    EXPECT_EQ(camera_of(scene), first_camera) << name;
    // Each names itself for POV-Ray, and is broken where the beads are 3 A apart.
    EXPECT_NE(scene.find(std::string("povray +I") + name + "\n"), std::string::npos) << name;
    EXPECT_EQ(sphere_groups(scene).size(), 2u) << name;
  }
  // One progress line, not a scene's console text a frame.
  EXPECT_EQ(r.output.find("dots connected"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Frames written: 6 of 6\n"), std::string::npos) << r.output;
}

TEST(Trajectory, StandardInputIsCheckedAndDrawnAsAFileIs) {
  TempDir dir;
  write_file(dir.file("run.xyz"), trajectory(3));
  testing::StdioRun run;
  run.args = {"--xyz", "--standalone", "-i", "-", "-o", "s%d.pov"};
  run.dir = dir.path();
  run.stdin_path = dir.file("run.xyz");
  const auto r = testing::run_zerb_stdio(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(testing::run_zerb_binary({"--standalone", "-i", "run.xyz", "-o", "f%d.pov"},
                                     dir.path())
                .exit_code,
            0);
  for (const char* n : {"1", "2", "3"}) {
    const std::string scene = read_file(dir.file(std::string("s") + n + ".pov"));
    EXPECT_EQ(camera_of(scene), camera_of(read_file(dir.file(std::string("f") + n + ".pov"))));
  }
}

TEST(Trajectory, TheRunsEndCountsEveryFrame) {
  TempDir dir;
  // Three frames of three beads in a line: each middle one is left out.
  write_file(dir.file("run.xyz"), "3\n\nC 0 0 0\nC 1 0 0\nC 2 0 0\n3\n\nC 0 1 0\nC 1 1 0\n"
                                  "C 2 1 0\n3\n\nC 0 2 0\nC 1 2 0\nC 2 2 0\n");
  testing::StdioRun run;
  run.args = {"/qt", "--simplify", "0.1", "-i", "run.xyz", "-o", "f%d.pov"};
  run.dir = dir.path();
  const auto r = testing::run_zerb_stdio(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("zerb: simplified 9 dots to 6 (TOL 0.1)\n"), std::string::npos) << r.err;
}

TEST(Trajectory, EachFrameAsItsOwnRunWouldDrawIt) {
  TempDir dir;
  write_file(dir.file("run.xyz"), trajectory(3));
  ASSERT_EQ(testing::run_zerb_binary({"/qt", "-i", "run.xyz", "-o", "f%d.pov"}, dir.path())
                .exit_code,
            0);
  // The second frame alone, through the run of a single frame.
  const std::string all = trajectory(3);
  const size_t from = all.find("4\nframe 1");
  write_file(dir.file("one.xyz"), all.substr(from, all.find("4\nframe 2") - from));
  ASSERT_EQ(
      testing::run_zerb_binary({"/qt", "-i", "one.xyz", "-o", "one.pov"}, dir.path()).exit_code,
      0);
  EXPECT_EQ(read_file(dir.file("f2.pov")), read_file(dir.file("one.pov")));
  EXPECT_NE(read_file(dir.file("f1.pov")), read_file(dir.file("f2.pov")));
  EXPECT_TRUE(file_exists(dir.file("f3.pov")));
}

TEST(Trajectory, RefusalsWriteNothing) {
  struct Case {
    std::string xyz;
    std::vector<std::string> args;
    std::string err;  // a line of standard error
  };
  const Case cases[] = {
      // Several frames need a number in the name.
      {.xyz = trajectory(2), .args = {"-o", "scene.pov"},
       .err = "zerb: run.xyz: error: the file holds 2 frames: name the output with a frame "
              "number, as in -o frame%04d.pov, for a file each\n"},
      // A faulty frame's message names its line, also in a later frame.
      {.xyz = trajectory(2) + "2\nthird\nC 0 0 0\nC 1 x 0\n", .args = {"-o", "f%d.pov"},
       .err = "run.xyz:16:5: error: the y value 'x' is no finite number within 1e80\n"},
      {.xyz = trajectory(1) + "3\nshort\nC 0 0 0\n", .args = {"-o", "f%d.pov"},
       .err = "run.xyz:9:1: error: the frame ends after 1 of its 3 atoms\n"},
      {.xyz = "two\n", .args = {"-o", "f%d.pov"},
       .err = "run.xyz:1:1: error: a frame's first line holds its atom count, a whole number "
              "from 1 to 10000000\n"},
      {.xyz = "1\n\nC 0 0 nan\n", .args = {"-o", "f%d.pov"},
       .err = "run.xyz:3:7: error: the z value 'nan' is no finite number within 1e80\n"},
      // The user's % is no printf format.
      {.xyz = trajectory(2), .args = {"-o", "f%s%n.pov"},
       .err = "zerb: the output name 'f%s%n.pov' holds a '%' at character 2; a frame's number "
              "is written %d or %0Nd (as in frame%04d.pov), once, and a percent sign %%\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("run.xyz"), c.xyz);
    testing::StdioRun run;
    run.args = {"-i", "run.xyz"};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"run.xyz"}) << c.err;
  }
}

}  // namespace
}  // namespace zerb
