// Tests of the cylinder connector in each scene language.
#include "connectors/cylinder.h"

#include <gtest/gtest.h>

#include <string>

#include "connector_util.h"

namespace zerb {
namespace {

// Pins the exact text written for one cylinder step between two dots, in POV-Ray, Vivid and both
// Polyray types. A table test goes from settings and a pair of dots to the expected string, where
// an empty string means that nothing is written. A second test calls the text writer directly,
// with geometry measured from the dots and a radius handed in apart from them. POV-Ray
// expectations are put together from this head, the placement lines that apply, and a shared
// texture tail.
const std::string kHead = "      object {\n         Connector_1\n";

TEST(CylinderConnector, Examples) {
  const RunSettings pov = settings_for(FORMAT_POVRAY);
  const RunSettings vivid = settings_for(FORMAT_VIVID);
  const RunSettings poly1 = settings_for(FORMAT_POLYRAY, 1);
  const RunSettings poly2 = settings_for(FORMAT_POLYRAY, 2);
  RunSettings gold = settings_for(FORMAT_POLYRAY, 1);
  gold.texture_name = "Gold";
  const DotPoint a{1, 2, 3, 0.5}, b{1, 2, 5, 0.5};
  // From a to b is 2 along +z. The unit cylinder lies along x, so the length goes into the x scale
  // and the radius 0.5 into y and z; turning -90 about y then takes +x to +z. The move to a comes
  // last because scale and rotate act about the origin.
  const std::string ab_placement =
      "         scale     < 2 0.5 0.5 >\n"
      "         rotate    < 0 -90 0 >\n"
      "         translate < 1 2 3 >\n";
  // A transform that changes nothing is left out: no scale when length and radius are both 1, no
  // rotate for a step along +x, no translate from the origin. Vivid swaps y and z, so 1 2 3
  // becomes 1 3 2.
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
      {"polyray type 2", poly2, a, b, "object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 }\n"},
      {"polyray, texture name", gold, a, b,
       "object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 Gold ZERB_Transform  }\n"},
      {"polyray, pre-texture transforms", settings_for(FORMAT_POLYRAY, 2, true), a, b,
       "object { cone < 1 2 3 >, 0.5, < 1 2 5 >, 0.5 }\n"},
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
       "object { cone < 0 0 0 >, 0, < 2 0 0 >, 0 }\n"},
  };
  for (const ConnectorCase& c : cases) {
    EXPECT_EQ(connector_text(write_cylinder_connector, c.settings, c.prev, c.cur), c.text)
        << c.name;
  }
}

// The cone writer's substitute: the POV-Ray radius is the one handed in, the other
// languages keep the two dots' own radii.
TEST(CylinderConnector, TextWithOtherRadius) {
  // The radii differ so that the output shows which one was used: taking prev's would give a
  // POV-Ray scale of 2 5 5.
  const DotPoint prev{0, 0, 0, 5}, cur{2, 0, 0, 1};
  const ConnectorGeometry g = measure_step(prev, cur);
  auto text = [&](const RunSettings& s, double radius) {
    std::string t;
    {
      // The inner scope destroys the stream before t is returned.
      OutStream out(&t);
      write_cylinder_text(out, s, prev, cur, g, radius);
    }
    return t;
  };
  EXPECT_EQ(text(settings_for(FORMAT_POVRAY), 1),
            kHead + "         scale     < 2 1 1 >\n" + kTextureTail);
  // The zero check looks at the radius handed in: nothing is written although both dots have a
  // radius above 0.
  EXPECT_EQ(text(settings_for(FORMAT_POVRAY), 0), "");
  EXPECT_EQ(text(settings_for(FORMAT_VIVID), 1),
            "cone   { base 0 0 0 base_radius 5 apex 2 0 0 apex_radius 1 }\n");
}

}  // namespace
}  // namespace zerb
