// Vivid text: after the comment box a flat list of spheres and cones, one a line,
// with the scene's Y and Z exchanged (Vivid's Y axis is the scene's Z).
#include "text/language.h"
#include "text/banner.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

class VividText final : public SceneText {
 public:
  VividText(const RunSettings& s, OutStream& out) : s_(s), out_(out) {}

  void banner() override {
    out_.write(kLineRule);
    out_.write(kLineTitle);
    out_.write(kLineRule);
    out_.put('\n');
  }

  void declarations() override {}

  void open(const DotPoint& first, bool /*has_blank_lines*/) override {
    if (!s_.bounds_only && !s_.connectors_only) sphere(first);
  }

  void sphere(const DotPoint& d) override {
    collapse_.count_sizes(collapse_.spheres, s_.precision, d.radius);
    out_.write("sphere { center ");
    write_vector_plain(out_, s_.precision, d.x, d.z, d.y);
    out_.write(" radius ");
    write_scalar(out_, s_.precision, d.radius);
    out_.write(" }\n");
  }

  // Between equal radii, and where no tangent cone exists, the cone runs from
  // centre to centre with the dots' own radii.
  void cylinder(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& /*g*/,
                StepPlace /*place*/) override {
    cone_line(prev, cur);
  }

  void cone(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
            const TangentCone& c, StepPlace /*place*/) override {
    if (c.degenerate) {
      cone_line(prev, cur);
      return;
    }
    const ConeEnds e = cone_end_circles(prev, g, c);
    cone_line(e.base, e.apex);
  }

  void close_group(const SceneExtents& /*group*/) override {}
  void open_group() override {}

  std::unique_ptr<SceneText> fork(OutStream& out) const override {
    return std::make_unique<VividText>(s_, out);
  }

  void close(const SceneExtents& /*group*/, const SceneExtents& scene,
             bool /*has_blank_lines*/) override {
    if (s_.bounds || s_.bounds_only || s_.sphere_bounds) {
      write_extents_summary(out_, "   // ZERB Extents:\n", scene, s_.precision);
    }
  }

 private:
  void cone_line(const DotPoint& base, const DotPoint& apex) {
    const int p = s_.precision;
    collapse_.count_sizes(collapse_.connectors, p, base.radius, apex.radius);
    out_.write("cone   { base ");
    write_vector_plain(out_, p, base.x, base.z, base.y);
    out_.write(" base_radius ");
    write_scalar(out_, p, base.radius);
    out_.write(" apex ");
    write_vector_plain(out_, p, apex.x, apex.z, apex.y);
    out_.write(" apex_radius ");
    write_scalar(out_, p, apex.radius);
    out_.write(" }\n");
  }

  const RunSettings& s_;
  OutStream& out_;
};

}  // namespace

std::unique_ptr<SceneText> make_vivid_text(const RunSettings& s, OutStream& out) {
  return std::make_unique<VividText>(s, out);
}

}  // namespace zerb
