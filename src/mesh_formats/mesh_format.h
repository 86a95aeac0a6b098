// The writer of one mesh format, which the tube mesher (src/mesh) writes into, and
// what the formats' units share.
#ifndef ZERB_MESH_FORMATS_MESH_FORMAT_H_
#define ZERB_MESH_FORMATS_MESH_FORMAT_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "color/color.h"
#include "common/out_stream.h"
#include "common/settings.h"
#include "mesh/mesh_part.h"
#include "mesh/mesh_sink.h"
#include "writers/bounds.h"
#include "writers/triangle_spool.h"

namespace zerb {

// Thrown when the mesh is more than its format holds; the text says what to do
// instead, and is the run's message.
struct MeshTooLarge : std::length_error {
  using std::length_error::length_error;
};

// One format's writer: the vertices and triangles as they come, and what the file
// holds around them.
class MeshFormat : public MeshSink {
 public:
  // Before the first vertex.
  virtual void begin() = 0;
  // After the last triangle; `scene` holds the dots' extents.
  virtual void end(const SceneExtents& scene) = 0;
  // The writer as one that takes its mesh in parts made on several threads, or null
  // for one that takes every vertex and triangle in order.
  virtual PartWriter* parts() { return nullptr; }
  // What the format stores of a coordinate: a 32-bit float (-1), or this many decimals.
  virtual int stored_decimals() const { return -1; }
  // True where a triangle may name only the vertices given lately (the tube mesher's
  // always are); a mesh in another order then gives each triangle corners of its own.
  virtual bool recent_vertices_only() const { return false; }
};

// A part's vertex records after what `out` holds, its triangles after those of
// `triangles`, their vertex numbers counted from `base`.
void take_part(MeshPart& part, uint64_t base, OutStream& out, TriangleSpool& triangles);

// A colour as a vertex's paint: 8-bit sRGB channels, red lowest; and back.
uint32_t paint_of(const Srgb& c);
Srgb color_of_paint(uint32_t paint);

// The numbers a mesh file stores: little-endian 32-bit values, written in place.
inline void put_float(char*& at, double v) {
  const float f = static_cast<float>(v);
  std::memcpy(at, &f, 4);
  at += 4;
}
inline void put_u32(char*& at, uint32_t v) {
  std::memcpy(at, &v, 4);
  at += 4;
}

[[noreturn]] void too_many_vertices();
[[noreturn]] void beyond_floats();

// A coordinate of a vertex as the 32-bit float the format stores, or a fault the run
// reports: a dot file's values reach 1e80, a float about 3.4e38.
inline float position_float(double v) {
  const float f = static_cast<float>(v);
  if (!(f - f == 0.0f)) [[unlikely]] beyond_floats();  // infinite
  return f;
}

// The extents as three comment lines, each begun with `comment`: "ZERB Extents max
// X Y Z", then min and centre, at `precision`.
std::string extents_comment(std::string_view comment, const SceneExtents& e, int precision);

// A 32-bit index, or a fault the run reports: the mesh is too large for the format.
inline uint32_t index32(uint64_t index) {
  if (index > UINT32_MAX) [[unlikely]] too_many_vertices();
  return static_cast<uint32_t>(index);
}

// A triangle's three vertex indices, 32 bits each.
inline void put_triangle(char*& at, uint32_t a, uint32_t b, uint32_t c) {
  put_u32(at, a);
  put_u32(at, b);
  put_u32(at, c);
}

}  // namespace zerb

#endif  // ZERB_MESH_FORMATS_MESH_FORMAT_H_
