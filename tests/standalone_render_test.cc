// Renders standalone scenes in POV-Ray 3.7 as they are, with no other file, and
// checks that each picture shows the whole object: the pixels that differ from the
// background touch no edge and span at least a third of the width or height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cases_util.h"
#include "process_util.h"
#include "render_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A picture read from a binary PPM (P6).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<int> rgb;  // three values a pixel, row by row

  const int* pixel(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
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

Region object_region(const Picture& p) {
  Region r = {p.width, p.height, -1, -1};
  const int* background = p.pixel(0, 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int* c = p.pixel(x, y);
      bool differs = false;
      for (int k = 0; k < 3; ++k) differs = differs || std::abs(c[k] - background[k]) > 2;
      if (!differs) continue;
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

struct RenderCase {
  std::string name;
  std::string dots;
  std::vector<std::string> options;
};

std::vector<RenderCase> render_cases() {
  std::vector<RenderCase> cases = {
      {"tiny_far", tiny_far_dots(), {}},
      // Written as 1234.56 and 1234.57, radius 0.01: no wider than the dots as read
      // and the rounding, which the camera must allow for.
      {"tiny_far_at_2", "1234.56 -2345.67 3456.78 0.005\n1234.57 -2345.67 3456.78 0.005\n", {"/2"}},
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
    RenderCase c{"example_" + path.stem().string(), read_file(examples + "/" + file), {}};
    // The examples meant for /c and /m, also with them.
    if (c.name == "example_ring") cases.push_back({c.name + "_closed", c.dots, {"/c"}});
    if (c.name == "example_chains") cases.push_back({c.name + "_multiple", c.dots, {"/m"}});
    cases.push_back(c);
  }
  return cases;
}

TEST(StandaloneRender, EveryPictureShowsTheWholeObject) {
  TempDir root;
  if (testing::run_process("/bin/sh", {"-c", "command -v povray"}, root.path()).exit_code != 0) {
    GTEST_SKIP() << "povray is not installed: the standalone scenes were not rendered";
  }
  struct Job {
    std::string name;
    std::string dir;
    bool pov37;
  };
  std::vector<Job> jobs;
  const std::vector<std::vector<std::string>> languages = {{}, {"--pov37"}};
  for (const std::vector<std::string>& language : languages) {
    for (const RenderCase& c : render_cases()) {
      Job job{c.name, "", !language.empty()};
      for (const std::string& o : language) job.name += o;
      job.dir = root.file(job.name);
      std::filesystem::create_directory(job.dir);
      write_file(job.dir + "/dots.zrb", c.dots);
      std::vector<std::string> args = {"/qt", "--standalone", "-i", "dots.zrb", "-o", "scene.pov"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), language.begin(), language.end());
      const auto run = testing::run_zerb_binary(args, job.dir);
      ASSERT_EQ(run.exit_code, 0) << job.name << "\n" << run.output;
      jobs.push_back(job);
    }
  }
  // The golden standalone scenes too, but for those that leave declarations to the user.
  for (const testing::SceneCase& c : testing::load_scene_cases()) {
    if (!testing::case_has_option(c, "-standalone") || testing::case_has_option(c, "d") ||
        !testing::file_exists(c.dir + "/scene.expected")) {
      continue;
    }
    Job job{"case_" + c.name, root.file("case_" + c.name), testing::case_has_option(c, "-pov37")};
    std::filesystem::create_directory(job.dir);
    write_file(job.dir + "/scene.pov", read_file(c.dir + "/scene.expected"));
    jobs.push_back(job);
  }

  std::vector<std::string> dirs;
  for (const Job& job : jobs) dirs.push_back(job.dir);
  testing::render_in(root, dirs,
                     "+Iscene.pov +Opicture.ppm +FP +W" + std::to_string(kWidth) + " +H" +
                         std::to_string(kHeight) + " -A");

  for (const Job& job : jobs) {
    const std::string log = read_file(job.dir + "/log");
    EXPECT_EQ(std::atoi(read_file(job.dir + "/status").c_str()), 0) << job.name << "\n" << log;
    if (job.pov37) {
      EXPECT_TRUE(testing::warnings_in(log).empty()) << job.name << "\n" << log;
    }
    Picture picture;
    ASSERT_TRUE(read_ppm(read_file(job.dir + "/picture.ppm"), picture)) << job.name << "\n" << log;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const Region r = object_region(picture);
    ASSERT_FALSE(r.empty()) << job.name << ": nothing in the picture";
    EXPECT_TRUE(r.left > 0 && r.top > 0 && r.right < kWidth - 1 && r.bottom < kHeight - 1)
        << job.name << ": the object touches an edge, " << r.left << " " << r.top << " to "
        << r.right << " " << r.bottom;
    EXPECT_TRUE(3 * (r.right - r.left + 1) >= kWidth || 3 * (r.bottom - r.top + 1) >= kHeight)
        << job.name << ": the object spans " << r.right - r.left + 1 << " x "
        << r.bottom - r.top + 1;
  }
}

}  // namespace
}  // namespace zerb
