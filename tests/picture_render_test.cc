// Renders the standalone pictures made for print in POV-Ray 3.7 and checks them from
// their pixels: the ground is the colour asked for, the colour bar runs from the
// map's low colour to its high one, the scale bar is as long as asked, and the legend
// and the object keep apart and off the picture's edges at every shape. A picture is
// also rendered with the object cut out of its scene, and with the extras cut out,
// so that each can be measured on its own under the same camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "color/color.h"
#include "process_util.h"
#include "render_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Rgb {
  int r, g, b;
};

Rgb to_255(const Srgb& c) {
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

struct Picture {
  int width = 0, height = 0;
  std::vector<int> rgb;  // 0 to 255, three a pixel, row by row

  Rgb at(int x, int y) const {
    const int* c = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return {c[0], c[1], c[2]};
  }
};

bool near(const Rgb& a, const Rgb& b, int within = 2) {
  return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within &&
         std::abs(a.b - b.b) <= within;
}

// The box of the pixels `keep` holds for; empty when none does.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
  void add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

template <typename Keep>
Box box_of(const Picture& p, Keep keep) {
  Box box;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (keep(p.at(x, y))) box.add(x, y);
    }
  }
  return box;
}

// Everything but the ground, which the top left pixel shows.
Box drawn_box(const Picture& p) {
  const Rgb ground = p.at(0, 0);
  return box_of(p, [&](const Rgb& c) { return !near(c, ground); });
}

// A scene to render as it is, one of the two halves of one, or without the object.
enum class Cut { kNone, kObjectOnly, kExtrasOnly };

// The object's line is "object { YourThing translate <...> }", the extras after it.
std::string cut_scene(const std::string& scene, Cut cut) {
  const size_t at = scene.find("\nobject { YourThing");
  if (at == std::string::npos || cut == Cut::kNone) return scene;
  const size_t end = scene.find('\n', at + 1) + 1;
  if (cut == Cut::kObjectOnly) return scene.substr(0, end);
  return scene.substr(0, at) + scene.substr(end);
}

struct Job {
  std::string name;
  std::string dir;
  int width, height;
};

class Renders {
 public:
  explicit Renders(const TempDir& root) : root_(root) {}

  // Converts `dots` with `options` into a standalone scene and plans a render of it
  // cut as `cut`; returns the job's index.
  size_t add(const std::string& name, const std::string& dots,
             const std::vector<std::string>& options, int width, int height, Cut cut = Cut::kNone) {
    Job job{name, root_.file(name), width, height};
    std::filesystem::create_directory(job.dir);
    write_file(job.dir + "/dots", dots);
    std::vector<std::string> args = {"/qt", "--standalone", "-i", "dots", "-o", "whole.pov"};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = testing::run_zerb_binary(args, job.dir);
    EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.output;
    write_file(job.dir + "/scene.pov", cut_scene(read_file(job.dir + "/whole.pov"), cut));
    write_file(job.dir + "/render.ini",
               "Input_File_Name=scene.pov\nOutput_File_Name=picture.ppm\nOutput_File_Type=P\n"
               "Antialias=Off\nWidth=" + std::to_string(width) +
                   "\nHeight=" + std::to_string(height) + "\n");
    jobs_.push_back(job);
    return jobs_.size() - 1;
  }

  // Renders every job; afterwards picture(i) is job i's picture.
  void render() {
    std::vector<std::string> dirs;
    for (const Job& job : jobs_) dirs.push_back(job.dir);
    testing::render_in(root_, dirs, "render.ini");
    for (const Job& job : jobs_) {
      const std::string log = read_file(job.dir + "/log");
      EXPECT_EQ(std::atoi(read_file(job.dir + "/status").c_str()), 0) << job.name << "\n" << log;
      Picture picture;
      testing::Ppm ppm;
      if (testing::read_ppm(read_file(job.dir + "/picture.ppm"), ppm)) {
        picture.width = ppm.width;
        picture.height = ppm.height;
        for (int v : ppm.samples) picture.rgb.push_back(v * 255 / ppm.maxval);
      }
      EXPECT_EQ(picture.width, job.width) << job.name << "\n" << log;
      pictures_.push_back(std::move(picture));
    }
  }

