// Renders zerb's scenes, its mesh turned into a mesh2, and POV-Ray's own
// sphere_sweep of the same dots as flat silhouettes in POV-Ray 3.7, and requires
// the same pixels from every angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "process_util.h"
#include "render_util.h"

namespace zerb {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Dot {
  double x, y, z, r;
};

// A scene language that POV-Ray 3.7 reads: the options that select it, and the text
// around the include that lets the scene read it.
struct Language {
  const char* name;
  std::vector<std::string> options;
  const char* before_include;
  const char* after_include;
  bool absolute_radii;  // draws a dot of negative radius as one of its absolute value
  bool mesh;            // an OBJ mesh, which the test turns into POV-Ray's mesh2
  size_t differ_per_mille_tenths;  // the pixels that may differ, in tenths of a per mille
};

// Dots of negative radius are compared only in the languages that draw them at their
// absolute value.
const Language kLanguages[] = {
    {"classic", {}, "#version 1.0\n", "#version 3.7;\n", false, false, 20},
    {"pov37", {"--pov37"}, "", "", true, false, 20},
    // Its facets stand out by up to 1 - cos(pi / 24) of a radius: a few more pixels.
    {"mesh", {"--obj", "/9"}, "", "", true, true, 50},
};

std::string vector_text(double x, double y, double z);

// The OBJ mesh of zerb as POV-Ray's mesh2, the object YourThing.
std::string mesh2_of(const std::string& obj) {
  std::string vertices, normals, faces;
  size_t vertex_count = 0, face_count = 0;
  std::istringstream lines(obj);
  for (std::string line; std::getline(lines, line);) {
    double x, y, z;
    unsigned a, b, c;
    if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3) {
      vertices += (vertex_count++ ? ", " : "") + vector_text(x, y, z);
    } else if (std::sscanf(line.c_str(), "vn %lf %lf %lf", &x, &y, &z) == 3) {
      normals += (normals.empty() ? "" : ", ") + vector_text(x, y, z);
    } else if (std::sscanf(line.c_str(), "f %u//%*u %u//%*u %u//%*u", &a, &b, &c) == 3) {
      char face[64];
      std::snprintf(face, sizeof face, "<%u, %u, %u>", a - 1, b - 1, c - 1);
      faces += (face_count++ ? ", " : "") + std::string(face);
    }
  }
  const std::string n = std::to_string(vertex_count);
  return "#declare YourThing = mesh2 {\n  vertex_vectors { " + n + ", " + vertices +
         " }\n  normal_vectors { " + n + ", " + normals + " }\n  face_indices { " +
         std::to_string(face_count) + ", " + faces + " }\n  texture { Flat }\n}\n";
}

struct ShapeCase {
  const char* name;
  std::string dots;                  // the dot file
  std::vector<std::string> options;  // besides the language's
};

// A helix of three turns rising along y, its radius tapering from 0.6 to 0.2.
std::string tapering_helix(int n) {
  std::string text;
  char line[96];
  for (int i = 0; i < n; ++i) {
    const double f = static_cast<double>(i) / n;
    const double t = 6.0 * std::numbers::pi * f;
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.3f\n", 4.0 * std::cos(t), -3.0 + 6.0 * f,
                  4.0 * std::sin(t), 0.6 - 0.4 * f);
    text += line;
  }
  return text;
}

const ShapeCase kCases[] = {
    {"tapering_helix", tapering_helix(30), {}},
    {"closed_ring",
     "3 0 0 0.5\n2 2 0.5 0.8\n0 3 0 0.8\n-2 2 -0.5 0.4\n-3 0 0 0.3\n0 -3 0 1\n",
     {"/c"}},
    // A chain of one dot is a sphere; two blank lines make one break.
    {"several_chains",
     "0 0 0 0.5\n2 0 0 0.5\n2 2 0 0.9\n\n; next chain\n5 0 0 0.4\n\n\n5 3 1 0.7\n"
     "6 4 1 0.2\n8 4 0 0.2\n",
     {"/m"}},
    // Tips of radius 0 at both ends and in the middle; without /m the chain goes on
    // across the blank line.
    {"zero_radius_tips", "0 0 0 0\n2 0.5 0 0.8\n4 0 0 0.8\n6 1 0 0\n\n8 0 1 0.5\n9.5 0 1 0\n", {}},
    // A sphere inside the next one, one inside the one before, and one dot twice.
    {"contained_spheres",
     "0 0 0 0.5\n3 0 0 1.2\n3.3 0.3 0 0.4\n5 1 0 0.6\n5.1 1 0 1.5\n8 0 0 0.5\n8.0 0 0 0.7\n"
     "9 2 0 0.5\n",
     {}},
    {"negative_radii", "0 0 0 -0.5\n2 0 0 -0.5\n3 1 0 -0.9\n5 1 1 0.4\n6 2 0 -0.4\n", {}},
    // Turns of 90 degrees and more, and back on itself.
    {"sharp_corners",
     "0 0 0 0.6\n2 0 0 0.5\n2 2 0 0.7\n0.5 2.2 0.3 0.4\n2.5 1.5 0 0.5\n2.5 1.5 2 0.3\n"
     "-1 1.5 2 0.8\n",
     {}},
};

