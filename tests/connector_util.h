// Helpers for the connector tests: settings of a language, a step's captured text.
#ifndef ZERB_TESTS_CONNECTOR_UTIL_H_
#define ZERB_TESTS_CONNECTOR_UTIL_H_

#include <string>

#include "connectors/geometry.h"
#include "input/dot.h"
#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

using ConnectorWriter = void (*)(OutStream&, const RunSettings&, const DotPoint&,
                                 const DotPoint&, const ConnectorGeometry&);

// Precision 6, texture ZERB_Texture, no pre-texture transforms unless given.
inline RunSettings settings_for(OutputFormat format, int polyray_type = 1,
                                bool pre_texture_transforms = false, int precision = 6) {
  RunSettings s;
  s.format = format;
  s.polyray_type = polyray_type;
  s.pre_texture_transforms = pre_texture_transforms;
  s.precision = precision;
  return s;
}

// Measures the step from prev to cur and returns what `write` makes of it.
inline std::string connector_text(ConnectorWriter write, const RunSettings& s,
                                  const DotPoint& prev, const DotPoint& cur) {
  const ConnectorGeometry g = measure_step(prev, cur);
  std::string text;
  {
    OutStream out(&text);
    write(out, s, prev, cur, g);
  }
  return text;
}

// One worked step: its settings, its two dots and the text of its connector.
struct ConnectorCase {
  const char* name;
  RunSettings settings;
  DotPoint prev, cur;
  std::string text;
};

// The POV-Ray object's tail with the user transforms, and without.
inline const std::string kPreTextureTransforms =
    "         translate < transx1 transy1 transz1 >\n"
    "         scale     < scalex1 scaley1 scalez1 >\n"
    "         translate < transx2 transy2 transz2 >\n";
inline const std::string kTextureTail = "         texture { ZERB_Texture }\n      }\n";

inline bool has_nan_or_inf(const std::string& text) {
  return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

}  // namespace zerb

#endif  // ZERB_TESTS_CONNECTOR_UTIL_H_
