// The shape sink of the scene languages: the language's text around the shapes,
// and under --standalone what makes the scene render as it is.
#ifndef ZERB_TEXT_TEXT_SINK_H_
#define ZERB_TEXT_TEXT_SINK_H_

#include <memory>

#include "common/out_stream.h"
#include "common/settings.h"
#include "pass/generate.h"
#include "pass/shape_sink.h"
#include "text/language.h"

namespace zerb {

// A sink that writes the scene to `scene` in `text`'s language, the shapes shared
// out as `setup` plans; `s` and `scene` outlive it.
std::unique_ptr<ShapeSink> make_text_sink(const RunSettings& s, const PassSetup& setup,
                                          OutStream& scene, std::unique_ptr<SceneText> text);

}  // namespace zerb

#endif  // ZERB_TEXT_TEXT_SINK_H_