// The dots of a dot file by chain: one chain, or one for each stretch between blank
// lines under /m; a closed chain ends with its first dot again.
std::vector<std::vector<Dot>> chains_of(const ShapeCase& c) {
  const bool multiple = std::count(c.options.begin(), c.options.end(), "/m") > 0;
  const bool closed = std::count(c.options.begin(), c.options.end(), "/c") > 0;
  std::vector<std::vector<Dot>> chains(1);
  std::istringstream in(c.dots);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(";")) continue;
    Dot d;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &d.x, &d.y, &d.z, &d.r) == 4) {
      chains.back().push_back(d);
    } else if (multiple && !chains.back().empty()) {
      chains.emplace_back();
    }
  }
  if (chains.back().empty()) chains.pop_back();
  const Dot first = chains.front().front();
  const Dot last = chains.front().back();
  if (closed && (first.x != last.x || first.y != last.y || first.z != last.z)) {
    chains.front().push_back(first);
  }
  return chains;
}

bool has_negative_radius(const std::vector<std::vector<Dot>>& chains) {
  for (const std::vector<Dot>& chain : chains) {
    for (const Dot& d : chain) {
      if (d.r < 0) return true;
    }
  }
  return false;
}

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string vector_text(double x, double y, double z) {
  char text[128];
  std::snprintf(text, sizeof text, "<%.9g, %.9g, %.9g>", x, y, z);
  return text;
}

// What POV-Ray itself makes of the dots: a linear sphere sweep is the union of the
// spheres and the cones that touch each neighbouring pair, or, where one sphere
// holds the other, the larger sphere; it needs two points, so a lone dot is a sphere.
std::string sweep_scene(const std::vector<std::vector<Dot>>& chains) {
  std::vector<std::string> items;
  for (const std::vector<Dot>& chain : chains) {
    if (chain.size() == 1) {
      const Dot& d = chain.front();
      if (d.r != 0) {
        items.push_back("sphere { " + vector_text(d.x, d.y, d.z) + ", " +
                        number_text(std::fabs(d.r)) + " }\n");
      }
      continue;
    }
    std::string sweep = "sphere_sweep { linear_spline " + std::to_string(chain.size()) + ",\n";
    for (const Dot& d : chain) {
      sweep += "  " + vector_text(d.x, d.y, d.z) + ", " + number_text(std::fabs(d.r)) + "\n";
    }
    items.push_back(sweep + "}\n");
  }
  // POV-Ray warns about a union of one.
  std::string text = items.size() == 1 ? "object {\n" : "union {\n";
  for (const std::string& item : items) text += item;
  return text + "texture { Flat }\n}\n";
}

// Orthographic views from three directions, none straight down, a frame of an
// animation each, each framed tightly around the spheres as that view sees them.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kViews = 3;

struct Vec {
  double x, y, z;
};
Vec operator*(double s, Vec v) { return {s * v.x, s * v.y, s * v.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec unit(Vec v) { return (1 / std::sqrt(dot(v, v))) * v; }
std::string text_of(Vec v) { return vector_text(v.x, v.y, v.z); }

std::string camera_text(const std::vector<std::vector<Dot>>& chains) {
  const Vec looking[kViews] = {{-0.3, -0.5, 1}, {-1, -0.3, -0.2}, {0.4, -1, 0.6}};
  std::string arrays[4];  // location, direction, right and up of each view
  for (const Vec& look : looking) {
    const Vec d = unit(look);
    const Vec r = unit(cross({0, 1, 0}, d));
    const Vec u = cross(d, r);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const std::vector<Dot>& chain : chains) {
      for (const Dot& dot_ : chain) {
        const Vec p = {dot_.x, dot_.y, dot_.z};
        const double along[3] = {dot(p, r), dot(p, u), dot(p, d)};
        for (int i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], along[i] - std::fabs(dot_.r));
          hi[i] = std::max(hi[i], along[i] + std::fabs(dot_.r));
        }
      }
    }
    const double height = 1.08 * std::max(hi[1] - lo[1], (hi[0] - lo[0]) * kHeight / kWidth);
    const Vec at = 0.5 * (lo[0] + hi[0]) * r + 0.5 * (lo[1] + hi[1]) * u + (lo[2] - 1) * d;
    const Vec views[4] = {at, d, height * kWidth / kHeight * r, height * u};
    for (int i = 0; i < 4; ++i) {
      if (!arrays[i].empty()) arrays[i] += ", ";
      arrays[i] += text_of(views[i]);
    }
  }
  const std::string n = std::to_string(kViews);
  const char* const names[4] = {"Locations", "Directions", "Rights", "Ups"};
  std::string text;
  for (int i = 0; i < 4; ++i) {
    text += "#declare ";
    text += names[i];
    text += " = array[" + n + "] {" + arrays[i] + "}\n";
  }
  return text +
         "camera { orthographic location Locations[frame_number]\n"
         "  direction Directions[frame_number] right Rights[frame_number] up Ups[frame_number] }\n";
}

