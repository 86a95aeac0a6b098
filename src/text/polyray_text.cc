// PolyRay text: the comment box with its note for old versions, the texture and
// transform declarations, spheres and cones, and the type 2 union with its "+"
// operators.
#include "text/polyray_text.h"

#include <string_view>

#include "text/language.h"
#include "text/banner.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

constexpr std::string_view kNote =
    "// If you are using a version of PolyRay prior to 1.4, you will need to          \n"
    "// delete these comment lines and remove all references to YourTranform.         \n";
static_assert(kNote.size() == 2 * 82);

constexpr std::string_view kDeclarations =
    "define ZERB_Texture\n"
    "   texture {\n"
    "      surface {\n"
    "         color <0.556863, 0.419608, 0.137255>\n"
    "         ambient   0.0\n"
    "         diffuse   0.6\n"
    "         specular  1.0\n"
    "         microfacet Phong 3\n"
    "      }\n"
    "   }\n"
    "\n"
    "define ZERB_Transform\n"
    "   transform { translate <0, 0, 0> }\n"
    "\n";

class PolyRayText final : public SceneText {
 public:
  PolyRayText(const RunSettings& s, OutStream& out)
      : s_(s), out_(out), in_union_(s_.polyray_type == 2) {}

  void banner() override {
    out_.write(kLineRule);
    out_.write(kLineTitle);
    out_.write(kLineRule);
    out_.write("\n");
    out_.write(kNote);
    out_.write(kLineRule);
    out_.put('\n');
  }

  void declarations() override { out_.write(kDeclarations); }

  void open(const DotPoint& first, bool /*has_blank_lines*/) override {
    if (s_.bounds_only) return;
    if (in_union_) out_.write("object {\n");
    if (s_.connectors_only) return;
    if (in_union_) out_.write("   ");
    sphere_text(first);
  }

  void sphere(const DotPoint& d) override {
    if (in_union_) out_.write("+  ");
    sphere_text(d);
  }

  // Between equal radii, and where no tangent cone exists, the cone runs from
  // centre to centre with the dots' own radii.
  void cylinder(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& /*g*/,
                StepPlace place) override {
    prefix(place);
    cone_text("object { cone ", prev, cur);
  }

  void cone(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
            const TangentCone& c, StepPlace place) override {
    prefix(place);
    if (c.degenerate) {
      cone_text("object { cone ", prev, cur);
      return;
    }
    const ConeEnds e = cone_end_circles(prev, g, c);
    cone_text("object { cone   ", e.base, e.apex);
  }

  void close_group(const SceneExtents& /*group*/) override {}
  void open_group() override {}

  // A connector's "+" depends on its step's place, which the step brings, and,
  // without spheres, on whether one was written before: once past that, the text
  // stands alone.
  std::unique_ptr<SceneText> fork(OutStream& out) const override {
    if (s_.connectors_only && !connector_written_) return nullptr;
    auto copy = std::make_unique<PolyRayText>(s_, out);
    copy->connector_written_ = connector_written_;
    return copy;
  }

  void close(const SceneExtents& /*group*/, const SceneExtents& scene,
             bool /*has_blank_lines*/) override {
    if (in_union_ && !s_.bounds_only) {
      out_.write("   ZERB_Texture\n");
      out_.write("   ZERB_Transform\n");
      out_.write("}\n");
    }
    if (s_.bounds || s_.bounds_only || s_.sphere_bounds) {
      write_extents_summary(out_, "   // ZERB Extents:\n", scene, s_.precision);
    }
  }

 private:
  void sphere_text(const DotPoint& d) {
    collapse_.count_sizes(collapse_.spheres, s_.precision, d.radius);
    out_.write("object { sphere ");
    write_vector(out_, s_.precision, d.x, d.y, d.z);
    out_.write(", ");
    write_scalar(out_, s_.precision, d.radius);
    if (!in_union_) out_.write(" ZERB_Texture ZERB_Transform");
    out_.write(" }\n");
  }

  void prefix(StepPlace place) {
    write_connector_prefix(out_, s_, place, !connector_written_);
    connector_written_ = true;
  }

  // The cone primitive from the base circle to the apex circle (centres and radii).
  void cone_text(std::string_view opening, const DotPoint& base, const DotPoint& apex) {
    const int p = s_.precision;
    collapse_.count_sizes(collapse_.connectors, p, base.radius, apex.radius);
    out_.write(opening);
    write_vector(out_, p, base.x, base.y, base.z);
    out_.write(", ");
    write_scalar(out_, p, base.radius);
    out_.write(", ");
    write_vector(out_, p, apex.x, apex.y, apex.z);
    out_.write(", ");
    write_scalar(out_, p, apex.radius);
    if (!in_union_) {
      out_.put(' ');
      out_.write(s_.texture_name);
      out_.write(" ZERB_Transform ");
    }
    out_.write(" }\n");
  }

  const RunSettings& s_;
  OutStream& out_;
  const bool in_union_;             // output type 2: one union of every object
  bool connector_written_ = false;  // a connector stands in the scene already
};

}  // namespace

void write_connector_prefix(OutStream& out, const RunSettings& s, StepPlace place,
                            bool first_connector) {
  if (s.format != FORMAT_POLYRAY || s.polyray_type != 2) return;
  // Without spheres the union starts with a connector, whatever the place says.
  bool join = place.closing || !place.first;
  if (s.connectors_only && first_connector) join = false;
  out.write(join ? "+  " : "   ");
}

std::unique_ptr<SceneText> make_polyray_text(const RunSettings& s, OutStream& out) {
  return std::make_unique<PolyRayText>(s, out);
}

}  // namespace zerb
