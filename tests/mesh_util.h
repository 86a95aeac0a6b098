// Helpers for the mesh tests: dots fed to a mesher in the generation pass's order,
// a sink that keeps what it is given, the exact solid of the same dots, and checks
// of closedness, winding, accuracy and cost.
#ifndef ZERB_TESTS_MESH_UTIL_H_
#define ZERB_TESTS_MESH_UTIL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mesh/mesh_sink.h"
#include "mesh/tube_mesher.h"

namespace zerb {

// A dot file's lines that matter: a dot, or a blank line (nullopt).
using DotLines = std::vector<std::optional<PaintedDot>>;

// The options of a run that shape a mesh.
struct MeshRun {
  int sides = 24;
  bool multiple_composites = false;  // /m
  bool close_chain = false;          // /c
  bool spheres_only = false;         // /so
  bool connectors_only = false;      // /co
  bool cylinders_only = false;       // /c1
  int stored_decimals = -1;          // the format's numbers: floats, or OBJ's decimals
};

// Dots with paints 0, 1, 2, ... in order, from x y z radius rows.
DotLines dot_lines(const std::vector<std::vector<double>>& rows);
// The dot and blank lines of a dot file of the source tree, such as "examples/helix.zrb".
DotLines dot_file(const std::string& path_in_tree);
size_t dot_count(const DotLines& lines);
// A walk of unit steps in directions drawn at random, sharp corners and near
// reversals among them, the same on every machine; radii from `radius` to
// `radius_to`, drawn at random too where they differ.
DotLines random_walk(int dots, double radius, uint64_t seed, double radius_to = -1);

// What a mesher gave, kept.
struct MeshRecord final : MeshSink {
  struct Vertex {
    Vector3 position, normal;
    uint32_t paint;
  };
  void vertex(const Vector3& p, const Vector3& n, uint32_t paint) override {
    vertices.push_back({p, n, paint});
  }
  void triangle(uint64_t a, uint64_t b, uint64_t c) override { triangles.push_back({a, b, c}); }

  std::vector<Vertex> vertices;
  std::vector<std::vector<uint64_t>> triangles;
};

// The calls a generation pass makes over `lines` with `run`, made on `target` (a
// mesher, or anything with its three calls).
template <class Target>
void feed(Target& target, const DotLines& lines, const MeshRun& run) {
  size_t i = 0;
  while (i < lines.size() && !lines[i]) ++i;
  if (i == lines.size()) return target.finish();
  const PaintedDot first = *lines[i];
  PaintedDot prev = first;
  if (!run.connectors_only) target.sphere(first);
  for (++i; i < lines.size(); ++i) {
    if (!lines[i]) {
      size_t next = i;
      while (next < lines.size() && !lines[next]) ++next;
      if (next == lines.size()) break;  // a blank line with no dot after it closes nothing
      if (run.multiple_composites) {
        // The next chain starts at its first dot: no connector from this one.
        prev = *lines[next];
        if (!run.connectors_only) target.sphere(prev);
      }
      i = run.multiple_composites ? next : next - 1;
      continue;
    }
    const PaintedDot cur = *lines[i];
    if (!run.spheres_only) target.connector(prev, cur, false);
    if (!run.connectors_only) target.sphere(cur);
    prev = cur;
  }
  const bool back_at_first =
      prev.dot.x == first.dot.x && prev.dot.y == first.dot.y && prev.dot.z == first.dot.z;
  if (run.close_chain && !back_at_first && !run.spheres_only) target.connector(prev, first, true);
  target.finish();
}

MeshRecord mesh_of(const DotLines& lines, const MeshRun& run);
// A tree's: the chain `trunk`, then each branch from the trunk's first dot, drawn
// before (see TubeMesher::resume), as a tree's pass makes its calls.
MeshRecord tree_mesh_of(const DotLines& trunk, const std::vector<DotLines>& branches,
                        const MeshRun& run);

// One shape of the exact solid: a sphere, or a connector as the solid between its
// two end circles (a cylinder, a frustum, a cone to a point).
struct ExactShape {
  bool sphere = true;
  Vector3 centre, end;    // sphere: centre; connector: the centres of its end circles
  double radius = 0;      // sphere: radius; connector: radius of the circle at `centre`
  double end_radius = 0;  // connector: radius of the circle at `end`
  double local = 0, end_local = 0;  // the dots' radii at the two ends, the scale of errors

  // Signed, below 0 inside; `local` gets the dots' radius at the nearest point of
  // the surface.
  double distance(const Vector3& p, double* local = nullptr) const;
};
std::vector<ExactShape> exact_solid(const DotLines& lines, const MeshRun& run);

// An empty string where every piece (connected set of triangles) is closed: each
// edge in exactly two triangles of it, once each way round, no triangle without
// area, and its signed volume above 0; else what fails.
std::string closedness_fault(const MeshRecord& mesh);
// The same of the mesh as the format stores it: its positions rounded to 32-bit
// floats (or to `decimals` places); `by_place`, its vertices at one stored place
// joined, as a reader that joins them by place (STL's) does, which a surface that
// runs through itself (a sharp turn's zone) may fail.
std::string stored_fault(const MeshRecord& mesh, int decimals, bool by_place);
// The pieces' signed volumes, in the order of their first triangles.
std::vector<double> piece_volumes(const MeshRecord& mesh);

// The largest error found over the allowed one (1 - cos(pi / N) times the local
// radius): points of the triangles outside the solid or far from every shape's
// surface, and points of the solid's visible surface far from the mesh. At most 1
// where the mesh meets the bound. The vertices' paints are the numbers of their
// dots among `lines`, as dot_lines gives them.
struct AccuracyReport {
  double outside = 0;   // mesh points standing out of the solid
  double astray = 0;    // mesh points far from the surface of every shape
  double uncovered = 0; // surface points far from the mesh
  std::string normal_fault;  // a vertex whose normal is not the surface's, if any
  std::string worst;         // where the largest of the three is
};
AccuracyReport accuracy(const MeshRecord& mesh, const DotLines& lines,
                        const std::vector<ExactShape>& solid, int sides);

}  // namespace zerb

#endif  // ZERB_TESTS_MESH_UTIL_H_
