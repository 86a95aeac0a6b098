// Renders standalone scenes in POV-Ray 3.7 as they are, with no other file, and
// checks the pictures from their pixels: the object framed with a margin of 5% of the
// shorter side on the tighter axis and centred, at any picture shape and from every
// view, and lit so that its shadow side reads and a highlight shows, on any ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cases_util.h"
#include "format_rows_util.h"
#include "process_util.h"
#include "render_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A picture read from a binary PPM (P6).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<int> rgb;  // three values a pixel, row by row

  const int* pixel(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
  // Rec. 709 luma of the pixel's values as written, 0 to 1.
  double luma(int x, int y) const {
    const int* c = pixel(x, y);
    return (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
  }
};

// False unless `bytes` is a whole P6 file.
bool read_ppm(const std::string& bytes, Picture& p) {
  testing::Ppm ppm;
  if (!testing::read_ppm(bytes, ppm)) return false;
  p.width = ppm.width;
  p.height = ppm.height;
  p.rgb.resize(ppm.samples.size());
  for (size_t i = 0; i < ppm.samples.size(); ++i) p.rgb[i] = ppm.samples[i] * 255 / ppm.maxval;
  return true;
}

// The box around every pixel that differs from the top left one, the background.
struct Region {
  int left, top, right, bottom;  // inclusive
  bool empty() const { return right < left; }
};

bool is_object(const Picture& p, int x, int y) {
  const int* background = p.pixel(0, 0);
  const int* c = p.pixel(x, y);
  bool differs = false;
  for (int k = 0; k < 3; ++k) differs = differs || std::abs(c[k] - background[k]) > 2;
  return differs;
}

Region object_region(const Picture& p) {
  Region r = {p.width, p.height, -1, -1};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!is_object(p, x, y)) continue;
      r.left = std::min(r.left, x);
      r.right = std::max(r.right, x);
      r.top = std::min(r.top, y);
      r.bottom = std::max(r.bottom, y);
    }
  }
  return r;
}

std::string line_of_dots(char axis) {
  std::string dots;
  for (int i = 0; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    dots += (axis == 'x' ? n : "0") + " " + (axis == 'y' ? n : "0") + " " +
            (axis == 'z' ? n : "0") + " 0.3\n";
  }
  return dots;
}

std::string tiny_far_dots() {
  std::string dots;
  for (int i = 0; i < 10; ++i) {
    dots += "5000.00" + std::to_string(i) + " -7000 3000.000" + std::to_string(i % 3) + " 0.001\n";
  }
  return dots;
}

std::string huge_far_dots() {
  std::string dots;
  for (int i = 0; i <= 10; ++i) {
    dots += std::to_string(100000 + 1000 * i) + " " + std::to_string(i % 2 * 2000) + " " +
            std::to_string(-50000 + 300 * i) + " " + std::to_string(100 + 20 * i) + "\n";
  }
  return dots;
}

