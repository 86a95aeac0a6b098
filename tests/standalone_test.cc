// Tests of the standalone scene pieces: the framing as POV-Ray's camera sees it, and
// the texts that name what the scene needs.
#include "scene/standalone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "text_util.h"

namespace zerb {
namespace {

using testing::text_of;

// The three numbers "x, y, z" after `label`.
Vec3 point_after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return {};
  const char* p = text.c_str() + at + label.size();
  char* end = nullptr;
  Vec3 v;
  v.x = std::strtod(p, &end);
  v.y = std::strtod(end + 1, &end);  // past the comma
  v.z = std::strtod(end + 1, &end);
  return v;
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 unit(const Vec3& a) {
  const double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The camera of a tail as POV-Ray builds it from location and look_at, with its
// default picture plane: 1.33 wide and 1 high at distance 1, sky y.
struct SeenCamera {
  Vec3 location, forward, right, up;

  explicit SeenCamera(const std::string& tail) {
    location = point_after(tail, "location <");
    forward = unit(minus(point_after(tail, "look_at  <"), location));
    right = unit(cross({0, 1, 0}, forward));
    up = cross(forward, right);
  }

  // How far from the picture's centre `p` shows, as a share of the half width or
  // half height, whichever is more; infinity behind the camera.
  double reach(const Vec3& p) const {
    const Vec3 d = minus(p, location);
    const double depth = dot(d, forward);
    if (depth <= 0) return INFINITY;
    return std::max(std::fabs(dot(d, right) / depth) / 0.665, std::fabs(dot(d, up) / depth) / 0.5);
  }

  // The most of the corners of `e`.
  double reach(const SceneExtents& e) const {
    double most = 0;
    for (double x : {e.min_x, e.max_x})
      for (double y : {e.min_y, e.max_y})
        for (double z : {e.min_z, e.max_z}) most = std::max(most, reach(Vec3{x, y, z}));
    return most;
  }
};

std::string tail_for(const SceneExtents& e, int precision) {
  RunSettings s;
  s.precision = precision;
  return text_of([&](OutStream& o) { write_standalone_tail(o, s, e); });
}

TEST(StandaloneFraming, ShowsTheWholeBoxWithAMarginAndFillsThePicture) {
  struct Case {
    const char* name;
    SceneExtents e;  // max_x, min_x, max_y, min_y, max_z, min_z
  };
  const Case cases[] = {
      {"unit cube at the origin", {1, -1, 1, -1, 1, -1}},
      {"0.01 wide, far from the origin", {5000.01, 5000, -6999.99, -7000, 3000.01, 3000}},
      {"10,000 wide, far from the origin", {105000, 95000, 3000, -3000, -45000, -55000}},
      {"flat, no height", {50, -50, 2, 2, 50, -50}},
      {"a line along x", {10.3, -0.3, 0.3, -0.3, 0.3, -0.3}},
      {"a line along y", {0.3, -0.3, 10.3, -0.3, 0.3, -0.3}},
      {"a line along z", {0.3, -0.3, 0.3, -0.3, 10.3, -0.3}},
  };
  for (const Case& c : cases) {
    const std::string tail = tail_for(c.e, 6);
    const double reach = SeenCamera(tail).reach(c.e);
    EXPECT_LE(reach, 0.95) << c.name << "\n" << tail;
    EXPECT_GE(reach, 0.8) << c.name << "\n" << tail;
  }
}

TEST(StandaloneFraming, ShowsTheDotsAsWrittenAtFewDecimals) {
  // 1234.567 -2345.671 3456.789 0.006 is written at /2 as 1234.57 -2345.67 3456.79 0.01.
  const SceneExtents read = {1234.573, 1234.561, -2345.665, -2345.677, 3456.795, 3456.783};
  const SceneExtents written = {1234.58, 1234.56, -2345.66, -2345.68, 3456.8, 3456.78};
  const std::string tail = tail_for(read, 2);
  const double reach = SeenCamera(tail).reach(written);
  EXPECT_LE(reach, 0.95) << tail;
  EXPECT_GE(reach, 0.3) << tail;
}

TEST(StandaloneFraming, CameraNumbersCarryTheDigitsTheSceneNeedsAtAnyPrecision) {
  const SceneExtents tiny = {5000.01, 5000, -6999.99, -7000, 3000.01, 3000};
  const SceneExtents huge = {105000, 95000, 3000, -3000, -45000, -55000};
  for (int precision : {0, 2, 9}) {
    for (const SceneExtents& e : {tiny, huge}) {
      const StandaloneView v = frame_extents(e, precision);
      const Vec3 written = point_after(tail_for(e, precision), "location <");
      const Vec3 off = minus(written, v.location);
      EXPECT_LE(std::sqrt(dot(off, off)), 1e-4 * v.radius) << "precision " << precision;
    }
  }
}

TEST(StandaloneFraming, ANonFiniteOrZeroSizedSceneStillGetsAWorkingCamera) {
  for (const SceneExtents& e :
       {SceneExtents{3, 3, 4, 4, 5, 5}, SceneExtents{INFINITY, -INFINITY, 1, -1, 1, -1}}) {
    const std::string tail = tail_for(e, 9);
    EXPECT_EQ(tail.find("nan"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("inf"), std::string::npos) << tail;
    // POV-Ray refuses a camera within 1e-5 of the point it looks at.
    const Vec3 off = minus(point_after(tail, "look_at  <"), point_after(tail, "location <"));
    EXPECT_GE(std::sqrt(dot(off, off)), 1e-4) << tail;
  }
}

TEST(StandaloneText, NamesWhatTheSceneUses) {
  struct Case {
    const char* name;
    const char* options;  // letters: d /d, s /s, o /so, c /co, b /bs, t /sc, g /tGold, 7 --pov37
    const char* text;
  };
  const Case cases[] = {
      {"declarations, default texture", "", ""},
      {"declarations, own texture", "g", "#declare Gold = texture { ZERB_Texture }\n\n"},
      {"no declarations", "d",
       "// Declare here what /d left out: ZERB_Texture, Dot, Connector_1 and Connector_2.\n\n"},
      {"no declarations, primitive spheres only", "dsog",
       "// Declare here what /d left out: Gold.\n\n"},
      {"no declarations, connectors bounded by quadric spheres", "dcb",
       "// Declare here what /d left out: ZERB_Texture, Dot, Connector_1 and Connector_2.\n\n"},
      {"no declarations, connectors only", "dc",
       "// Declare here what /d left out: ZERB_Texture, Connector_1 and Connector_2.\n\n"},
      {"no declarations, transforms", "dst",
       "// Declare here what /d left out: ZERB_Texture, Connector_1 and Connector_2;\n"
       "// for /sc also transx1, transy1, transz1, transx2, transy2, transz2, scalex1,\n"
       "// scaley1 and scalez1.\n\n"},
  };
  for (const Case& c : cases) {
    RunSettings s;
    const std::string o = c.options;
    s.no_declarations = o.find('d') != std::string::npos;
    s.sphere_primitives = o.find('s') != std::string::npos;
    s.spheres_only = o.find('o') != std::string::npos;
    s.connectors_only = o.find('c') != std::string::npos;
    s.sphere_bounds = o.find('b') != std::string::npos;
    s.pre_texture_transforms = o.find('t') != std::string::npos;
    if (o.find('g') != std::string::npos) s.texture_name = "Gold";
    if (o.find('7') != std::string::npos) s.format = FORMAT_POV37;
    EXPECT_EQ(text_of([&](OutStream& out) { write_standalone_names(out, s); }), c.text) << c.name;
  }
}

TEST(StandaloneText, TheCommandLineIsOneShellWordInOneCommentLine) {
  struct Case {
    const char* output_name;
    const char* command;
  };
  const Case cases[] = {
      {"ZERB.POV", "povray +IZERB.POV\n"},
      {"out/my-scene_2.pov", "povray +Iout/my-scene_2.pov\n"},
      {"my scene.pov", "povray '+Imy scene.pov'\n"},
      {"it's.pov", "povray '+Iit'\\''s.pov'\n"},
      {"two\nlines.pov", "povray '+Itwo?lines.pov'\n"},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.output_name = c.output_name;
    const std::string head = text_of([&](OutStream& out) { write_standalone_head(out, s); });
    EXPECT_EQ(head, std::string("// Render it with: ") + c.command + "#version 1.0\n\n")
        << c.output_name;
  }
  RunSettings pov37;
  pov37.format = FORMAT_POV37;
  EXPECT_NE(
      text_of([&](OutStream& out) { write_standalone_head(out, pov37); }).find("\n#version 3.7;\n"),
      std::string::npos);
}

}  // namespace
}  // namespace zerb
