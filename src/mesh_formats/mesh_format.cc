// What the mesh formats share: paints, extents comments, parts and the faults of
// numbers a format cannot hold.
#include "mesh_formats/mesh_format.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "writers/number.h"

namespace zerb {

// Converts colours to packed vertex paints and back, builds the extents text, and appends
// separately meshed parts to one vertex stream and one triangle spool. The inline range checks in
// the header end in the two throwing functions here, so a number that does not fit stops the run
// instead of being cut short.
static_assert(std::endian::native == std::endian::little,
              "the mesh formats are written as the memory holds them: little-endian");

namespace {

uint32_t channel(float v) {
  const float clamped = v < 0.f ? 0.f : v > 1.f ? 1.f : v;
  return static_cast<uint32_t>(std::lround(clamped * 255.f));
}

}  // namespace

uint32_t paint_of(const Srgb& c) { return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16; }

// Bits above the lowest 24 are ignored.
Srgb color_of_paint(uint32_t paint) {
  return {static_cast<float>(paint & 0xff) / 255.f,
          static_cast<float>((paint >> 8) & 0xff) / 255.f,
          static_cast<float>((paint >> 16) & 0xff) / 255.f};
}

std::string extents_comment(std::string_view comment, const SceneExtents& e, int precision) {
  std::string text;
  // Nothing separates `comment` from the text after it, so it must bring its own trailing space.
  const auto line = [&](const char* what, double x, double y, double z) {
    text += comment;
    text += "ZERB Extents ";
    text += what;
    for (double v : {x, y, z}) {
      text += ' ';
      text += number_text(v, precision);
    }
    text += '\n';
  };
  const Vector3 centre = bound_shape(e, 0.0).center;
  line("max", e.max_x, e.max_y, e.max_z);
  line("min", e.min_x, e.min_y, e.min_z);
  line("centre", centre.x, centre.y, centre.z);
  return text;
}

void take_part(MeshPart& part, uint64_t base, OutStream& out, TriangleSpool& triangles) {
  if (part.triangles > 0) {
    // Checked before anything is added: with the highest corner in range, the unchecked casts
    // below lose nothing.
    index32(base + part.highest_corner);
    triangles.add(static_cast<uint32_t>(base + part.first[0]),
                  static_cast<uint32_t>(base + part.first[1]),
                  static_cast<uint32_t>(base + part.first[2]));
    // The first triangle went in whole above, so the packed run holds one fewer.
    triangles.add_packed(part.packed.view(), part.triangles - 1,
                         static_cast<uint32_t>(base + part.last_first_corner));
  }
  // Vertices are written even for a part without triangles.
  part.vertex_records.write_to(out);
}

void beyond_floats() {
  throw std::length_error(
      "a point of the mesh is beyond what the format's 32-bit numbers hold (about 3.4e38)");
}

void too_many_vertices() {
  throw std::length_error("the mesh has more vertices than the format's 32-bit indices count");
}

}  // namespace zerb
