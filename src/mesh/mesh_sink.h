// Where a mesher's vertices and triangles go, and a sink that only counts them.
#ifndef ZERB_MESH_MESH_SINK_H_
#define ZERB_MESH_MESH_SINK_H_

#include <cstdint>

#include "common/vector3.h"

namespace zerb {

// Vertices are numbered from 0 in the order of the vertex calls; a triangle names
// three of them already given, counterclockwise seen from outside the solid.
// Indices are 64-bit so that no count wraps; a format with 32-bit indices checks
// the count of a counting pass before it writes.
class MeshSink {
 public:
  virtual ~MeshSink() = default;
  // `normal` has length 1; `paint` is the value given with the vertex's dot.
  virtual void vertex(const Vector3& position, const Vector3& normal, uint32_t paint) = 0;
  virtual void triangle(uint64_t a, uint64_t b, uint64_t c) = 0;
};

// Counts for the headers of a format, from a first pass over the dots.
class MeshCounter final : public MeshSink {
 public:
  void vertex(const Vector3&, const Vector3&, uint32_t) override { ++vertices; }
  void triangle(uint64_t, uint64_t, uint64_t) override { ++triangles; }

  uint64_t vertices = 0;
  uint64_t triangles = 0;
};

}  // namespace zerb

#endif  // ZERB_MESH_MESH_SINK_H_
