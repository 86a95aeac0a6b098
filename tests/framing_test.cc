// Tests of the scene framing pieces that the whole-scene cases reach only in part.
#include "scene/framing.h"

#include <gtest/gtest.h>

#include <string>

#include "text_util.h"

namespace zerb {
namespace {

using testing::text_of;

// Checks, byte for byte, the text that the framing writers put around a scene: the operator before
// a connector, the scene's opening and the frame of a group. A test fills a RunSettings, passes
// text_of a lambda that calls one writer, and compares the collected text. The helper below
// supplies PolyRay type 2 settings, from which single fields are then changed.
RunSettings polyray2(bool connectors_only) {
  RunSettings s;
  s.format = FORMAT_POLYRAY;
  s.polyray_type = 2;
  s.connectors_only = connectors_only;
  return s;
}

TEST(ConnectorPrefix, Table) {
  struct Case {
    const char* name;
    RunSettings s;
    int64_t dot_counter;
    bool closing;
    bool first_connector;
    const char* text;
  };
  RunSettings povray;
  RunSettings polyray1 = polyray2(false);
  polyray1.polyray_type = 1;
  // Where spheres are written, the count decides: 1 gives blanks and later counts give the plus
  // sign, even on a first connector. With connectors_only the first_connector flag decides
  // instead, so count 3 gives blanks or a plus. The count 65537 would wrap to 1 in 16 bits and
  // wrongly lose its operator.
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
    EXPECT_EQ(text_of([&](OutStream& o) {
                write_connector_prefix(o, c.s, c.dot_counter, c.closing, c.first_connector);
              }),
              c.text)
        << c.name;
  }
}

TEST(SceneOpening, FirstDotOfRadiusZeroLeavesAnEmptyGroupFrame) {
  RunSettings s;
  s.object_name = "Chain";
  EXPECT_EQ(text_of([&](OutStream& o) { write_scene_opening(o, s, {1, 2, 3, 0}, false); }),
            "#declare Chain = \n   composite {\n");
  s.spheres_only = true;
  EXPECT_EQ(text_of([&](OutStream& o) { write_scene_opening(o, s, {1, 2, 3, 0}, true); }),
            "#declare Chain = composite {\n   object {\n      union {\n");
}

// The dot has radius 1, so the empty text comes from bounds_only and not from a missing sphere.
TEST(SceneOpening, BoundsOnlyWritesNothingInAnyLanguage) {
  for (OutputFormat f : {FORMAT_POVRAY, FORMAT_VIVID, FORMAT_POLYRAY}) {
    RunSettings s = polyray2(false);
    s.format = f;
    s.bounds_only = true;
    EXPECT_EQ(text_of([&](OutStream& o) { write_scene_opening(o, s, {0, 0, 0, 1}, true); }),
              "")
        << f;
  }
}

TEST(GroupFrame, NonPovRayGroupsHaveNoFrame) {
  RunSettings s = polyray2(false);
  const SceneExtents e{1, -1, 1, -1, 1, -1};
  EXPECT_EQ(text_of([&](OutStream& o) { write_group_close(o, s, e); }), "");
  EXPECT_EQ(text_of([&](OutStream& o) { write_group_open(o, s, {1, 2, 3, 1}); }), "");
  // A group that starts a new chain opens with its own dot, joined to the union by the plus sign;
  // connectors_only then drops that sphere again.
  s.multiple_composites = true;
  EXPECT_EQ(text_of([&](OutStream& o) { write_group_open(o, s, {1, 2, 3, 1}); }),
            "+  object { sphere < 1 2 3 >, 1 }\n");
  s.connectors_only = true;
  EXPECT_EQ(text_of([&](OutStream& o) { write_group_open(o, s, {1, 2, 3, 1}); }), "");
}

}  // namespace
}  // namespace zerb
