// Tests of the choice of connector for a step, and that a step gets exactly one
// connector text or, only where a text would draw something false, none.
#include "connectors/connector.h"

#include <gtest/gtest.h>

#include <string>

#include "connector_util.h"

namespace zerb {
namespace {

std::string step_text(const RunSettings& s, const DotPoint& prev, const DotPoint& cur) {
  return connector_text(write_step_connector, s, prev, cur);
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
  EXPECT_EQ(step_text(poly, {0, 0, 0, 1}, {1, 0, 0, 2}),
            "object { cone < 0 0 0 >, 1, < 1 0 0 >, 2 }\n");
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

}  // namespace
}  // namespace zerb
