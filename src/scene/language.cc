// The one place where a run's settings choose its scene language.
#include "scene/language.h"

namespace zerb {

std::unique_ptr<SceneText> choose_language(const RunContext& ctx, OutStream& out) {
  switch (ctx.settings.format) {
    case FORMAT_VIVID:
      return make_vivid_text(ctx, out);
    case FORMAT_POLYRAY:
      return make_polyray_text(ctx, out);
    case FORMAT_POV37:
      return make_pov37_text(ctx, out);
    case FORMAT_POVRAY:
      break;
  }
  return make_povray_text(ctx, out);
}

}  // namespace zerb
