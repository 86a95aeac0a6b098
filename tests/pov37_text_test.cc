// Tests of the POV-Ray 3.7 text: which items stand, judged on their numbers as
// written, and the object that holds them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "connector_util.h"

namespace zerb {
namespace {

RunSettings pov37(int precision = 6) {
  RunSettings s = settings_for(FORMAT_POV37, 1, false, precision);
  s.no_declarations = true;
  return s;
}

// The item lines of the whole object after `write`, which draws on a scene opened
// at `first`.
std::string items_of(const RunSettings& s, const DotPoint& first,
                     const std::function<void(SceneText&)>& write) {
  const std::string text = language_text(s, [&](SceneText& t) {
    t.open(first, false);
    write(t);
    t.close({}, {}, false);
  });
  const size_t head = text.find(" {\n");
  const size_t tail = text.find("   texture {");
  return text.substr(head + 3, tail - head - 3);
}

// The connector of one step, alone in its object (connectors only).
std::string step_items(const RunSettings& settings, const DotPoint& prev, const DotPoint& cur) {
  RunSettings s = settings;
  s.connectors_only = true;
  return items_of(s, prev, [&](SceneText& t) {
    write_step(t, prev, cur, s.cylinders_only, StepPlace{false, true});  // the scene's first
  });
}

// Where nothing stands, the object holds a sphere of radius 0 at the first dot.
std::string nothing_at(double x, double y, double z) {
  return "   sphere { <" + std::to_string(static_cast<int>(x)) + ", " +
         std::to_string(static_cast<int>(y)) + ", " + std::to_string(static_cast<int>(z)) +
         ">, 0 }\n";
}

TEST(Pov37Connector, JudgedOnTheNumbersAsWritten) {
  RunSettings cyl = pov37();
  cyl.cylinders_only = true;
  const struct {
    const char* name;
    RunSettings s;
    DotPoint prev, cur;
    std::string items;
  } cases[] = {
      {"cylinder",
       pov37(),
       {0, 0, 0, 1},
       {0, 2, 0, 1},
       "   cylinder { <0, 0, 0>, <0, 2, 0>, 1 open }\n"},
      // POV-Ray stops on a cylinder or cone whose ends are written alike.
      {"ends alike at the precision",
       pov37(3),
       {1, 0, 0, 1},
       {1.0004, 0, 0, 1},
       nothing_at(1, 0, 0)},
      // -0 and 0 are one place to POV-Ray, whatever their texts.
      {"ends at 0 and -0", pov37(0), {0.3, 1, 3, 1}, {-0.4, 1, 3, 1}, nothing_at(0, 1, 3)},
      {"cone ends at 0 and -0",
       pov37(0),
       {0.2, 0, 0, 0.3},
       {-0.2, 0, 0, 0.25},
       nothing_at(0, 0, 0)},
      {"ends apart at a finer precision",
       pov37(4),
       {1, 0, 0, 1},
       {1.0004, 0, 0, 1},
       "   cylinder { <1, 0, 0>, <1.0004, 0, 0>, 1 open }\n"},
      {"cylinder radius written as 0",
       pov37(2),
       {0, 0, 0, 0.004},
       {2, 0, 0, 0.004},
       nothing_at(0, 0, 0)},
      {"cylinders only take prev's radius",
       cyl,
       {0, 0, 0, 1},
       {2, 0, 0, 0.5},
       "   cylinder { <0, 0, 0>, <2, 0, 0>, 1 open }\n"},
      {"cylinders only from a dot of radius 0",
       cyl,
       {0, 0, 0, 0},
       {2, 0, 0, 1},
       nothing_at(0, 0, 0)},
      {"cone",
       pov37(),
       {0, 0, 0, 2},
       {10, 0, 0, 1},
       "   cone { <0.2, 0, 0>, 1.989975, <10.1, 0, 0>, 0.994987 open }\n"},
      {"cone to a point",
       pov37(),
       {0, 0, 0, 2},
       {10, 0, 0, 0},
       "   cone { <0.4, 0, 0>, 1.959592, <10, 0, 0>, 0 open }\n"},
      {"cone whose radii are both written as 0",
       pov37(1),
       {0, 0, 0, 0.02},
       {10, 0, 0, 0.01},
       nothing_at(0, 0, 0)},
      // The tangent cone is shorter than its step: here it rounds to nothing.
      {"cone ends alike", pov37(0), {0, 0, 0, 2}, {1.2, 0, 0, 1}, nothing_at(0, 0, 0)},
      {"one sphere holds the other", pov37(), {0, 0, 0, 5}, {2, 0, 0, 1}, nothing_at(0, 0, 0)},
      {"spheres touching from inside", pov37(), {0, 0, 0, 3}, {2, 0, 0, 1}, nothing_at(0, 0, 0)},
      // Negative radii are drawn as their absolute values.
      {"opposite radii: a cylinder",
       pov37(),
       {0, 0, 0, 1},
       {3, 0, 0, -1},
       "   cylinder { <0, 0, 0>, <3, 0, 0>, 1 open }\n"},
      {"negative radii: the cone of |r|",
       pov37(),
       {0, 0, 0, -2},
       {10, 0, 0, 1},
       "   cone { <0.2, 0, 0>, 1.989975, <10.1, 0, 0>, 0.994987 open }\n"},
      {"negative radius held by the other sphere",
       pov37(),
       {0, 0, 0, -5},
       {2, 0, 0, 1},
       nothing_at(0, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(step_items(c.s, c.prev, c.cur), c.items) << c.name;
  }
}

TEST(Pov37Sphere, RadiusAsWritten) {
  const DotPoint origin{0, 0, 0, 1};
  auto sphere = [&](int precision, const DotPoint& d) {
    return items_of(pov37(precision), origin, [&](SceneText& t) { t.sphere(d); });
  };
  const std::string first = "   sphere { <0, 0, 0>, 1 }\n";
  EXPECT_EQ(sphere(6, {1, 2, 3, -0.5}), first + "   sphere { <1, 2, 3>, 0.5 }\n");
  EXPECT_EQ(sphere(2, {1, 2, 3, 0.004}), first);
  EXPECT_EQ(sphere(3, {1, 2, 3, 0.004}), first + "   sphere { <1, 2, 3>, 0.004 }\n");
}

// Over a grid of steps full of equal centres, contained, touching, negative and
// far-off spheres: at most one item a step, never ends written alike, never a nan
// or an infinity.
TEST(Pov37Connector, OneItemOrNothingAndAlwaysFinite) {
  const double radii[] = {-2, -1, 0, 0.5, 1, 2, 5};
  const double places[] = {0, 1, -1, 2.5, 1e-9, 1e300};
  int written = 0;
  for (double r1 : radii) {
    for (double r2 : radii) {
      for (double x : places) {
        for (double y : places) {
          const DotPoint prev{0, 0, 0, r1};
          const DotPoint cur{x, y, 1, r2};
          const std::string items = step_items(pov37(), prev, cur);
          SCOPED_TRACE(items);
          EXPECT_FALSE(has_nan_or_inf(items));
          ASSERT_EQ(items.find('\n'), items.size() - 1);
          if (items.rfind("   sphere", 0) == 0) continue;
          ++written;
          const size_t a = items.find('<'), a_end = items.find('>');
          const size_t b = items.find('<', a_end), b_end = items.find('>', b);
          EXPECT_NE(items.substr(a, a_end - a), items.substr(b, b_end - b));
        }
      }
    }
  }
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace zerb