// The luma of the object's pixels whose eight neighbours are the object's too: the
// edge pixels are partly background. Sorted.
std::vector<double> inner_luma(const Picture& p) {
  std::vector<double> found;
  for (int y = 1; y + 1 < p.height; ++y) {
    for (int x = 1; x + 1 < p.width; ++x) {
      bool inner = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) inner = inner && is_object(p, x + dx, y + dy);
      }
      if (inner) found.push_back(p.luma(x, y));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct RenderCase {
  std::string name;
  std::string dots;
  std::vector<std::string> options;
  bool examples = false;  // one of the examples: rendered at every shape and lit
};

// The tiny and far cases are framed with room for the rounding of the object's
// numbers; at /2 that room is most of the picture.
std::vector<RenderCase> render_cases() {
  std::vector<RenderCase> cases = {
      {"tiny_far", tiny_far_dots(), {}},
      {"huge_far", huge_far_dots(), {}},
      {"single_dot", "3 4 5 2\n", {}},
      {"line_x", line_of_dots('x'), {}},
      {"line_y", line_of_dots('y'), {}},
      {"line_z", line_of_dots('z'), {}},
  };
  const std::string examples = std::string(ZERB_SOURCE_DIR) + "/examples";
  for (const std::string& file : testing::list_dir(examples)) {
    const std::filesystem::path path(file);
    if (path.extension() != ".zrb") continue;
    RenderCase c{"example_" + path.stem().string(), read_file(examples + "/" + file), {}, true};
    // The examples meant for /c and /m, also with them.
    if (c.name == "example_ring") cases.push_back({c.name + "_closed", c.dots, {"/c"}, true});
    if (c.name == "example_chains") cases.push_back({c.name + "_multiple", c.dots, {"/m"}, true});
    cases.push_back(c);
  }
  // The tree, its thin tips made wide enough to show in the smallest picture: the
  // framing holds every branch, from the radii as drawn.
  cases.push_back({"example_neuron", read_file(examples + "/neuron.swc"),
                   {"--swc", "--min-radius", "2"}, true});
  return cases;
}

// What a picture is checked for.
enum class Check {
  kWhole,   // the whole object in view, touching no edge
  kFramed,  // and framed: margins and centring
  kLit,     // framed, and the light: shadow side and highlight
};

struct Job {
  std::string name;
  std::string dir;
  bool pov37 = false;
  int width = 0, height = 0;
  Check check = Check::kWhole;
};

// The picture shapes: 4:3, 16:9, 1:1 and 9:16, small.
struct Shape {
  int width, height;
};
constexpr Shape kShapes[] = {{160, 120}, {192, 108}, {120, 120}, {108, 192}};
constexpr Shape kLitShape = {640, 480};

class Jobs {
 public:
  explicit Jobs(const TempDir& root) : root_(root) {}

  // A job that converts `dots` with `options` and renders the scene.
  void convert(const std::string& name, const std::string& dots, std::vector<std::string> options,
               Shape shape, Check check) {
    Job job = add(name, shape, check);
    job.pov37 = std::find(options.begin(), options.end(), "--pov37") != options.end();
    jobs_.back().pov37 = job.pov37;
    write_file(job.dir + "/dots.zrb", dots);
    std::vector<std::string> args = {"/qt", "--standalone", "-i", "dots.zrb", "-o", "scene.pov"};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = testing::run_zerb_binary(args, job.dir);
    ASSERT_EQ(run.exit_code, 0) << job.name << "\n" << run.output;
  }

  // A job that renders the scene text `scene` as it is.
  void scene(const std::string& name, const std::string& scene, bool pov37) {
    Job job = add(name, kShapes[0], Check::kWhole);
    jobs_.back().pov37 = pov37;
    write_file(job.dir + "/scene.pov", scene);
  }

  // Renders them all at once, each at its own size, and checks the pictures.
  void render_and_check() const;

 private:
  Job add(const std::string& name, Shape shape, Check check) {
    Job job{name, root_.file(name), false, shape.width, shape.height, check};
    std::filesystem::create_directory(job.dir);
    // POV-Ray takes its settings from an ini file named on its command line.
    write_file(job.dir + "/render.ini",
               "Input_File_Name=scene.pov\nOutput_File_Name=picture.ppm\nOutput_File_Type=P\n"
               "Width=" + std::to_string(shape.width) + "\nHeight=" +
                   std::to_string(shape.height) +
                   (check == Check::kLit ? "\nAntialias=On\n" : "\nAntialias=Off\n"));
    jobs_.push_back(job);
    return job;
  }

  const TempDir& root_;
  std::vector<Job> jobs_;
};

void check_framing(const Job& job, const Region& r) {
  const int margins[4] = {r.left, job.width - 1 - r.right, r.top, job.height - 1 - r.bottom};
  const double want = 0.05 * std::min(job.width, job.height);
  const int tightest = *std::min_element(margins, margins + 4);
  const std::string shown = job.name + ": margins left " + std::to_string(margins[0]) +
                            ", right " + std::to_string(margins[1]) + ", top " +
                            std::to_string(margins[2]) + ", bottom " + std::to_string(margins[3]);
  // A pixel either way for the edge's antialiasing and rounding.
  EXPECT_LE(std::fabs(tightest - want), 1.0) << shown;
  EXPECT_LE(std::abs(margins[0] - margins[1]), 0.02 * job.width) << shown;
  EXPECT_LE(std::abs(margins[2] - margins[3]), 0.02 * job.height) << shown;
}

void check_light(const Job& job, const Picture& picture) {
  const std::vector<double> luma = inner_luma(picture);
  ASSERT_GE(luma.size(), 400u) << job.name;
  const size_t tail = luma.size() / 20;
  double darkest = 0, brightest = 0;
  for (size_t i = 0; i < tail; ++i) {
    darkest += luma[i];
    brightest += luma[luma.size() - 1 - i];
  }
  EXPECT_GE(darkest, 0.15 * brightest)
      << job.name << ": the darkest 5% " << darkest / tail << ", the brightest " << brightest / tail;
  // A highlight: some pixels, one in two hundred, at least half as bright again as
  // the median.
  const double median = luma[luma.size() / 2];
  EXPECT_GE(luma[luma.size() - 1 - luma.size() / 200], 1.5 * median)
      << job.name << ": median " << median << ", brightest " << luma.back();
}

void Jobs::render_and_check() const {
  std::vector<std::string> dirs;
  for (const Job& job : jobs_) dirs.push_back(job.dir);
  testing::render_in(root_, dirs, "render.ini");
  for (const Job& job : jobs_) {
    const std::string log = read_file(job.dir + "/log");
    EXPECT_EQ(std::atoi(read_file(job.dir + "/status").c_str()), 0) << job.name << "\n" << log;
    if (job.pov37) {
      EXPECT_TRUE(testing::warnings_in(log).empty()) << job.name << "\n" << log;
    }
    Picture picture;
    ASSERT_TRUE(read_ppm(read_file(job.dir + "/picture.ppm"), picture)) << job.name << "\n" << log;
    ASSERT_EQ(picture.width, job.width) << job.name;
    ASSERT_EQ(picture.height, job.height) << job.name;
    const Region r = object_region(picture);
    ASSERT_FALSE(r.empty()) << job.name << ": nothing in the picture";
    EXPECT_TRUE(r.left > 0 && r.top > 0 && r.right < job.width - 1 && r.bottom < job.height - 1)
        << job.name << ": the object touches an edge, " << r.left << " " << r.top << " to "
        << r.right << " " << r.bottom;
    if (job.check != Check::kWhole) check_framing(job, r);
    if (job.check == Check::kLit) check_light(job, picture);
  }
}

// The arguments of each format that writes a scene to render as it is; not held in
// a variable, which another file's static table might not have filled yet.
std::vector<std::vector<std::string>> standalone_languages() {
  std::vector<std::vector<std::string>> languages;
  for (const FormatRow& row : format_rows()) {
    if (row.takes_standalone) languages.push_back(testing::format_args(row));
  }
  return languages;
}

std::string suffix_of(const std::vector<std::string>& language) {
  std::string suffix;
  if (!language.empty()) suffix.append("_").append(language[0], 2);
  return suffix;
}

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// Each language on its own, so that they render side by side.
void frame_every_object_at_every_shape(const std::vector<std::string>& language) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  Jobs jobs(root);
  for (const RenderCase& c : render_cases()) {
    for (const Shape& shape : kShapes) {
      if (!c.examples && &shape != kShapes) continue;
      jobs.convert(c.name + suffix_of(language) + "_" + std::to_string(shape.width) + "x" +
                       std::to_string(shape.height),
                   c.dots, with(c.options, language), shape, Check::kFramed);
    }
  }
  jobs.render_and_check();
}