  const Picture& picture(size_t i) const { return pictures_[i]; }
  const Job& job(size_t i) const { return jobs_[i]; }

 private:
  const TempDir& root_;
  std::vector<Job> jobs_;
  std::vector<Picture> pictures_;
};

const std::vector<std::string> kLanguages[] = {{}, {"--pov37"}};

std::string language_name(const std::vector<std::string>& language) {
  return language.empty() ? "classic" : "pov37";
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A helix of 30 dots whose values rise from 0 to 2.9 along it.
std::string valued_helix() {
  std::string dots;
  for (int i = 0; i < 30; ++i) {
    const double a = i * 0.6;
    dots += std::to_string(3 * std::cos(a)) + " " + std::to_string(i * 0.15) + " " +
            std::to_string(3 * std::sin(a)) + " 0.5 " + std::to_string(i * 0.1) + "\n";
  }
  return dots;
}

// Eleven dots along x from 0 to 10, radius 0.3: 10.6 across.
std::string line_along_x() {
  std::string dots;
  for (int i = 0; i <= 10; ++i) dots += std::to_string(i) + " 0 0 0.3\n";
  return dots;
}

TEST(PictureRender, TheGroundIsTheColourAsked) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  struct Ground {
    const char* option;  // none: the ground of old
    Srgb color;
  };
  const Ground grounds[] = {
      {nullptr, {0.12f, 0.16f, 0.22f}}, {"white", {1, 1, 1}},   {"black", {0, 0, 0}},
      {"gray", {0.5f, 0.5f, 0.5f}},     {"navy", {0.12f, 0.16f, 0.22f}},
      {"#3366CC", {0x33 / 255.f, 0x66 / 255.f, 0xCC / 255.f}},
  };
  Renders renders(root);
  for (const auto& language : kLanguages) {
    for (const Ground& g : grounds) {
      const std::vector<std::string> options =
          g.option ? with(language, {"--background", g.option}) : language;
      renders.add(language_name(language) + "_" +
                      (g.option ? std::to_string(&g - grounds) : std::string("default")),
                  "0 0 0 1\n", options, 64, 48);
    }
  }
  renders.render();
  size_t i = 0;
  for (size_t l = 0; l < std::size(kLanguages); ++l) {
    for (const Ground& g : grounds) {
      const Picture& p = renders.picture(i);
      const std::string& name = renders.job(i++).name;
      if (p.width == 0) continue;
      const Rgb want = to_255(g.color);
      for (const auto& [x, y] : {std::pair{0, 0}, {p.width - 1, p.height - 1}, {2, p.height / 2}}) {
        const Rgb got = p.at(x, y);
        EXPECT_TRUE(near(got, want)) << name << " at " << x << " " << y << ": " << got.r << " "
                                     << got.g << " " << got.b << ", not " << want.r << " "
                                     << want.g << " " << want.b;
      }
    }
  }
}

// The bar holds the map's first colour at its foot and its last at its head, as the
// map gives them, on a ground that is neither. The bar blends the map's entries: in a
// large picture its end pixels are within a third of an entry of its ends.
TEST(PictureRender, TheColourBarRunsFromTheMapsLowColourToItsHigh) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  const char* maps[] = {"viridis", "magma", "turbo"};
  Renders renders(root);
  for (const auto& language : kLanguages) {
    for (const char* map : maps) {
      renders.add(language_name(language) + "_" + map, valued_helix(),
                  with(language, {"--color", "value", "--colormap", map, "--legend",
                                  "--background", "gray"}),
                  1280, 960, Cut::kExtrasOnly);
    }
  }
  renders.render();
  size_t i = 0;
  for (size_t l = 0; l < std::size(kLanguages); ++l) {
    for (const char* map : maps) {
      const Picture& p = renders.picture(i);
      const std::string& name = renders.job(i++).name;
      if (p.width == 0) continue;
      const std::span<const Srgb> table = colormap_table(*colormap_named(map));
      const Rgb low = to_255(table.front()), high = to_255(table.back());
      const Box at_low = box_of(p, [&](const Rgb& c) { return near(c, low, 3); });
      const Box at_high = box_of(p, [&](const Rgb& c) { return near(c, high, 3); });
      ASSERT_FALSE(at_low.empty()) << name << ": no pixel of the low colour";
      ASSERT_FALSE(at_high.empty()) << name << ": no pixel of the high colour";
      // One bar, upright, in the right half: the high end above the low one.
      EXPECT_LT(at_high.bottom, at_low.top) << name;
      EXPECT_LE(std::abs(at_high.left - at_low.left), 1) << name;
      EXPECT_GT(at_low.left, p.width / 2) << name;
    }
  }
}

