// Tests of the standalone scene pieces: the framing as POV-Ray's camera sees it, and
// the texts that name what the scene needs.
#include "text/standalone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/view_framing.h"
#include "text_util.h"

namespace zerb {
namespace {

using testing::text_of;

// The three numbers "x, y, z" after `label`.
Vector3 point_after(const std::string& text, const std::string& label) {
  // The first match counts, so the label has to be distinct in the text; the tests pass it with
  // its opening "<". A missing label is recorded with EXPECT rather than ASSERT, because gtest's
  // ASSERT macros return without a value and this function returns one. The caller then goes on
  // with a default vector.
  const size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return {};
  const char* p = text.c_str() + at + label.size();
  char* end = nullptr;
  Vector3 v;
  // strtod skips leading blanks but not commas, and leaves `end` on the character where the number
  // stopped. For "1, 2, 3" it stops at the first comma, so the next read starts one character
  // further on.
  v.x = std::strtod(p, &end);
  v.y = std::strtod(end + 1, &end);  // past the comma
  v.z = std::strtod(end + 1, &end);
  return v;
}

Vector3 difference(const Vector3& a, const Vector3& b) { return a - b; }
// There is no check for length zero, which would give NaN in all three parts. The camera's
// location and look_at must therefore differ, and sky must not be parallel to the direction
// between them.
Vector3 unit(const Vector3& a) {
  const double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

// Centre and radius of a sphere. The radius may be negative; the framing test measures with its
// absolute value.
struct Dot {
  double x, y, z, r;
};

// The numbers of "#declare ZERB_Height = (max((H / ...), (W / ...))": the framed box's
// height and width.
void framed_size(const std::string& tail, double& width, double& height) {
  // The function is void because ASSERT needs that, so the results go out through the references.
  // On a failed match they keep what the caller put there, and the callers start them at 0. In
  // "(max((12 / ...), (8 / ..." the first number, 12, is the height and the second, 8, the width.
  const std::string label = "#declare ZERB_Height = (max((";
  const size_t at = tail.find(label);
  ASSERT_NE(at, std::string::npos) << tail;
  char* end = nullptr;
  height = std::strtod(tail.c_str() + at + label.size(), &end);
  const size_t w = tail.find("), (", static_cast<size_t>(end - tail.c_str()));
  ASSERT_NE(w, std::string::npos) << tail;
  // The 4 is the length of "), (", which was searched for from the end of the height onwards.
  width = std::strtod(tail.c_str() + w + 4, nullptr);
}

// The orthographic camera of a tail as POV-Ray builds it from location, sky and
// look_at: the picture's centre is the location, its axes right and up.
struct SeenCamera {
  Vector3 location, forward, right, up;
  double width = 0, height = 0;
  double distance = 0;  // to the point looked at

  explicit SeenCamera(const std::string& tail) {
    location = point_after(tail, "location <");
    const Vector3 ahead = difference(point_after(tail, "look_at <"), location);
    distance = std::sqrt(dot(ahead, ahead));
    forward = unit(ahead);
    // With sky (0, 1, 0) and forward (0, 0, 1) the product is (1, 0, 0), so +x points right. A sky
    // that is not perpendicular to forward makes the product shorter than 1, hence the scaling.
    right = unit(cross(point_after(tail, "sky <"), forward));
    // Forward and right are perpendicular unit vectors, so this product already has length 1.
    up = cross(forward, right);
    framed_size(tail, width, height);
  }
};

// The view goes into both the settings and the framing, and the two must agree. Each call fills a
// new framing, so no dots carry over between cases.
std::string tail_for(const std::vector<Dot>& dots, View view, int precision) {
  RunSettings s;
  s.precision = precision;
  s.view = view;
  ViewFraming f(view);
  for (const Dot& d : dots) f.add(d.x, d.y, d.z, d.r);
  return text_of([&](OutStream& o) { write_standalone_tail(o, s, f); });
}

// Eleven dots from the origin onwards. With a step of 1 the spheres span 10 + 2 * 0.3 = 10.6 along
// the line but just 0.6 across it, a very uneven box.
std::vector<Dot> line_of(double dx, double dy, double dz) {
  std::vector<Dot> dots;
  for (int i = 0; i <= 10; ++i) dots.push_back({dx * i, dy * i, dz * i, 0.3});
  return dots;
}

// The framing tests loop over this list, so a new view has to be added by hand to be covered.
constexpr View kViews[] = {View::kIso,   View::kFront, View::kBack,  View::kLeft,
                           View::kRight, View::kTop,   View::kBottom};

// The camera is read back from the written text, not from the framing code, and the spheres are
// projected on its axes. The upper bounds show that nothing is cut off, the lower ones that no
// room is wasted. In the bent chain's front view x runs from -1 - 0.5 = -1.5 to 1 + 0.8 = 1.8, so
// a tight picture is 3.3 wide and reaches 1.65 to each side of x = 0.15.
TEST(StandaloneFraming, FramesTheDotsSpheresTightlyFromEveryView) {
  struct Case {
    const char* name;
    std::vector<Dot> dots;
  };
  const Case cases[] = {
      {"a bent chain at the origin", {{-1, 0, 0, 0.5}, {0, 1, 0.5, -0.25}, {1, 0.5, -1, 0.8}}},
      {"0.01 wide, far from the origin", {{5000, -7000, 3000, 0.001}, {5000.01, -6999.99, 3000.01, 0.002}}},
      {"10,000 wide, far from the origin", {{95000, -3000, -55000, 100}, {105000, 3000, -45000, 300}}},
      {"flat, no height", {{-50, 2, -50, 0}, {50, 2, 50, 0}, {50, 2, -50, 0}}},
      {"a line along x", line_of(1, 0, 0)},
      {"a line along y", line_of(0, 1, 0)},
      {"a line along z", line_of(0, 0, 1)},
  };
  for (const Case& c : cases) {
    for (View view : kViews) {
      const std::string tail = tail_for(c.dots, view, 6);
      const SeenCamera camera(tail);
      const std::string where = std::string(c.name) + ", " + std::string(view_name(view));
      // The reach of the spheres from the picture's centre, and their nearest depth.
      double across = 0, upward = 0, nearest = INFINITY;
      for (const Dot& d : c.dots) {
        const Vector3 p = difference(Vector3{d.x, d.y, d.z}, camera.location);
        const double r = std::fabs(d.r);
        // An orthographic picture does not shrink with depth, so the sideways offset plus the
        // radius is the reach. Left and right share one maximum, so a picture of the right width
        // but off centre is caught too: its farther side reaches past half the width.
        across = std::max(across, std::fabs(dot(p, camera.right)) + r);
        upward = std::max(upward, std::fabs(dot(p, camera.up)) + r);
        nearest = std::min(nearest, dot(p, camera.forward) - r);
      }
      // The camera stands two half-diagonals of the framed box away.
      const double size = camera.distance;
      // The slack grows with the camera's distance, since the same allowance could not suit scenes
      // 0.01 and 10,000 wide.
      EXPECT_LE(across, camera.width / 2 + 1e-6 * size) << where << "\n" << tail;
      EXPECT_LE(upward, camera.height / 2 + 1e-6 * size) << where << "\n" << tail;
      // Tight on both axes, but for a box side too thin for POV-Ray to place a camera.
      EXPECT_GE(across, camera.width / 2 - 1e-4 * size - 1e-4) << where << "\n" << tail;
      EXPECT_GE(upward, camera.height / 2 - 1e-4 * size - 1e-4) << where << "\n" << tail;
      // An orthographic camera shows only what lies ahead of it.
      EXPECT_GT(nearest, 0) << where << "\n" << tail;
    }
  }
}

TEST(StandaloneFraming, ShowsTheDotsAsWrittenAtFewDecimals) {
  // 1234.567 -2345.671 3456.789 0.006 is written at /2 as 1234.57 -2345.67 3456.79 0.01.
  const std::vector<Dot> read = {{1234.567, -2345.671, 3456.789, 0.006}};
  const Dot written = {1234.57, -2345.67, 3456.79, 0.01};
  for (View view : kViews) {
    const std::string tail = tail_for(read, view, 2);
    const SeenCamera camera(tail);
    const Vector3 p = difference(Vector3{written.x, written.y, written.z}, camera.location);
    EXPECT_LE(std::fabs(dot(p, camera.right)) + written.r, camera.width / 2) << tail;
    EXPECT_LE(std::fabs(dot(p, camera.up)) + written.r, camera.height / 2) << tail;
  }
}

TEST(StandaloneFraming, CameraNumbersCarryTheDigitsTheSceneNeedsAtAnyPrecision) {
  const std::vector<Dot> tiny = {{5000, -7000, 3000, 0.001}, {5000.01, -6999.99, 3000.01, 0.002}};
  const std::vector<Dot> huge = {{95000, -3000, -55000, 100}, {105000, 3000, -45000, 300}};
  // At 0 decimals both dots of the tiny scene would round to 5000, -7000, 3000 and its size would
  // vanish, so the camera's numbers cannot simply follow the precision of the dots.
  for (int precision : {0, 2, 9}) {
    for (const std::vector<Dot>& dots : {tiny, huge}) {
      ViewFraming f(View::kIso);
      for (const Dot& d : dots) f.add(d.x, d.y, d.z, d.r);
      // The expected values come from the same dots, view and precision that tail_for uses, so a
      // difference can come only from how the numbers are written.
      const StandaloneView v = frame_view(f, precision);
      const std::string tail = tail_for(dots, View::kIso, precision);
      for (const auto& [label, place] : {std::pair{"location <", v.location},
                                         std::pair{"look_at <", v.look_at}}) {
        const Vector3 off = difference(point_after(tail, label), place);
        // The error is measured against the scene's radius, as the two scenes differ in width
        // about a million times.
        EXPECT_LE(std::sqrt(dot(off, off)), 1e-4 * v.radius) << "precision " << precision;
      }
      double width = 0, height = 0;
      framed_size(tail, width, height);
      EXPECT_NEAR(width, v.width, 1e-4 * v.radius) << "precision " << precision;
      EXPECT_NEAR(height, v.height, 1e-4 * v.radius) << "precision " << precision;
    }
  }
}

TEST(StandaloneFraming, ANonFiniteOrZeroSizedSceneStillGetsAWorkingCamera) {
  // The first scene is one point of radius 0, so its box has no size. In the second the width is
  // 1e308 + 1e308, which exceeds the largest double and overflows to infinity.
  const std::vector<std::vector<Dot>> cases = {
      {{3, 4, 5, 0}}, {{1e308, 1, 1, 1}, {-1e308, 1, 1, 1}}};
  for (const std::vector<Dot>& dots : cases) {
    const std::string tail = tail_for(dots, View::kFront, 9);
    EXPECT_EQ(tail.find("nan"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("inf"), std::string::npos) << tail;
    // POV-Ray refuses a camera within 1e-5 of the point it looks at, and a picture
    // of no width.
    const Vector3 off = difference(point_after(tail, "look_at <"), point_after(tail, "location <"));
    // The limit asked for here is ten times the distance at which POV-Ray refuses the camera.
    EXPECT_GE(std::sqrt(dot(off, off)), 1e-4) << tail;
    double width = 0, height = 0;
    framed_size(tail, width, height);
    EXPECT_GT(width, 0) << tail;
    EXPECT_GT(height, 0) << tail;
  }
}

TEST(StandaloneViews, EachLooksWhereItsNameSaysWithPovRaysAxes) {
  struct Case {
    const char* name;
    View view;
    Vector3 forward;
    Vector3 up;
  };
  // The iso up is the y axis with its part along forward taken out. For forward (-1, -1, 2) /
  // sqrt(6) that leaves (-1, 5, 2) / 6, and the two are perpendicular: 1 - 5 + 4 = 0.
  const Case cases[] = {
      {"front", View::kFront, {0, 0, 1}, {0, 1, 0}},
      {"back", View::kBack, {0, 0, -1}, {0, 1, 0}},
      {"left", View::kLeft, {1, 0, 0}, {0, 1, 0}},
      {"right", View::kRight, {-1, 0, 0}, {0, 1, 0}},
      {"top", View::kTop, {0, -1, 0}, {0, 0, 1}},
      {"bottom", View::kBottom, {0, 1, 0}, {0, 0, -1}},
      {"iso", View::kIso, unit({-1, -1, 2}), unit({-1, 5, 2})},
  };
  for (const Case& c : cases) {
    // The name is looked up in both directions, so the two functions cannot drift apart for these
    // views.
    EXPECT_EQ(view_named(c.name), c.view) << c.name;
    EXPECT_EQ(view_name(c.view), c.name);
    const ViewAxes a = view_axes(c.view);
    for (const auto& [got, want] : {std::pair{a.forward, c.forward}, std::pair{a.up, c.up}}) {
      const Vector3 off = difference(got, want);
      EXPECT_LT(std::sqrt(dot(off, off)), 1e-12) << c.name;
    }
    // Left-handed, as POV-Ray's camera: right = up x forward.
    const Vector3 off = difference(a.right, cross(a.up, a.forward));
    EXPECT_LT(std::sqrt(dot(off, off)), 1e-12) << c.name;
  }
  // Names are matched with their case, and an unknown or empty name gives no view instead of a
  // default one.
  EXPECT_EQ(view_named("Front"), std::nullopt);
  EXPECT_EQ(view_named(""), std::nullopt);
}

TEST(StandaloneText, NamesWhatTheSceneUses) {
  struct Case {
    const char* name;
    const char* options;  // letters: d /d, s /s, o /so, c /co, b /bs, t /sc, g /tGold, 7 --pov37
    const char* text;
  };
  // The /d rows show how the list shrinks: Dot drops out with primitive spheres or with connectors
  // only, but comes back when quadric spheres bound the connectors. With primitive spheres and no
  // connectors just the texture's name remains.
  const Case cases[] = {
      {"declarations, default texture", "",
       "#declare ZERB_Texture = texture { ZERB_Texture phong 0.4 phong_size 20 }\n\n"},
      {"declarations, own texture", "g",
       "#declare Gold = texture { ZERB_Texture phong 0.4 phong_size 20 }\n\n"},
      {"declarations, own texture, POV-Ray 3.7", "g7",
       "#declare Gold = texture { ZERB_Texture finish { phong 0.4 phong_size 20 } }\n\n"},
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
    // A letter that is missing sets its flag to false, whatever the default. The texture name and
    // the format keep their defaults unless g or 7 is given.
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
  // Plain names stay bare, while a blank or a quote puts the whole argument in single quotes. A
  // quote inside closes the quoted part, adds an escaped quote and opens a new part. A line break
  // becomes "?", since it would end the comment and leave the rest of the name as scene code.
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
  // The line breaks on both sides make the directive stand on a line of its own.
  EXPECT_NE(
      text_of([&](OutStream& out) { write_standalone_head(out, pov37); }).find("\n#version 3.7;\n"),
      std::string::npos);
}

}  // namespace
}  // namespace zerb
