// Tests of the choice of connector for a step, of the cylinder connector in each
// language, and that a step gets exactly one connector text or, only where a text
// would draw something false, none.
#include "connectors/connector.h"

#include <gtest/gtest.h>

#include <string>

#include "connector_util.h"

namespace zerb {
namespace {

std::string step_text(const RunSettings& s, const DotPoint& prev, const DotPoint& cur) {
  return connector_text(s, prev, cur);
}

bool is_cylinder(const std::string& text) {
  return text.find("Connector_1") != std::string::npos;
}
bool is_cone(const std::string& text) {
  return text.find("Connector_2") != std::string::npos;
}

TEST(StepConnector, Choice) {
  const RunSettings pov = settings_for(FORMAT_POVRAY);
  RunSettings cylinders = pov;
  cylinders.cylinders_only = true;
  EXPECT_TRUE(is_cylinder(step_text(pov, {0, 0, 0, 1}, {3, 0, 0, 1})));
  EXPECT_TRUE(is_cone(step_text(pov, {0, 0, 0, 1}, {3, 0, 0, 1.5})));
  EXPECT_TRUE(is_cone(step_text(pov, {0, 0, 0, 1.5}, {3, 0, 0, 1})));
  // Under cylinders only the POV-Ray cylinder keeps the first dot's radius.
  EXPECT_EQ(step_text(cylinders, {0, 0, 0, 1}, {0, 2, 0, 2}),
            "      object {\n"
            "         Connector_1\n"
            "         scale     < 2 1 1 >\n"
            "         rotate    < 0 0 90 >\n"
            "         texture { ZERB_Texture }\n"
            "      }\n");
  EXPECT_EQ(step_text(cylinders, {0, 0, 0, 1}, {1, 0, 0, 2}),
            "      object {\n         Connector_1\n         texture { ZERB_Texture }\n      }\n");
  RunSettings vivid = settings_for(FORMAT_VIVID);
  vivid.cylinders_only = true;
  EXPECT_EQ(step_text(vivid, {0, 0, 0, 1}, {1, 0, 0, 2}),
            "cone   { base 0 0 0 base_radius 1 apex 1 0 0 apex_radius 2 }\n");
  RunSettings poly = settings_for(FORMAT_POLYRAY, 2);
  poly.cylinders_only = true;
  // The first connector of a type 2 union stands without its operator.
  EXPECT_EQ(step_text(poly, {0, 0, 0, 1}, {1, 0, 0, 2}),
            "   object { cone < 0 0 0 >, 1, < 1 0 0 >, 2 }\n");
}

TEST(StepConnector, StepsWithoutText) {
  const OutputFormat formats[] = {FORMAT_POVRAY, FORMAT_VIVID, FORMAT_POLYRAY};
  for (OutputFormat f : formats) {
    for (bool cylinders_only : {false, true}) {
      RunSettings s = settings_for(f, 2);
      s.cylinders_only = cylinders_only;
      SCOPED_TRACE(testing::Message() << "format " << f << ", cylinders " << cylinders_only);
      // One place written two ways.
      EXPECT_EQ(step_text(s, {1, 2, 3, 0.5}, {1.0, 2, 3, 0.5}), "");
      EXPECT_EQ(step_text(s, {1, 2, 3, 2}, {1.0, 2, 3, 0.5}), "");
      // A cylinder of radius 0 is drawn only where a zero radius means nothing.
      EXPECT_EQ(step_text(s, {0, 0, 0, 0}, {2, 0, 0, 0}).empty(), f == FORMAT_POVRAY);
    }
  }
  RunSettings cylinders = settings_for(FORMAT_POVRAY);
  cylinders.cylinders_only = true;
  EXPECT_EQ(step_text(cylinders, {0, 0, 0, 0}, {2, 0, 0, 1}), "");
  EXPECT_TRUE(is_cylinder(step_text(cylinders, {0, 0, 0, 1}, {2, 0, 0, 0})));
  // The cone to a point is drawn.
  EXPECT_TRUE(is_cone(step_text(settings_for(FORMAT_POVRAY), {0, 0, 0, 0}, {2, 0, 0, 1})));
}

// Over a grid of steps full of equal centres, contained, touching and negative
// spheres: every language writes one connector text, or nothing where a text
// would draw something false; and never a nan or an infinity.
TEST(StepConnector, OneTextOrNothingAndAlwaysFinite) {
  const double radii[] = {-2, -1, 0, 0.5, 1, 2, 5};
  const double places[] = {0, 1, -1, 2.5};
  const OutputFormat formats[] = {FORMAT_POVRAY, FORMAT_VIVID, FORMAT_POLYRAY};
  int written = 0;
  for (double r1 : radii) {
    for (double r2 : radii) {
      for (double x : places) {
        for (double y : places) {
          for (double z : places) {
            const DotPoint prev{0, 0, 0, r1};
            const DotPoint cur{x, y, z, r2};
            const ConnectorGeometry g = measure_step(prev, cur);
            for (OutputFormat f : formats) {
              const std::string text = step_text(settings_for(f, 2), prev, cur);
              SCOPED_TRACE(text);
              EXPECT_FALSE(has_nan_or_inf(text));
              if (!step_has_connector(g)) {
                EXPECT_EQ(text, "");
                continue;
              }
              if (f != FORMAT_POVRAY) {
                // One line.
                EXPECT_EQ(text.find('\n'), text.size() - 1);
              } else if (!text.empty()) {
                EXPECT_EQ(text.rfind("      object {\n", 0), 0u);
                EXPECT_EQ(text.find("      object {\n", 1), std::string::npos);
                EXPECT_TRUE(text.ends_with("\n      }\n"));
              } else {
                // Only a cylinder of radius 0: equal radii of 0, or the substitute
                // of a point inside the other sphere.
                const double small = r1 < r2 ? r1 : r2;
                EXPECT_EQ(small, 0.0);
              }
              written += !text.empty();
            }
          }
        }
      }
    }
  }
  EXPECT_GT(written, 0);
}

const std::string kHead = "      object {\n         Connector_1\n";

TEST(CylinderConnector, Examples) {
  const RunSettings pov = settings_for(FORMAT_POVRAY);
  const RunSettings vivid = settings_for(FORMAT_VIVID);
  const RunSettings poly1 = settings_for(FORMAT_POLYRAY, 1);
  const RunSettings poly2 = settings_for(FORMAT_POLYRAY, 2);
  RunSettings gold = settings_for(FORMAT_POLYRAY, 1);
  gold.texture_name = "Gold";
  const DotPoint a{1, 2, 3, 0.5}, b{1, 2, 5, 0.5};
  const std::string ab_placement =
      "         scale     < 2 0.5 0.5 >\n"
      "         rotate    < 0 -90 0 >\n"
      "         translate < 1 2 3 >\n";
  const ConnectorCase cases[] = {
      {"unit step: no transform", pov, {0, 0, 0, 1}, {1, 0, 0, 1}, kHead + kTextureTail},
      {"along +z", pov, a, b, kHead + ab_placement + kTextureTail},
      {"pre-texture transforms", settings_for(FORMAT_POVRAY, 1, true), a, b,
       kHead + ab_placement + kPreTextureTransforms + kTextureTail},
      {"vertical", pov, {0, 0, 0, 2}, {0, 3, 0, 2},
       kHead + "         scale     < 3 2 2 >\n         rotate    < 0 0 90 >\n" + kTextureTail},
      {"both angles", pov, {0, 0, 0, 1}, {1, 1, 0, 1},
       kHead +
           "         scale     < 1.414214 1 1 >\n"
           "         rotate    < 0 0 45 >\n" +
           kTextureTail},
      // Radius 1 alone does not drop the scale, nor length 1 alone.
      {"length 1, radius 2", pov, {5, 0, 0, 2}, {6, 0, 0, 2},
       kHead + "         scale     < 1 2 2 >\n         translate < 5 0 0 >\n" + kTextureTail},
      // The POV-Ray cylinder takes the first dot's radius.
      {"different radii", pov, {0, 0, 0, 1}, {0, 0, -4, 2},
       kHead + "         scale     < 4 1 1 >\n         rotate    < 0 90 0 >\n" + kTextureTail},
      {"different radii, length 1", pov, {0, 0, 0, 1}, {1, 0, 0, 2}, kHead + kTextureTail},
      {"vivid", vivid, a, b, "cone   { base 1 3 2 base_radius 0.5 apex 1 5 2 apex_radius 0.5 }\n"},
      {"vivid, different radii", vivid, {0, 0, 0, 1}, {1, 0, 0, 2},
       "cone   { base 0 0 0 base_radius 1 apex 1 0 0 apex_radius 2 }\n"},
      {"polyray type 1", poly1, a, b,
       "object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 ZERB_Texture ZERB_Transform  }\n"},
      {"polyray type 2", poly2, a, b, "   object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 }\n"},
      {"polyray, texture name", gold, a, b,
       "object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 Gold ZERB_Transform  }\n"},
      {"polyray, pre-texture transforms", settings_for(FORMAT_POLYRAY, 2, true), a, b,
       "   object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 }\n"},
      // A zero length or a zero POV-Ray radius would scale the unit cylinder by 0,
      // which POV-Ray draws at unit size.
      {"length 0", pov, {1, 2, 3, 0.5}, {1.0, 2, 3, 0.5}, ""},
      {"length 0, vivid", vivid, {1, 2, 3, 0.5}, {1.0, 2, 3, 0.5}, ""},
      {"length 0, polyray", poly2, {1, 2, 3, 0.5}, {1.0, 2, 3, 0.5}, ""},
      {"radius 0", pov, {0, 0, 0, 0}, {2, 0, 0, 0}, ""},
      {"radius 0, cur's not", pov, {0, 0, 0, 0}, {2, 0, 0, 1}, ""},
      {"radius 0, vivid", vivid, {0, 0, 0, 0}, {2, 0, 0, 0},
       "cone   { base 0 0 0 base_radius 0 apex 2 0 0 apex_radius 0 }\n"},
      {"radius 0, polyray", poly2, {0, 0, 0, 0}, {2, 0, 0, 0},
       "   object { cone < 0 0 0 >, 0, < 2 0 0 >, 0 }\n"},
  };
  // Every step a cylinder, as cylinders_only has it.
  for (const ConnectorCase& c : cases) {
    RunSettings s = c.settings;
    s.cylinders_only = true;
    EXPECT_EQ(connector_text(s, c.prev, c.cur), c.text) << c.name;
  }
}

// The substitute for a step that has no tangent cone: the POV-Ray cylinder has the
// smaller radius, the other languages keep the two dots' own radii.
TEST(CylinderConnector, SubstituteForNoCone) {
  const DotPoint prev{0, 0, 0, 5}, cur{2, 0, 0, 1}, point{2, 0, 0, 0};
  EXPECT_EQ(connector_text(settings_for(FORMAT_POVRAY), prev, cur),
            kHead + "         scale     < 2 1 1 >\n" + kTextureTail);
  EXPECT_EQ(connector_text(settings_for(FORMAT_POVRAY), prev, point), "");
  EXPECT_EQ(connector_text(settings_for(FORMAT_VIVID), prev, cur),
            "cone   { base 0 0 0 base_radius 5 apex 2 0 0 apex_radius 1 }\n");
}


}  // namespace
}  // namespace zerb
