// Whole runs over SWC files: a chain gives the dot file's scene in every language,
// the radii as --min-radius and --radius-scale draw them, the note of links of zero
// length, and a rendered tree whose every branch is joined to its parent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format_rows_util.h"
#include "process_util.h"
#include "render_util.h"
#include "stdio_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::run_zerb_binary;
using testing::TempDir;
using testing::write_file;

// The scene and console of a run over `input` as the file "in".
struct Converted {
  int code = -1;
  std::string console;
  std::string scene;
};

Converted convert(const std::string& input, std::vector<std::string> args) {
  TempDir dir;
  write_file(dir.file("in"), input);
  args.insert(args.end(), {"-i", "in", "-o", "scene"});
  const auto r = run_zerb_binary(args, dir.path());
  Converted c{r.exit_code, r.output, ""};
  if (testing::file_exists(dir.file("scene"))) c.scene = read_file(dir.file("scene"));
  return c;
}

// Radii equal and different, one of 0, a step back over a dot.
const char kChainDots[] =
    "0 0 0 1\n2 0 0 0.5\n4 1 0 0.5\n5 3 1 0\n3 3 2 0.8\n1.5 -1 2.5 0.3\n4 1 0 0.2\n";
const char kChainSwc[] =
    "# the same dots as one unbranched chain in file order\n"
    "1 1 0 0 0 1 -1\n2 3 2 0 0 0.5 1\n3 3 4 1 0 0.5 2\n4 2 5 3 1 0 3\n"
    "5 2 3 3 2 0.8 4\n6 4 1.5 -1 2.5 0.3 5\n7 4 4 1 0 0.2 6\n";

TEST(SwcScene, ChainInFileOrderGivesTheDotFilesSceneInEveryLanguage) {
  std::vector<std::vector<std::string>> languages = {{"/pr2"}};
  for (const FormatRow& row : format_rows()) languages.push_back(testing::format_args(row));
  const std::vector<std::vector<std::string>> option_sets = {
      {}, {"/m"}, {"/c1"}, {"/so"}, {"/co"}, {"/bo"}, {"/b", "/bs", "/s", "/3"}, {"/d", "/sc"}};
  // The comment line of the SWC file is one more line for the checks to count.
  const std::string dots = std::string("; the same dots\n") + kChainDots;
  for (const auto& language : languages) {
    for (const auto& options : option_sets) {
      std::vector<std::string> args = language;
      args.insert(args.end(), options.begin(), options.end());
      std::string shown;
      for (const std::string& a : args) shown += a + " ";
      const Converted from_dots = convert(dots, args);
      args.push_back("--swc");
      const Converted from_tree = convert(kChainSwc, args);
      ASSERT_EQ(from_dots.code, 0) << shown << from_dots.console;
      ASSERT_EQ(from_tree.code, 0) << shown << from_tree.console;
      EXPECT_EQ(from_tree.scene, from_dots.scene) << shown;
      EXPECT_EQ(from_tree.console, from_dots.console) << shown;
    }
  }
  // And the additions that apply to both.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--standalone"}, {"--pov37", "--standalone", "--view", "top"},
        {"--pov37", "--color", "chain"}, {"--color", "chain", "/m"}, {"--glb", "--color=chain"},
        {"--obj", "--sides", "5"}, {"--min-radius", "0.6", "--radius-scale", "1.5"}}) {
    std::vector<std::string> tree_args = args;
    tree_args.push_back("--swc");
    const Converted from_dots = convert(dots, args);
    const Converted from_tree = convert(kChainSwc, tree_args);
    ASSERT_EQ(from_tree.code, 0) << args[0] << from_tree.console;
    EXPECT_EQ(from_tree.scene, from_dots.scene) << args[0] << " " << args.back();
  }
}

