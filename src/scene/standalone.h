// What makes a POV-Ray scene file render on its own: the command that renders it,
// its language version, the names it uses, and a camera, lights and background that
// show the whole object, placed.
#ifndef ZERB_SCENE_STANDALONE_H_
#define ZERB_SCENE_STANDALONE_H_

#include "common/settings.h"
#include "writers/bounds.h"
#include "common/out_stream.h"

namespace zerb {

// Where the camera and the two lights of the picture stand.
struct StandaloneView {
  Vec3 location{};    // the camera
  Vec3 look_at{};     // the centre of the extents
  Vec3 key_light{};   // above the camera and to its left
  Vec3 fill_light{};  // to the camera's right, weaker
  double radius = 0;  // half-diagonal of the framed box
};

// A camera in front (-z), a little above and to the right, that looks at the centre
// of `e` from far enough for POV-Ray's default camera (4:3) to show the whole box,
// widened by the rounding of the scene's numbers to `precision` decimals, with a
// margin.
StandaloneView frame_extents(const SceneExtents& e, int precision);

// The file's first lines, before the comment box: the povray command line, under
// --color value the colour map and the values its ends stand for (`low`, `high`),
// and the language version, which comes before any declaration.
void write_standalone_head(OutStream& out, const RunSettings& s, double low = 0.0,
                           double high = 1.0);

// After the declarations: the texture that /t names, declared with the default look,
// or under /d the names the user must declare.
void write_standalone_names(OutStream& out, const RunSettings& s);

// After the scene: camera, lights and background for the extents `e`, and the object.
void write_standalone_tail(OutStream& out, const RunSettings& s, const SceneExtents& e);

}  // namespace zerb

#endif  // ZERB_SCENE_STANDALONE_H_
