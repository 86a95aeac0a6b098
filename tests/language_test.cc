// Tests of each language's scene text through the interface the generation pass
// writes through: dot spheres, union operators and the frame of scene and groups,
// the pieces the whole-scene cases reach only in part.
#include "text/language.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "connector_util.h"
#include "format_rows_util.h"
#include "text/polyray_text.h"
#include "text_util.h"

namespace zerb {
namespace {

using testing::text_of;

// Settings for PolyRay type 2, the one setup in these tables that writes union operators. Other
// tests start from it and overwrite a field: the prefix table sets the type back to 1, and the
// bounds test replaces the format row by row.
RunSettings polyray2(bool connectors_only) {
  RunSettings s;
  s.format = FORMAT_POLYRAY;
  s.polyray_type = 2;
  s.connectors_only = connectors_only;
  return s;
}

// One row of the sphere table. `set` changes a fresh RunSettings, so a row states only what
// differs from the defaults.
struct SphereCase {
  const char* name;
  std::function<void(RunSettings&)> set;
  DotPoint dot;
  const char* text;  // what the language writes for a dot after the first
};

// Calls sphere() alone, with no open() before it, so the expected texts hold no scene or group
// frame.
TEST(DotSphere, Table) {
  // Changes nothing: the default settings already give POV-Ray text.
  auto povray = [](RunSettings&) {};
  // The dots are x, y, z, radius. POV-Ray applies transforms in the order written, so the scale
  // has to come before the translate: a dot {1, 2, 3, 2} is scaled by 2 at the origin and then
  // moved to 1 2 3. The other way round its centre would land at 2 4 6.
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
         // The primitive carries centre and radius itself, so no scale or translate is derived
         // from the dot. The three transform lines come from the next setting; they name
         // identifiers instead of numbers and stand before the texture, which they therefore leave
         // unmoved.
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
         // With both settings on, the radius test must win over either choice of body. The radius
         // is -0.0, which compares equal to 0, so the sign must not bring the sphere back.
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
         s.format = FORMAT_POLYRAY;
         // The operator leads the line because the dot is not the first. Radius 0 is kept here, as
         // in Vivid and unlike POV-Ray.
         s.polyray_type = 2;
       },
       {1, 2, 3, 0}, "+  object { sphere < 1 2 3 >, 0 }\n"},
  };
  for (const SphereCase& c : cases) {
    RunSettings s;
    c.set(s);
    EXPECT_EQ(language_text(s, [&](SceneText& t) { t.sphere(c.dot); }), c.text) << c.name;
  }
}


// The prefix is an operator, or blanks of the same width where nothing stands before the connector
// in the union. With spheres present the first step of the scene decides; with connectors only,
// `first_connector` does. So a first connector at count 2 or 3 gets "+  " in the one case and
// blanks in the other.
TEST(ConnectorPrefix, Table) {
  struct Case {
    const char* name;
    RunSettings s;
    // Must stay wider than 16 bits: 65537 cut to 16 bits is 1, which would pass for the first step
    // and lose the operator.
    int64_t dot_counter;
    bool closing;
    bool first_connector;
    const char* text;
  };
  RunSettings povray;
  RunSettings polyray1 = polyray2(false);
  polyray1.polyray_type = 1;
  const Case cases[] = {
      {"first step after the first sphere", polyray2(false), 1, false, true, "   "},
      {"later step", polyray2(false), 2, false, false, "+  "},
      {"first connector after a break, spheres present", polyray2(false), 2, false, true,
       "+  "},
      {"closing connector", polyray2(false), 5, true, false, "+  "},
      {"connectors only, first step", polyray2(true), 1, false, true, "   "},
      {"connectors only, first connector after a break", polyray2(true), 3, false, true,
       "   "},
      {"connectors only, later connector", polyray2(true), 3, false, false, "+  "},
      {"connectors only, closing connector written first", polyray2(true), 4, true, true,
       "   "},
      {"a count past 16 bits keeps the operator", polyray2(false), 65537, false, false,
       "+  "},
      {"PolyRay type 1 has no union", polyray1, 3, false, false, ""},
      {"POV-Ray has no union operators", povray, 3, false, false, ""},
  };
  for (const Case& c : cases) {
    // The count reaches the writer only as the yes or no of `dot_counter <= 1`.
    EXPECT_EQ(text_of([&](OutStream& o) {
                // The step is the first of the scene while no step was counted.
                write_connector_prefix(o, c.s, StepPlace{c.closing, c.dot_counter <= 1},
                                       c.first_connector);
              }),
              c.text)
        << c.name;
  }
}

// A dot of radius 0 gives no sphere in POV-Ray, yet open() must still write the declaration and
// the group's opening lines, or what follows would have no frame to stand in.
TEST(SceneOpening, FirstDotOfRadiusZeroLeavesAnEmptyGroupFrame) {
  RunSettings s;
  s.object_name = "Chain";
  EXPECT_EQ(language_text(s, [](SceneText& t) { t.open({1, 2, 3, 0}, false); }),
            "#declare Chain = \n   composite {\n");
  // The object name stays set from above, so both expected texts declare Chain.
  s.spheres_only = true;
  EXPECT_EQ(language_text(s, [](SceneText& t) { t.open({1, 2, 3, 0}, true); }),
            "#declare Chain = composite {\n   object {\n      union {\n");
}

// The dot has radius 1, which would otherwise give a sphere, so the empty text is due to
// `bounds_only`. Looping over the format rows takes in each text language the table lists.
TEST(SceneOpening, BoundsOnlyWritesNothingInAnyLanguage) {
  for (const FormatRow* row : testing::rows_of(FormatFamily::kText)) {
    const OutputFormat f = row->format;
    // The type stays 2 for each row, so the PolyRay row is tried with the type that has union
    // operators.
    RunSettings s = polyray2(false);
    s.format = f;
    s.bounds_only = true;
    EXPECT_EQ(language_text(s, [](SceneText& t) { t.open({0, 0, 0, 1}, true); }), "")
        << f;
  }
}

TEST(GroupFrame, NonPovRayGroupsHaveNoFrame) {
  RunSettings s = polyray2(false);
  const SceneExtents e{1, -1, 1, -1, 1, -1};
  EXPECT_EQ(language_text(s,
                          [&](SceneText& t) {
                            // Closing one group and opening the next is the order at a break. Both
                            // calls write into one text, so a single empty result covers them
                            // both.
                            t.close_group(e);
                            t.open_group();
                          }),
            "");
}

}  // namespace
}  // namespace zerb