TEST(SwcScene, RadiusOptionsDrawTheRadiiTheyName) {
  struct Case {
    const char* options;
    std::vector<std::string> args;
    std::string dots;      // converted with `args`
    std::string drawn;     // converted alone: the same scene
  };
  const std::string dots = "0 0 0 0.2\n3 0 0 -0.1\n5 2 0 2\n6 2 1 0\n";
  const Case cases[] = {
      {"neutral values", {"--radius-scale", "1", "--min-radius", "0"}, dots, dots},
      {"min radius", {"--min-radius", "0.5"}, dots, "0 0 0 0.5\n3 0 0 0.5\n5 2 0 2\n6 2 1 0.5\n"},
      {"scale", {"--radius-scale=0.5"}, dots, "0 0 0 0.1\n3 0 0 -0.05\n5 2 0 1\n6 2 1 0\n"},
      // The scale first, then the least radius.
      {"both", {"--min-radius", "0.15", "--radius-scale", "0.5"}, dots,
       "0 0 0 0.15\n3 0 0 0.15\n5 2 0 1\n6 2 1 0.15\n"},
      {"exponent form", {"--radius-scale", "2e0"}, dots, "0 0 0 0.4\n3 0 0 -0.2\n5 2 0 4\n6 2 1 0\n"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& language :
         {std::vector<std::string>{}, {"--pov37", "--standalone"}, {"/pr2"}, {"--obj"}}) {
      std::vector<std::string> args = language;
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Converted given = convert(c.dots, args);
      const Converted plain = convert(c.drawn, language);
      ASSERT_EQ(given.code, 0) << c.options << given.console;
      EXPECT_EQ(given.scene, plain.scene) << c.options;
    }
  }
}