TEST(PictureRender, TheLegendWritesTheRangesEndsAndTheMapsName) {
  TempDir root;
  write_file(root.file("dots"), "0 0 0 1 3\n1 0 0 1 4\n");
  for (const auto& language : kLanguages) {
    struct Case {
      std::vector<std::string> options;
      std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{"--range", "-2.5:1e7", "--colormap", "magma"}, {"\"magma\"", "\"-2.5\"", "\"1e+07\""}},
        // The file's own range.
        {{}, {"\"viridis\"", "\"3\"", "\"4\""}},
    };
    for (const Case& c : cases) {
      const auto run = testing::run_zerb_binary(
          with(with({"/qt", "--standalone", "--color", "value", "--legend", "-i", "dots", "-o",
                     "scene.pov"},
                    language),
               c.options),
          root.path());
      ASSERT_EQ(run.exit_code, 0) << run.output;
      const std::string scene = read_file(root.file("scene.pov"));
      for (const std::string& text : c.texts) {
        EXPECT_NE(scene.find("text { ttf \"cyrvetic.ttf\" " + text), std::string::npos)
            << language_name(language) << ": " << text;
      }
    }
  }
}

// The labels of an object a hundredth wide, 9,000 from the origin: white on navy, in the
// right half, where only the legend is.
TEST(PictureRender, TheLegendsTextShowsForATinyObjectFarOut) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  std::string dots;
  for (int i = 0; i < 10; ++i) {
    dots += "5000.00" + std::to_string(i) + " -7000 3000.000" + std::to_string(i % 3) +
            " 0.001 " + std::to_string(i) + "\n";
  }
  Renders renders(root);
  for (const auto& language : kLanguages) {
    renders.add(language_name(language), dots, with(language, {"--color", "value", "--legend"}),
                320, 240, Cut::kExtrasOnly);
  }
  renders.render();
  for (size_t i = 0; i < std::size(kLanguages); ++i) {
    const Picture& p = renders.picture(i);
    if (p.width == 0) continue;
    int ink = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = p.width / 2; x < p.width; ++x) ink += near(p.at(x, y), {255, 255, 255});
    }
    EXPECT_GE(ink, 40) << renders.job(i).name << ": the labels' pixels";
  }
}

// Measured against the object, whose width in the dot file's units is known: the bar
// is as many pixels long as LENGTH units, also when LENGTH is wider than the object.
TEST(PictureRender, TheScaleBarIsTheLengthAsked) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  struct Case {
    const char* length;
    double units;
    int width, height;
  };
  const Case cases[] = {{"4", 4, 320, 240}, {"2.5", 2.5, 180, 320}, {"13", 13, 320, 180}};
  Renders renders(root);
  for (const auto& language : kLanguages) {
    for (const Case& c : cases) {
      const std::vector<std::string> options =
          with(language, {"--view", "front", "--scale-bar", c.length});
      const std::string name = language_name(language) + "_" + c.length;
      renders.add(name + "_object", line_along_x(), options, c.width, c.height, Cut::kObjectOnly);
      renders.add(name + "_bar", line_along_x(), options, c.width, c.height, Cut::kExtrasOnly);
    }
  }
  renders.render();
  size_t i = 0;
  for (size_t l = 0; l < std::size(kLanguages); ++l) {
    for (const Case& c : cases) {
      const Picture& object = renders.picture(i++);
      const Picture& bar = renders.picture(i);
      const std::string& name = renders.job(i++).name;
      if (object.width == 0 || bar.width == 0) continue;
      const Box o = drawn_box(object);
      ASSERT_FALSE(o.empty()) << name;
      const double pixels_per_unit = (o.right - o.left + 1) / 10.6;
      // The longest row of the bar's ink, white on the navy ground.
      int longest = 0, longest_y = -1, longest_x = -1;
      for (int y = 0; y < bar.height; ++y) {
        int run = 0;
        for (int x = 0; x < bar.width; ++x) {
          run = near(bar.at(x, y), {255, 255, 255}) ? run + 1 : 0;
          if (run > longest) {
            longest = run;
            longest_y = y;
            longest_x = x - run + 1;
          }
        }
      }
      EXPECT_NEAR(longest, c.units * pixels_per_unit, 2.0) << name;
      // In the lower left corner, below the object, off the edges.
      EXPECT_GT(longest_y, o.bottom) << name;
      EXPECT_LT(longest_y, bar.height - 1) << name;
      EXPECT_GT(longest_x, 0) << name;
      EXPECT_LT(longest_x + longest, bar.width) << name;
      EXPECT_LT(longest_x, bar.width / 2) << name;
    }
  }
}

