// Helpers for the scene text tests: settings of a language, what its unit writes.
#ifndef ZERB_TESTS_CONNECTOR_UTIL_H_
#define ZERB_TESTS_CONNECTOR_UTIL_H_

#include <functional>
#include <string>

#include "input/dot.h"
#include "common/settings.h"
#include "formats/format_sink.h"
#include "text/language.h"
#include "common/out_stream.h"

namespace zerb {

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

// What the language of `s` writes when `write` calls it.
inline std::string language_text(const RunSettings& s,
                                 const std::function<void(SceneText&)>& write) {
  std::string text;
  {
    OutStream out(&text);
    write(*choose_language(s, out));
  }
  return text;
}

// The connector of the step from prev to cur as the generation pass has it written.
inline std::string connector_text(const RunSettings& s, const DotPoint& prev,
                                  const DotPoint& cur) {
  return language_text(s, [&](SceneText& t) {
    write_step(t, prev, cur, s.cylinders_only, StepPlace{false, true});  // the scene's first
  });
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
