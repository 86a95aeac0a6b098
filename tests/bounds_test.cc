// Tests of the POV-Ray bounding block and of the extents summary in each language.
#include "writers/bounds.h"

#include <gtest/gtest.h>

#include <string>

#include "connector_util.h"
#include "text/povray_text.h"

namespace zerb {
namespace {

// Checks bounds output by comparing whole strings, with no parsing. A table row gives settings,
// nest level, extents and fudge; bounds_text turns the row into run settings and picks the route
// by format, calling the block writer directly for POV-Ray and closing an otherwise empty scene
// for the other languages. Both tests loop over such rows and compare the result with text pieced
// together from shared constants. Those constants hold numbers worked out from kExtents, so a
// change to it must be carried into them and the rows.
struct Flags {
  OutputFormat format = FORMAT_POVRAY;
  // For POV-Ray this bounds by a sphere rather than a box; for Vivid and PolyRay it brings out the
  // summary instead.
  bool sphere_bounds = false;
  // Set here only along with sphere_bounds, where it turns the multi-line quadric into a one-line
  // sphere.
  bool sphere_primitives = false;
  // Puts three transform lines inside the block, after the shape, so even a box no longer fits on
  // one line.
  bool pre_texture_transforms = false;
  bool bounds = false;
  bool bounds_only = false;
};

// Rows fill this by position, so the order of the fields must match every row in both tables.
struct BoundsCase {
  const char* name;
  Flags flags;
  // Each level indents by three more blanks: bounded_by starts after 3 at level 0 and after 6 at
  // level 1. Only the POV-Ray route reads it.
  int nest_level;
  SceneExtents extents;
  // A percentage of the half extent or radius, not of the coordinate. Its sign makes no
  // difference: -10 gives the same box as 10.
  double fudge_percent;
  // The entire expected output; empty means that nothing may be written.
  std::string text;
};

std::string bounds_text(const BoundsCase& c) {
  RunSettings s;
  s.format = c.flags.format;
  s.sphere_bounds = c.flags.sphere_bounds;
  s.sphere_primitives = c.flags.sphere_primitives;
  s.pre_texture_transforms = c.flags.pre_texture_transforms;
  s.bounds = c.flags.bounds;
  s.bounds_only = c.flags.bounds_only;
  if (s.format == FORMAT_POVRAY) {
    std::string text;
    {
      // The inner scope destroys the stream before `text` is returned, so the string is read only
      // once its writer is done.
      OutStream out(&text);
      write_povray_bounds(out, s, c.nest_level, c.extents, c.fudge_percent);
    }
    return text;
  }
  // The other languages have no bounds of their own, only the summary that ends
  // the scene.
  return language_text(s, [&](SceneText& t) { t.close(c.extents, c.extents, false); });
}

// x from -1 to 3, y from 0 to 2, z from -2 to 2: centre 1 1 0, half extents 2 1 2,
// half-diagonal 3.
const SceneExtents kExtents{3, -1, 2, 0, 2, -2};
// Both x faces lie above 0: the half extent is 1, so 10 percent moves them by 0.1, to 0.9 and 3.1.
// Scaling the coordinates instead would push the lower face up to 1.1, inside the object.
const SceneExtents kPositiveX{3, 1, 2, 0, 2, -2};

// Centres are the midpoints of kExtents: (3 - 1) / 2 = 1, (2 + 0) / 2 = 1 and (2 - 2) / 2 = 0.
const std::string kSummaryNumbers =
    "   //    Max x: 3\n"
    "   //        y: 2\n"
    "   //        z: 2\n"
    "   //    Min x: -1\n"
    "   //        y: 0\n"
    "   //        z: -2\n"
    "   //    Ctr x: 1\n"
    "   //        y: 1\n"
    "   //        z: 0\n"
    "   //---->>\n";
// Must stay below kSummaryNumbers, since strings at namespace scope are built in the order they
// are defined.
const std::string kPovSummary = "   //---->>\n   // Bounding Summary:\n" + kSummaryNumbers;
const std::string kOtherSummary = "   //---->>\n   // ZERB Extents:\n" + kSummaryNumbers;

// Indented for nest level 0; kTransforms9 is the same text for level 1.
const std::string kTransforms6 =
    "      translate < transx1 transy1 transz1 >\n"
    "      scale     < scalex1 scaley1 scalez1 >\n"
    "      translate < transx2 transy2 transz2 >\n";
const std::string kTransforms9 =
    "         translate < transx1 transy1 transz1 >\n"
    "         scale     < scalex1 scaley1 scalez1 >\n"
    "         translate < transx2 transy2 transz2 >\n";

// No row sets `bounds`, so the block is expected with no summary after it.
TEST(Bounds, Blocks) {
  Flags box;
  Flags quadric;
  quadric.sphere_bounds = true;
  Flags primitive = quadric;
  primitive.sphere_primitives = true;
  // The copies are made before the transform flag is set, which leaves the three plain settings
  // without it.
  Flags box_t = box, quadric_t = quadric, primitive_t = primitive;
  box_t.pre_texture_transforms = quadric_t.pre_texture_transforms =
      primitive_t.pre_texture_transforms = true;
  // With kExtents and a fudge of 10, x and z faces move by 0.2 and y faces by 0.1, while the
  // sphere's radius is the half-diagonal, sqrt(4 + 1 + 4) = 3, enlarged to 3.3.
  const BoundsCase cases[] = {
      // Each face moves out by its half extent times the fudge factor.
      {"box, level 1", box, 1, kExtents, 10,
       "      bounded_by { box { < -1.2 -0.1 -2.2 > < 3.2 2.1 2.2 > } }\n"},
      {"box, level 0", box, 0, kExtents, 10,
       "   bounded_by { box { < -1.2 -0.1 -2.2 > < 3.2 2.1 2.2 > } }\n"},
      {"box, no fudge", box, 1, kExtents, 0,
       "      bounded_by { box { < -1 0 -2 > < 3 2 2 > } }\n"},
      // The face nearer the origin moves out too, not into the object.
      {"box, positive x", box, 0, kPositiveX, 10,
       "   bounded_by { box { < 0.9 -0.1 -2.2 > < 3.1 2.1 2.2 > } }\n"},
      {"box, negative fudge", box, 0, kPositiveX, -10,
       "   bounded_by { box { < 0.9 -0.1 -2.2 > < 3.1 2.1 2.2 > } }\n"},
      {"sphere primitive, level 0", primitive, 0, kExtents, 10,
       "   bounded_by { sphere { < 1 1 0 > 3.3 } }\n"},
      {"sphere primitive, no fudge", primitive, 1, kExtents, 0,
       "      bounded_by { sphere { < 1 1 0 > 3 } }\n"},
      {"quadric, level 0", quadric, 0, kExtents, 10,
       "   bounded_by {\n"
       "      quadric {\n"
       "         Dot\n"
       "         scale     < 3.3 3.3 3.3 >\n"
       "         translate < 1 1 0 >\n"
       "      }\n"
       "   }\n"},
      {"quadric, level 1, transforms", quadric_t, 1, kExtents, 10,
       "      bounded_by {\n"
       "         quadric {\n"
       "            Dot\n"
       "            scale     < 3.3 3.3 3.3 >\n"
       "            translate < 1 1 0 >\n"
       "         }\n" +
           kTransforms9 + "      }\n"},
      // The scale and translate of the quadric stand even when they change nothing.
      {"quadric, unit sphere at the origin", quadric, 0, {1, -1, 0, 0, 0, 0}, 0,
       "   bounded_by {\n"
       "      quadric {\n"
       "         Dot\n"
       "         scale     < 1 1 1 >\n"
       "         translate < 0 0 0 >\n"
       "      }\n"
       "   }\n"},
      {"box, transforms, level 0", box_t, 0, kExtents, 0,
       "   bounded_by {\n"
       "      box { < -1 0 -2 > < 3 2 2 > }\n" +
           kTransforms6 + "   }\n"},
      {"box, transforms, level 1", box_t, 1, kExtents, 0,
       "      bounded_by {\n"
       "         box { < -1 0 -2 > < 3 2 2 > }\n" +
           kTransforms9 + "      }\n"},
      {"sphere primitive, transforms", primitive_t, 0, kExtents, 10,
       "   bounded_by {\n"
       "      sphere { < 1 1 0 > 3.3 }\n" +
           kTransforms6 + "   }\n"},
      {"sphere primitive, transforms, level 1", primitive_t, 1, kExtents, 10,
       "      bounded_by {\n"
       "         sphere { < 1 1 0 > 3.3 }\n" +
           kTransforms9 + "      }\n"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run names every failing row.
  for (const BoundsCase& c : cases) EXPECT_EQ(bounds_text(c), c.text) << c.name;
}

TEST(Bounds, Summary) {
  Flags pov_bounds;
  pov_bounds.bounds = true;
  Flags pov_quiet_spheres;
  pov_quiet_spheres.sphere_bounds = pov_quiet_spheres.sphere_primitives = true;
  pov_quiet_spheres.bounds_only = true;
  Flags vivid;
  vivid.format = FORMAT_VIVID;
  Flags vivid_bounds = vivid, vivid_only = vivid, vivid_spheres = vivid;
  vivid_bounds.bounds = true;
  vivid_only.bounds_only = true;
  vivid_spheres.sphere_bounds = true;
  // Copied after sphere_bounds was set, so only the format differs from the Vivid row.
  Flags poly_spheres = vivid_spheres;
  poly_spheres.format = FORMAT_POLYRAY;
  Flags vivid_transforms = vivid;
  vivid_transforms.pre_texture_transforms = true;
  const std::string box = "   bounded_by { box { < -1.2 -0.1 -2.2 > < 3.2 2.1 2.2 > } }\n";
  const BoundsCase cases[] = {
      // The summary gives the extents as they are, not enlarged.
      {"povray, bounds", pov_bounds, 0, kExtents, 10, box + kPovSummary},
      // For POV-Ray only the bounds setting asks for it.
      {"povray, bounds only and sphere bounds", pov_quiet_spheres, 0, kExtents, 10,
       "   bounded_by { sphere { < 1 1 0 > 3.3 } }\n"},
      {"vivid, nothing asked", vivid, 0, kExtents, 10, ""},
      {"vivid, transforms", vivid_transforms, 1, kExtents, 10, ""},
      {"vivid, bounds", vivid_bounds, 0, kExtents, 10, kOtherSummary},
      {"vivid, bounds only", vivid_only, 1, kExtents, 10, kOtherSummary},
      {"vivid, sphere bounds", vivid_spheres, 0, kExtents, 10, kOtherSummary},
      {"polyray, sphere bounds", poly_spheres, 0, kExtents, 10, kOtherSummary},
  };
  for (const BoundsCase& c : cases) EXPECT_EQ(bounds_text(c), c.text) << c.name;
}

}  // namespace
}  // namespace zerb
