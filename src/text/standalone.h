// What makes a POV-Ray scene file render on its own: the command that renders it,
// its language version, the names it uses, and a camera, lights and background that
// show the whole object, placed.
#ifndef ZERB_TEXT_STANDALONE_H_
#define ZERB_TEXT_STANDALONE_H_

#include "common/settings.h"
#include "common/out_stream.h"
#include "text/legend.h"
#include "text/view_framing.h"
#include "writers/bounds.h"

namespace zerb {

// Where the camera and the three lights of the picture stand, and what it frames.
struct StandaloneView {
  Vector3 location{};     // the orthographic camera, in front of the whole object
  Vector3 look_at{};      // the centre of the framed box
  double distance = 0; // from the camera to it
  Vector3 sky{};          // the up that POV-Ray's look_at keeps
  double width = 0;    // the framed box across the picture
  double height = 0;   // and up it
  Vector3 key_light{};    // above the camera and to its left
  Vector3 fill_light{};   // to the camera's right, weaker
  Vector3 rim_light{};    // behind the object, lighting its outline
  double radius = 0;   // half-diagonal of the framed box
};

// The camera of the view that `f` gathered: it looks at the centre of the box of the
// dots' spheres as seen along the view, widened by the rounding of the scene's
// numbers to `precision` decimals; the lights stand relative to it.
StandaloneView frame_view(const ViewFraming& f, int precision);

// The file's first lines, before the comment box: the povray command line, under
// --color value the colour map and the values its ends stand for (`low`, `high`),
// and the language version, which comes before any declaration.
void write_standalone_head(OutStream& out, const RunSettings& s, double low = 0.0,
                           double high = 1.0);

// After the declarations: the texture that /t names (ZERB_Texture by default),
// declared as the default look with a highlight, or under /d the names the user must
// declare.
void write_standalone_names(OutStream& out, const RunSettings& s);

// After the scene: the camera framing what `f` gathered at any picture size, the
// lights, the background, and the object; then the legend of `key` and the scale bar
// where the run asks for them, with room kept for them.
void write_standalone_tail(OutStream& out, const RunSettings& s, const ViewFraming& f,
                           const PictureKey& key = {});

}  // namespace zerb

#endif  // ZERB_TEXT_STANDALONE_H_