class StandaloneRenderEach : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(StandaloneRenderEach, FramesEveryObjectAtEveryShape) {
  frame_every_object_at_every_shape(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Language, StandaloneRenderEach,
                         ::testing::ValuesIn(standalone_languages()),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           return info.param.empty() ? std::string("classic")
                                                     : info.param[0].substr(2);
                         });

TEST(StandaloneRender, LightsEveryExampleSoItsShadowSideReadsWithAHighlight) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  Jobs jobs(root);
  for (const std::vector<std::string>& language : standalone_languages()) {
    for (const RenderCase& c : render_cases()) {
      if (!c.examples) continue;
      jobs.convert(c.name + suffix_of(language), c.dots, with(c.options, language), kLitShape,
                   Check::kLit);
    }
  }
  jobs.render_and_check();
}

// The lights and the default texture read on the lightest and darkest grounds too.
TEST(StandaloneRender, LightsEveryExampleAsWellOnWhiteAndOnBlack) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  Jobs jobs(root);
  for (const std::vector<std::string>& language : standalone_languages()) {
    for (const char* ground : {"white", "black"}) {
      for (const RenderCase& c : render_cases()) {
        if (!c.examples) continue;
        jobs.convert(c.name + suffix_of(language) + "_" + ground, c.dots,
                     with(with(c.options, language), {"--background", ground}), kLitShape,
                     Check::kLit);
      }
    }
  }
  jobs.render_and_check();
}

TEST(StandaloneRender, FramesEveryViewAndShowsTheStoredScenesWhole) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  Jobs jobs(root);
  const std::string spiral = read_file(std::string(ZERB_SOURCE_DIR) + "/examples/spiral.zrb");
  for (const char* view : {"front", "back", "left", "right", "top", "bottom", "iso"}) {
    jobs.convert(std::string("view_") + view, spiral, {"--pov37", "--view", view}, kShapes[0],
                 Check::kFramed);
  }
  // Written as 1234.56 and 1234.57, radius 0.01: no wider than the dots as read
  // and the rounding, which the camera must allow for, so not framed tightly.
  for (const std::vector<std::string>& language : standalone_languages()) {
    jobs.convert("tiny_far_at_2" + suffix_of(language),
                 "1234.56 -2345.67 3456.78 0.005\n1234.57 -2345.67 3456.78 0.005\n",
                 with({"/2"}, language), kShapes[0], Check::kWhole);
  }
  // Under /c1 a cylinder keeps its first dot's radius up to the next dot, past that
  // dot's sphere.
  jobs.convert("cylinders_only", "0 0 0 1\n4 0 0 0.1\n0 4 0 0.1\n", {"/c1", "--pov37"},
               kShapes[0], Check::kWhole);
  // The golden standalone scenes too, but for those that leave declarations to the user.
  for (const testing::SceneCase& c : testing::load_scene_cases()) {
    if (!testing::case_has_option(c, "-standalone") || testing::case_has_option(c, "d") ||
        !testing::file_exists(c.dir + "/scene.expected")) {
      continue;
    }
    jobs.scene("case_" + c.name, read_file(c.dir + "/scene.expected"),
               testing::case_has_option(c, "-pov37"));
  }
  jobs.render_and_check();
}

}  // namespace
}  // namespace zerb
