// What both GLB writers put in their JSON: numbers, triples, extents, names, the default colour.
#ifndef ZERB_MESH_FORMATS_GLTF_JSON_H_
#define ZERB_MESH_FORMATS_GLTF_JSON_H_

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "writers/bounds.h"

namespace zerb {

// The default texture's colour in linear light, as the POV-Ray 3.7 text has it.
inline constexpr std::string_view kGltfBaseColor = "[0.270498,0.147027,0.016807,1]";

template <class T>
void append_json_number(std::string& text, T v) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  text.append(digits, static_cast<size_t>(end - digits));
}

// "[x,y,z]".
template <class T>
void append_json_triple(std::string& text, T x, T y, T z) {
  text += '[';
  append_json_number(text, x);
  text += ',';
  append_json_number(text, y);
  text += ',';
  append_json_number(text, z);
  text += ']';
}

// The dots' extents as a node's extras: ,"extras":{"zerbExtents":{"max":[...],"min":[...]}}.
inline void append_json_extents(std::string& text, const SceneExtents& e) {
  text += R"(,"extras":{"zerbExtents":{"max":)";
  append_json_triple(text, e.max_x, e.max_y, e.max_z);
  text += R"(,"min":)";
  append_json_triple(text, e.min_x, e.min_y, e.min_z);
  text += "}}";
}

// A name as a JSON string; bytes beyond ASCII stand for themselves as code points,
// which keeps the text valid whatever they were.
inline void append_json_string(std::string& text, std::string_view s) {
  text += '"';
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      text += '\\';
      text += c;
    } else if (b < 0x20 || b >= 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      text += escape;
    } else {
      text += c;
    }
  }
  text += '"';
}

}  // namespace zerb

#endif  // ZERB_MESH_FORMATS_GLTF_JSON_H_