const char* const kHeader =
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1.0 }\n"
    "#declare Flat = texture { pigment { color rgb 1 } finish { ambient 1 diffuse 0 } }\n";

// A picture reduced to lit and dark pixels.
struct Silhouette {
  std::vector<bool> lit;
};

bool read_ppm(const std::string& path, Silhouette& out) {
  testing::Ppm picture;
  if (!testing::read_ppm(read_file(path), picture)) return false;
  out.lit.assign(picture.samples.size() / 3, false);
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    if (2 * picture.samples[i] > picture.maxval) out.lit[i / 3] = true;
  }
  return true;
}

// One render of a case in a language; the sweep of a case is rendered once.
struct Render {
  const ShapeCase* c;
  const Language* language;  // null for the sweep
  std::string dir;           // its folder, holding its scene, log and pictures
};

TEST(Shape, ScenesMatchPovRaysOwnSphereSweep) {
  TempDir root;
  if (testing::povray_missing(root)) {
    GTEST_SKIP() << "povray is not installed: the shapes were not compared "
                    "(apt-get install povray; CI installs it)";
  }
  std::vector<Render> renders;
  for (const ShapeCase& c : kCases) {
    const auto chains = chains_of(c);
    const std::string camera = camera_text(chains);
    const std::string dir = root.file(c.name);
    std::filesystem::create_directories(dir + "/sweep");
    write_file(dir + "/sweep/render.pov", kHeader + camera + sweep_scene(chains));
    renders.push_back({&c, nullptr, dir + "/sweep"});
    write_file(dir + "/dots.zrb", c.dots);
    for (const Language& language : kLanguages) {
      if (has_negative_radius(chains) && !language.absolute_radii) continue;
      const std::string lang_dir = dir + "/" + language.name;
      std::filesystem::create_directory(lang_dir);
      std::vector<std::string> args = language.options;
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {"/qt", "/tFlat", "/i", "../dots.zrb", "/o",
                               language.mesh ? "scene.obj" : "scene.inc"});
      const auto run = testing::run_zerb_binary(args, lang_dir);
      ASSERT_EQ(run.exit_code, 0) << c.name << " " << language.name << "\n" << run.output;
      if (language.mesh) {
        write_file(lang_dir + "/scene.inc", mesh2_of(read_file(lang_dir + "/scene.obj")));
      }
      write_file(lang_dir + "/render.pov", kHeader + camera + language.before_include +
                                               "#include \"scene.inc\"\n" + language.after_include +
                                               "object { YourThing }\n");
      renders.push_back({&c, &language, lang_dir});
    }
  }
  std::string jobs;
  for (const Render& r : renders) jobs += r.dir + "\n";
  write_file(root.file("jobs"), jobs);
  // Renders spend most of their time starting up and waiting, so several run at once.
  const std::string script =
      "xargs -P 8 -I{} sh -c 'cd \"{}\" && povray +Irender.pov +Oview +FP +W" +
      std::to_string(kWidth) + " +H" + std::to_string(kHeight) + " -A -D +KFI0 +KFF" +
      std::to_string(kViews - 1) + " > log 2>&1; echo $? > status' < jobs";
  ASSERT_EQ(testing::run_process("/bin/sh", {"-c", script}, root.path()).exit_code, 0);

  for (const Render& r : renders) {
    const std::string name =
        r.c->name + std::string(" ") + (r.language ? r.language->name : "sweep");
    ASSERT_EQ(std::atoi(read_file(r.dir + "/status").c_str()), 0) << name << "\n"
                                                                  << read_file(r.dir + "/log");
    if (r.language == nullptr) continue;
    for (int view = 0; view < kViews; ++view) {
      const std::string frame = "/view" + std::to_string(view) + ".ppm";
      Silhouette want, got;
      ASSERT_TRUE(read_ppm(root.file(r.c->name) + "/sweep" + frame, want)) << name << frame;
      ASSERT_TRUE(read_ppm(r.dir + frame, got)) << name << frame;
      ASSERT_EQ(got.lit.size(), want.lit.size()) << name << frame;
      size_t differ = 0, lit = 0;
      for (size_t p = 0; p < want.lit.size(); ++p) {
        differ += got.lit[p] != want.lit[p];
        lit += want.lit[p];
      }
      EXPECT_GT(lit, want.lit.size() / 50) << name << frame << ": too little in view";
      // At most 0.2 % of the pixels may differ (0.5 % for the mesh).
      EXPECT_LE(differ * 10000, want.lit.size() * r.language->differ_per_mille_tenths)
          << name << frame << ": " << differ << " of " << want.lit.size() << " pixels differ";
    }
  }
}

}  // namespace
}  // namespace zerb