// A link of zero length draws no connector, as a dot file's step of length 0; the
// run says how many there were.
TEST(SwcScene, LinksOfZeroLengthAreCountedOnStandardError) {
  struct Case {
    std::string swc;
    std::string err;
  };
  const Case cases[] = {
      {"1 1 0 0 0 1 -1\n2 3 1 0 0 1 1\n", ""},
      {"1 1 0 0 0 1 -1\n2 3 0 0 0 0.5 1\n", "zerb: note: 1 link of zero length was skipped\n"},
      // Also where a branch leaves its branch point at the same place, and in a second tree.
      {"1 1 0 0 0 1 -1\n2 3 0 0 0 1 1\n3 3 1 0 0 1 1\n4 3 5 5 5 1 -1\n5 3 5 5 5 1 4\n",
       "zerb: note: 2 links of zero length were skipped\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("in.swc"), c.swc);
    testing::StdioRun run;
    run.args = {"--swc", "/qt", "-i", "in.swc", "-o", "scene"};
    run.dir = dir.path();
    const auto r = testing::run_zerb_stdio(run);
    EXPECT_EQ(r.exit_code, 0) << c.swc;
    EXPECT_EQ(r.err, c.err) << c.swc;
  }
}

// A three-point soma gives the scene of the one-point soma it stands for, whose
// centre takes the sides' children, in every language. (Which somas are not one is
// the walk's to say: see swc_test.)
TEST(SwcScene, ThreePointSomaIsDrawnAsOneSphere) {
  struct Case {
    const char* name;
    std::string swc;
    std::string drawn;  // an SWC file of the same scene
  };
  // The sides last among the root's children, that the sections come in one order.
  const std::string neurite = "1 1 2 1 0 4 -1\n4 3 8 1 0 1 1\n5 3 12 2 0 0.5 4\n";
  const std::string sides = "2 1 2 -3 0 4 1\n3 1 2 5 0 4 1\n";
  const Case cases[] = {
      {"one sphere", neurite + sides, neurite},
      {"a neurite from a side", neurite + sides + "6 4 2 9 1 1 3\n7 4 3 13 1 0.5 6\n",
       neurite + "6 4 2 9 1 1 1\n7 4 3 13 1 0.5 6\n"},
  };
  const std::vector<std::vector<std::string>> runs = {
      {},         {"/v"},    {"/pr2"},  {"--pov37"}, {"--pov37", "/co"},
      {"/so"},    {"--ply"}, {"--glb"}, {"--stl"},   {"--obj", "--color", "type"},
      {"--pov37", "--standalone", "--color", "type"}};
  for (const Case& c : cases) {
    for (std::vector<std::string> args : runs) {
      args.push_back("--swc");
      const Converted got = convert(c.swc, args);
      const Converted want = convert(c.drawn, args);
      ASSERT_EQ(got.code, 0) << c.name << got.console;
      ASSERT_EQ(want.code, 0) << c.name << want.console;
      EXPECT_EQ(got.scene, want.scene) << c.name << " " << args[0];
    }
  }
}

// ---- A branched neuron rendered by POV-Ray against its own spheres and sweeps.

struct Sample {
  int id, type;
  double x, y, z, r;
  int parent;
};

// A three-point soma, then branches of each type that fork, some of them from the
// middle of a branch, with parents written after their children here and there.
std::vector<Sample> test_neuron() {
  std::vector<Sample> s = {{1, 1, 0, 0, 0, 2, -1}, {2, 1, 0, -2, 0, 2, 1}, {3, 1, 0, 2, 0, 2, 1}};
  int next = 4;
  // A branch of `n` samples from `parent` along (dx, dy, dz), thinning as it goes.
  auto branch = [&](int parent, int type, double x, double y, double z, double dx, double dy,
                    double dz, double r, int n) {
    for (int i = 0; i < n; ++i) {
      x += dx;
      y += dy;
      z += dz;
      r *= 0.9;
      dx += 0.3 * std::sin(next);
      s.push_back({next, type, x, y, z, r, parent});
      parent = next++;
    }
    return parent;
  };
  const int apical = branch(3, 4, 0, 2, 0, 0.2, 2.5, 0.3, 1.2, 6);
  branch(apical, 4, s.back().x, s.back().y, s.back().z, -2, 1.5, 0, 0.7, 4);
  branch(apical, 4, s[apical - 1].x, s[apical - 1].y, s[apical - 1].z, 2, 1.2, -0.5, 0.7, 4);
  // An oblique from the trunk's third sample.
  const Sample third = s[apical - 1 - 3];
  branch(third.id, 4, third.x, third.y, third.z, 2.5, 0.5, 1, 0.5, 3);
  for (int k = 0; k < 3; ++k) {
    const double a = 2.1 * k;
    const int tip = branch(1, 3, 0, 0, 0, 2.2 * std::cos(a), -1, 2.2 * std::sin(a), 0.9, 4);
    const Sample end = s[tip - 1];
    branch(tip, 3, end.x, end.y, end.z, 1.5 * std::cos(a + 0.6), -1.5, 1.5 * std::sin(a + 0.6),
           0.5, 3);
    branch(tip, 3, end.x, end.y, end.z, 1.5 * std::cos(a - 0.6), -0.5, 1.5 * std::sin(a - 0.6),
           0.5, 3);
  }
  branch(2, 2, 0, -2, 0, 0.4, -2.5, 0.2, 0.8, 8);
  // Every fifth sample goes to the end of the file, after its children.
  std::vector<Sample> ordered, moved;
  for (size_t i = 0; i < s.size(); ++i) (i % 5 == 4 ? moved : ordered).push_back(s[i]);
  ordered.insert(ordered.end(), moved.begin(), moved.end());
  return ordered;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

std::string swc_of(const std::vector<Sample>& samples) {
  std::string text = "# a test neuron\n";
  for (const Sample& s : samples) {
    text += std::to_string(s.id) + " " + std::to_string(s.type) + " " + number(s.x) + " " +
            number(s.y) + " " + number(s.z) + " " + number(s.r) + " " + std::to_string(s.parent) +
            "\n";
  }
  return text;
}

// The object as POV-Ray's own shapes draw it: each sample's sphere and, for each
// link, the sweep of a sphere from the parent's to the child's. The three-point
// soma's sides (2 and 3) are its centre's one sphere, whose children they pass on.
std::string reference_object(const std::vector<Sample>& samples) {
  std::vector<const Sample*> by_id(samples.size() + 4, nullptr);
  for (const Sample& s : samples) by_id[size_t(s.id)] = &s;
  const auto side = [](int id) { return id == 2 || id == 3; };
  auto at = [](const Sample& s) {
    std::string text = "<";
    text += number(s.x);
    text += ", ";
    text += number(s.y);
    text += ", ";
    text += number(s.z);
    text += ">, ";
    return text + number(s.r);
  };
  std::string text = "#declare YourThing = union {\n";
  for (const Sample& s : samples) {
    if (side(s.id)) continue;
    text += "   sphere { " + at(s) + " }\n";
    if (s.parent < 0) continue;
    const int parent = side(s.parent) ? 1 : s.parent;
    text += "   sphere_sweep { linear_spline 2, " + at(*by_id[size_t(parent)]) + ", " + at(s) +
            " }\n";
  }
  return text + "   texture { ZERB_Texture }\n}\n";
}

// The picture's pixels that are not the background; rendered without antialiasing,
// the background is one exact colour, that of the corner.
std::vector<bool> object_pixels(const testing::Ppm& p) {
  std::vector<bool> lit(p.samples.size() / 3);
  for (size_t i = 0; i < lit.size(); ++i) {
    for (int c = 0; c < 3; ++c) lit[i] = lit[i] || p.samples[3 * i + size_t(c)] != p.samples[size_t(c)];
  }
  return lit;
}

TEST(SwcRender, EveryBranchIsJoinedToItsParent) {
  TempDir root;
  if (testing::povray_missing(root)) {
    GTEST_SKIP() << "povray is not installed: the tree was not rendered "
                    "(apt-get install povray; CI installs it)";
  }
  const std::vector<Sample> neuron = test_neuron();
  write_file(root.file("neuron.swc"), swc_of(neuron));
  std::vector<std::string> dirs;
  for (const char* view : {"iso", "front", "top"}) {
    const std::string dir = root.file(view);
    std::filesystem::create_directories(dir + "/reference");
    const auto run = run_zerb_binary({"--swc", "--pov37", "--standalone", "--color", "type",
                                      "--view", view, "/qt", "-i", "../neuron.swc", "-o",
                                      "render.pov"},
                                     dir);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The same scene, camera and lights with the object made of POV-Ray's own shapes.
    const std::string scene = read_file(dir + "/render.pov");
    const size_t from = scene.find("#declare YourThing = union {\n");
    const size_t to = scene.find("\n}\n", from);
    ASSERT_NE(to, std::string::npos);
    write_file(dir + "/reference/render.pov",
               scene.substr(0, from) + reference_object(neuron) + scene.substr(to + 3));
    dirs.push_back(dir);
    dirs.push_back(dir + "/reference");
  }
  testing::render_in(root, dirs, "+Irender.pov +Oview.ppm +FP +W320 +H240 -A");
  for (size_t i = 0; i < dirs.size(); i += 2) {
    testing::Ppm zerb, reference;
    for (const std::string& dir : {dirs[i], dirs[i + 1]}) {
      ASSERT_EQ(read_file(dir + "/status"), "0\n") << read_file(dir + "/log");
      EXPECT_EQ(testing::warnings_in(read_file(dir + "/log")), std::vector<std::string>{}) << dir;
    }
    ASSERT_TRUE(testing::read_ppm(read_file(dirs[i] + "/view.ppm"), zerb));
    ASSERT_TRUE(testing::read_ppm(read_file(dirs[i + 1] + "/view.ppm"), reference));
    const std::vector<bool> a = object_pixels(zerb), b = object_pixels(reference);
    size_t object = 0, differ = 0;
    for (size_t p = 0; p < a.size(); ++p) {
      object += b[p];
      differ += a[p] != b[p];
    }
    // One thin link left out shows as 12 pixels or more from each view; the rounding
    // of the scene's numbers moves none here, or a very few.
    EXPECT_GT(object, a.size() / 40) << dirs[i];
    EXPECT_LE(differ, 4u) << dirs[i] << ": " << differ << " of " << object;
  }
}

}  // namespace
}  // namespace zerb
