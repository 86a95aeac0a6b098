// The one place where a run's settings choose its scene language.
#include "scene/language.h"

#include "connectors/connector.h"

namespace zerb {

void write_step(SceneText& text, const DotPoint& prev, const DotPoint& cur,
                bool cylinders_only, bool closing) {
  const ConnectorGeometry g = measure_step(prev, cur);
  if (!step_has_connector(g)) return;
  if (step_is_cylinder(prev, cur, cylinders_only)) {
    text.cylinder(prev, cur, g, closing);
  } else {
    text.cone(prev, cur, g, tangent_cone(prev, cur, g.length), closing);
  }
}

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
