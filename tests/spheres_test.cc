// Tests of the dot spheres in each language.
#include "scene/spheres.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zerb {
namespace {

// Checks the text written for a single dot in the POV-Ray, Vivid and PolyRay forms. Each case
// starts from default RunSettings, lets its setter change a few fields, writes the dot into a
// string through write_dot_sphere and compares the whole text. The cases mostly concern what is
// left out: transforms that would do nothing, spheres of radius 0, and the object wrapper under
// spheres_only.
struct SphereCase {
  const char* name;
  std::function<void(RunSettings&)> set;
  // Given as x, y, z and radius.
  DotPoint dot;
  const char* text;  // what write_dot_sphere writes
};

TEST(DotSphere, Table) {
  // Changes nothing: the default settings already give the POV-Ray quadric form.
  auto povray = [](RunSettings&) {};
  // Where both transforms appear, scale must come before translate, because POV-Ray scales about
  // the origin. The dot at 1 2 3 with radius 2 would end up centred on 2 4 6 the other way round.
  // A scale is left out at radius 1 and a translate when all three coordinates are zero.
  const SphereCase cases[] = {
      {"quadric at the origin, radius 1: neither scale nor translate", povray, {0, 0, 0, 1},
       "      object {\n"
       "         quadric {\n"
       "            Dot\n"
       "         }\n"
       "         texture { ZERB_Texture }\n"
       "      }\n"},
      {"radius 1 off the origin: translate only", povray, {0, 0, 2, 1},
       "      object {\n"
       "         quadric {\n"
       "            Dot\n"
       "            translate < 0 0 2 >\n"
       "         }\n"
       "         texture { ZERB_Texture }\n"
       "      }\n"},
      {"radius 0.5 at the origin: scale only", povray, {0, 0, 0, 0.5},
       "      object {\n"
       "         quadric {\n"
       "            Dot\n"
       "            scale     < 0.5 0.5 0.5 >\n"
       "         }\n"
       "         texture { ZERB_Texture }\n"
       "      }\n"},
      {"negative zero counts as zero", povray, {-0.0, 0, -0.0, 1},
       "      object {\n"
       "         quadric {\n"
       "            Dot\n"
       "         }\n"
       "         texture { ZERB_Texture }\n"
       "      }\n"},
      {"primitive with pre-texture transforms and a texture name",
       [](RunSettings& s) {
         // The primitive holds its own centre and radius, so no scale or translate of the dot
         // follows it. The transform lines stand before the texture, which therefore is not moved
         // by them.
         s.sphere_primitives = true;
         s.pre_texture_transforms = true;
         s.texture_name = "Gold";
       },
       {1, 2.5, -3, 0.25},
       "      object {\n"
       "         sphere { < 1 2.5 -3 > 0.25 }\n"
       "         translate < transx1 transy1 transz1 >\n"
       "         scale     < scalex1 scaley1 scalez1 >\n"
       "         translate < transx2 transy2 transz2 >\n"
       "         texture { Gold }\n"
       "      }\n"},
      {"spheres_only: the bare body", [](RunSettings& s) { s.spheres_only = true; },
       {1, 2, 3, 2},
       "         quadric {\n"
       "            Dot\n"
       "            scale     < 2 2 2 >\n"
       "            translate < 1 2 3 >\n"
       "         }\n"},
      {"precision 2", [](RunSettings& s) { s.precision = 2; }, {1.0 / 3, 0, 0, 1},
       "      object {\n"
       "         quadric {\n"
       "            Dot\n"
       "            translate < 0.33 0 0 >\n"
       "         }\n"
       "         texture { ZERB_Texture }\n"
       "      }\n"},
      {"POV-Ray radius 0: no sphere", povray, {1, 2, 3, 0}, ""},
      {"POV-Ray radius 0 under spheres_only, primitive: no body",
       [](RunSettings& s) {
         // The radius in this case is -0.0, so the skip must hold for zero of either sign, and for
         // the bare body as well as the full object.
         s.spheres_only = true;
         s.sphere_primitives = true;
       },
       {1, 2, 3, -0.0}, ""},
      {"Vivid exchanges y and z", [](RunSettings& s) { s.format = FORMAT_VIVID; },
       {1, 2, 3, 0.5}, "sphere { center 1 3 2 radius 0.5 }\n"},
      {"Vivid keeps radius 0", [](RunSettings& s) { s.format = FORMAT_VIVID; },
       {1, 2, 3, 0}, "sphere { center 1 3 2 radius 0 }\n"},
      {"PolyRay type 1 names texture and transform",
       [](RunSettings& s) {
         s.format = FORMAT_POLYRAY;
         s.texture_name = "Gold";  // the PolyRay sphere always names ZERB_Texture
       },
       {1, 2, 3, 0.5}, "object { sphere < 1 2 3 >, 0.5 ZERB_Texture ZERB_Transform }\n"},
      {"PolyRay type 2 joins the union",
       [](RunSettings& s) {
         // Type 2 drops the texture and transform names and starts with a plus sign. The radius is
         // 0 here, yet the sphere is still written, unlike in POV-Ray.
         s.format = FORMAT_POLYRAY;
         s.polyray_type = 2;
       },
       {1, 2, 3, 0}, "+  object { sphere < 1 2 3 >, 0 }\n"},
  };
  for (const SphereCase& c : cases) {
    // New settings for each case, so nothing set by one row reaches the next.
    RunSettings s;
    c.set(s);
    // Declared outside the block because it must outlive the stream, which ends before the text is
    // compared.
    std::string text;
    {
      OutStream out(&text);
      write_dot_sphere(out, s, c.dot);
    }
    EXPECT_EQ(text, c.text) << c.name;
  }
}

}  // namespace
}  // namespace zerb
