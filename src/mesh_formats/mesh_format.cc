// The shapes of the pass fed to the tube mesher, whose output a format writes.
#include "mesh_formats/mesh_format.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "common/worker_thread.h"
#include "mesh/mesh_feed.h"
#include "writers/number.h"

namespace zerb {

static_assert(std::endian::native == std::endian::little,
              "the mesh formats are written as the memory holds them: little-endian");

namespace {

class MeshText final : public SceneText {
 public:
  MeshText(const RunSettings& s, std::unique_ptr<MeshWriter> writer)
      : s_(s),
        writer_(std::move(writer)),
        mesher_(TubeSettings{s.sides, s.connectors_only, s.cylinders_only, s.close_chain,
                             writer_->stored_decimals()},
                *writer_, writer_->parts(), s.in_turn ? 1 : cores_allowed()) {}

  // A binary file has no comment box, and nothing to declare.
  void banner() override {}
  void declarations() override {}

  void open(const DotPoint& first, bool /*has_blank_lines*/) override {
    writer_->begin();
    if (!s_.bounds_only && !s_.connectors_only) sphere(first);
  }

  void sphere(const DotPoint& d) override {
    mesher_.sphere(painted(d));
    last_sphere_ = d;
  }

  // The mesher measures each step itself: the scene languages' angles are not needed.
  void step(const DotPoint& prev, const DotPoint& cur, bool /*cylinders_only*/,
            StepPlace place) override {
    // A step of length 0 has no connector in any language.
    if (prev.x == cur.x && prev.y == cur.y && prev.z == cur.z) return;
    // A tree's branch leaves a sphere drawn earlier: its piece starts there anew.
    if (!s_.connectors_only && !same_sphere(prev, last_sphere_)) {
      mesher_.resume(painted(prev));
      last_sphere_ = prev;
    }
    mesher_.connector(painted(prev), painted(cur), place.closing);
  }
  void cylinder(const DotPoint&, const DotPoint&, const ConnectorGeometry&, StepPlace) override {}
  void cone(const DotPoint&, const DotPoint&, const ConnectorGeometry&, const TangentCone&,
            StepPlace) override {}

  // The mesher knows where pieces end.
  void close_group(const SceneExtents& /*group*/) override {}
  void open_group() override {}

  void close(const SceneExtents& /*group*/, const SceneExtents& scene,
             bool /*has_blank_lines*/) override {
    mesher_.finish();
    writer_->end(scene);
  }

  // The mesher's rings go from shape to shape: one thread writes.
  std::unique_ptr<SceneText> fork(OutStream& /*out*/) const override { return nullptr; }
  bool never_forks() const override { return true; }

 private:
  static bool same_sphere(const DotPoint& a, const DotPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.radius == b.radius;
  }

  PaintedDot painted(const DotPoint& d) const {
    return {d, s_.color == ColorMode::kNone ? 0u : paint_of(d.color)};
  }

  const RunSettings& s_;
  std::unique_ptr<MeshWriter> writer_;
  MeshFeed mesher_;  // the writer's from open() to close()
  DotPoint last_sphere_;
};

uint32_t channel(float v) {
  const float clamped = v < 0.f ? 0.f : v > 1.f ? 1.f : v;
  return static_cast<uint32_t>(std::lround(clamped * 255.f));
}

}  // namespace

std::unique_ptr<SceneText> make_mesh_text(const RunSettings& s,
                                          std::unique_ptr<MeshWriter> writer) {
  return std::make_unique<MeshText>(s, std::move(writer));
}

uint32_t paint_of(const Srgb& c) { return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16; }

Srgb color_of_paint(uint32_t paint) {
  return {static_cast<float>(paint & 0xff) / 255.f,
          static_cast<float>((paint >> 8) & 0xff) / 255.f,
          static_cast<float>((paint >> 16) & 0xff) / 255.f};
}

std::string extents_comment(std::string_view comment, const SceneExtents& e, int precision) {
  std::string text;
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
    index32(base + part.highest_corner);
    triangles.add(static_cast<uint32_t>(base + part.first[0]),
                  static_cast<uint32_t>(base + part.first[1]),
                  static_cast<uint32_t>(base + part.first[2]));
    triangles.add_packed(part.packed.view(), part.triangles - 1,
                         static_cast<uint32_t>(base + part.last_first_corner));
  }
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