// The legend in the right margin, the object framed in what it leaves: apart, each off
// the edges, the object's tightest margin still 5% of the shorter side.
TEST(PictureRender, TheLegendAndTheObjectKeepApartAtEveryShape) {
  TempDir root;
  if (testing::povray_missing(root)) GTEST_SKIP() << "povray is not installed";
  const std::string examples = std::string(ZERB_SOURCE_DIR) + "/examples";
  struct Case {
    std::string name;
    std::string dots;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"bar", valued_helix(), {"--color", "value", "--legend", "--range", "-1000.5:7"}},
      {"types", read_file(examples + "/neuron.swc"),
       {"--swc", "--min-radius", "2", "--color", "type", "--legend", "--background", "white"}},
      {"chains", read_file(examples + "/chains.zrb"),
       {"--color", "chain", "--legend", "--view", "front"}},
  };
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{160, 120}, {192, 108}, {120, 120}, {108, 192}};
  Renders renders(root);
  for (const auto& language : kLanguages) {
    for (const Case& c : cases) {
      for (const Shape& s : shapes) {
        const std::string name = language_name(language) + "_" + c.name + "_" +
                                 std::to_string(s.width) + "x" + std::to_string(s.height);
        const std::vector<std::string> options = with(language, c.options);
        renders.add(name + "_object", c.dots, options, s.width, s.height, Cut::kObjectOnly);
        renders.add(name + "_legend", c.dots, options, s.width, s.height, Cut::kExtrasOnly);
      }
    }
  }
  renders.render();
  for (size_t i = 0; i + 1 < 2 * std::size(kLanguages) * std::size(cases) * std::size(shapes);
       i += 2) {
    const Picture& object = renders.picture(i);
    const Picture& legend = renders.picture(i + 1);
    const std::string& name = renders.job(i).name;
    if (object.width == 0 || legend.width == 0) continue;
    const Box o = drawn_box(object), l = drawn_box(legend);
    ASSERT_FALSE(o.empty()) << name;
    ASSERT_FALSE(l.empty()) << name << ": no legend";
    const int w = object.width, h = object.height;
    const double margin = 0.05 * std::min(w, h);
    const std::string shown = name + ": object " + std::to_string(o.left) + " " +
                              std::to_string(o.top) + " to " + std::to_string(o.right) + " " +
                              std::to_string(o.bottom) + ", legend " + std::to_string(l.left) +
                              " " + std::to_string(l.top) + " to " + std::to_string(l.right) +
                              " " + std::to_string(l.bottom);
    for (const Box& b : {o, l}) {
      EXPECT_TRUE(b.left > 0 && b.top > 0 && b.right < w - 1 && b.bottom < h - 1)
          << shown << ": touches an edge";
    }
    EXPECT_LT(o.right, l.left) << shown;
    EXPECT_GE(w - 1 - l.right, margin * 0.8) << shown;
    const int margins[] = {o.left, o.top, h - 1 - o.bottom, l.left - 1 - o.right};
    // A pixel either way for the edge's rounding.
    EXPECT_NEAR(*std::min_element(std::begin(margins), std::end(margins)), margin, 1.5) << shown;
    for (int m : margins) EXPECT_GE(m, margin - 1.5) << shown;
  }
}

}  // namespace
}  // namespace zerb
