// The pass's shapes fed to the tube mesher, whose vertices and triangles the format
// writes; the mesher measures each step itself and knows where its pieces end.
#include "mesh_formats/meshing_sink.h"

#include "common/worker_thread.h"
#include "mesh/mesh_feed.h"

namespace zerb {

namespace {

class MeshingSink final : public ShapeSink {
 public:
  MeshingSink(const RunSettings& s, std::unique_ptr<MeshFormat> format)
      : s_(s),
        format_(std::move(format)),
        mesher_(TubeSettings{s.sides, s.connectors_only, s.cylinders_only, s.close_chain,
                             format_->stored_decimals()},
                *format_, format_->parts(), s.in_turn ? 1 : cores_allowed()) {}

  void begin(const DotPoint& first, bool /*has_breaks*/) override {
    format_->begin();
    if (!s_.bounds_only && !s_.connectors_only) sphere(first);
  }

  void sphere(const DotPoint& d) override {
    mesher_.sphere(painted(d));
    last_sphere_ = d;
  }

  void step(const DotPoint& prev, const DotPoint& cur, StepPlace place) override {
    // A step of length 0 has no connector in any format.
    if (prev.x == cur.x && prev.y == cur.y && prev.z == cur.z) return;
    // A tree's branch leaves a sphere drawn earlier: its piece starts there anew.
    if (!s_.connectors_only && !same_sphere(prev, last_sphere_)) {
      mesher_.resume(painted(prev));
      last_sphere_ = prev;
    }
    mesher_.connector(painted(prev), painted(cur), place.closing);
  }

  // Where one piece ends and the next begins, the mesher sees by the calls.
  void group_break(const SceneExtents& /*ended*/, const DotPoint& /*next*/) override {}

  Collapse end(const SceneExtents& /*group*/, const SceneExtents& scene,
               bool /*has_breaks*/) override {
    mesher_.finish();
    format_->end(scene);
    // Only the scene languages count the shapes that their rounding destroys.
    return {};
  }

 private:
  static bool same_sphere(const DotPoint& a, const DotPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.radius == b.radius;
  }

  PaintedDot painted(const DotPoint& d) const {
    return {d, s_.color == ColorMode::kNone ? 0u : paint_of(d.color)};
  }

  const RunSettings& s_;
  const std::unique_ptr<MeshFormat> format_;
  MeshFeed mesher_;  // the format's from begin() to end()
  DotPoint last_sphere_;
};

}  // namespace

std::unique_ptr<ShapeSink> make_meshing_sink(const RunSettings& s,
                                             std::unique_ptr<MeshFormat> format) {
  return std::make_unique<MeshingSink>(s, std::move(format));
}

}  // namespace zerb
