// POV-Ray 3.7 text: one declared union of native spheres, cylinders and cones with
// comma vectors and the texture given once, under the language version it needs,
// giving the including scene its own version back at the end. Nothing here is
// bounded by hand: POV-Ray bounds native primitives itself, and faster.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "scene/language.h"
#include "writers/banner.h"
#include "writers/text_cursor.h"

namespace zerb {

namespace {

constexpr std::string_view kVersionSet =
    "#declare ZERB_Version = version;\n"
    "#version 3.7;\n"
    "\n";
constexpr std::string_view kVersionBack =
    "#version ZERB_Version;\n"
    "#undef ZERB_Version\n";

// The classic texture's colour in the linear light of an assumed_gamma 1.0 scene,
// so that it looks the same there; srgb would need the gamma set before it.
constexpr std::string_view kTexture =
    "#declare ZERB_Texture =\n"
    "   texture {\n"
    "      pigment { color rgb <0.270498, 0.147027, 0.016807> }\n"
    "      finish { ambient 0.2 diffuse 0.7 }\n"
    "   }\n"
    "\n";
constexpr std::string_view kTransformValues =
    "#declare transx1 = 0;\n"
    "#declare transy1 = 0;\n"
    "#declare transz1 = 0;\n"
    "\n"
    "#declare transx2 = 0;\n"
    "#declare transy2 = 0;\n"
    "#declare transz2 = 0;\n"
    "\n"
    "#declare scalex1 = 1;\n"
    "#declare scaley1 = 1;\n"
    "#declare scalez1 = 1;\n"
    "\n";
constexpr std::string_view kTransforms =
    "   translate <transx1, transy1, transz1>\n"
    "   scale <scalex1, scaley1, scalez1>\n"
    "   translate <transx2, transy2, transz2>\n";

// Fixed text around the numbers of one item, at most.
constexpr size_t kItemTextRoom = 64;

// The text of one written number.
struct NumberText {
  const char* begin;
  const char* end;
};

// Written numbers are compared as the values POV-Ray reads: -0 is 0.
bool is_zero_text(NumberText n) {
  const char* b = n.begin;
  if (n.end - b == 2 && *b == '-') ++b;
  return n.end - b == 1 && *b == '0';
}

bool same_value(NumberText a, NumberText b) {
  const size_t size = static_cast<size_t>(a.end - a.begin);
  if (size == static_cast<size_t>(b.end - b.begin) && std::memcmp(a.begin, b.begin, size) == 0) {
    return true;
  }
  return is_zero_text(a) && is_zero_text(b);
}

// The texts of a written vector's three numbers.
struct VectorText {
  NumberText x, y, z;
};

bool same_point(const VectorText& a, const VectorText& b) {
  return same_value(a.x, b.x) && same_value(a.y, b.y) && same_value(a.z, b.z);
}

// One item, formatted straight into the stream's buffer. The item stands only once
// kept: what POV-Ray would refuse or draw as nothing is judged on the numbers as
// written, after rounding.
class ItemText : public TextCursor {
 public:
  ItemText(OutStream& out, size_t numbers) : TextCursor(out, kItemTextRoom, numbers) {}

  NumberText value(double v, int p) {
    const char* begin = number(v, p);
    return {begin, at()};
  }

  // "<x, y, z>".
  VectorText vector(double x, double y, double z, int p) {
    VectorText v;
    put('<');
    v.x = value(x, p);
    text(", ");
    v.y = value(y, p);
    text(", ");
    v.z = value(z, p);
    put('>');
    return v;
  }
};

class Pov37Text final : public SceneText {
 public:
  Pov37Text(const RunContext& ctx, OutStream& out)
      : s_(ctx.settings), out_(out), first_out_(&first_items_) {}

  void banner() override {
    out_.write(kBlockRule);
    out_.write(kBlockTitle);
    out_.write(kBlockRule);
    out_.put('\n');
    // Under bounds_only the file is one comment and needs no version.
    if (!s_.bounds_only) out_.write(kVersionSet);
  }

  void declarations() override {
    out_.write(kTexture);
    if (s_.pre_texture_transforms) out_.write(kTransformValues);
  }

  void open(const DotPoint& first, bool /*has_blank_lines*/) override {
    first_ = first;
    if (s_.bounds_only) return;
    if (!s_.connectors_only) sphere(first);
  }

  void sphere(const DotPoint& d) override {
    const int p = s_.precision;
    ItemText t(target(), 4);
    t.text("   sphere { ");
    t.vector(d.x, d.y, d.z, p);
    t.text(", ");
    if (is_zero_text(t.value(std::fabs(d.radius), p))) {
      if (d.radius != 0.0) collapse_.count_sizes(collapse_.spheres, p, d.radius);
      return;
    }
    t.text(" }\n");
    t.keep();
    kept();
  }

  void cylinder(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& /*g*/,
                bool /*closing*/) override {
    end_to_end("   cylinder { ", prev, std::fabs(prev.radius), cur, -1.0);
  }

  void cone(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
            const TangentCone& c, bool closing) override {
    if (prev.radius < 0.0 || cur.radius < 0.0) {
      // Drawn between the spheres of |r|, whose step may have another shape.
      DotPoint a = prev, b = cur;
      a.radius = std::fabs(a.radius);
      b.radius = std::fabs(b.radius);
      write_step(*this, a, b, s_.cylinders_only, closing);
      return;
    }
    // One sphere holds the other: it covers the step.
    if (c.degenerate) return;
    // The two circles where the cone touches the spheres, along the step.
    const double l = g.length;
    const double ux = g.dx / l, uy = g.dy / l, uz = g.dz / l;
    DotPoint base, apex;
    if (c.narrowing) {
      base = {prev.x + ux * c.big_offset, prev.y + uy * c.big_offset,
              prev.z + uz * c.big_offset, c.big_ring_radius};
      apex = {cur.x + ux * c.small_offset, cur.y + uy * c.small_offset,
              cur.z + uz * c.small_offset, c.small_ring_radius};
    } else {
      base = {prev.x - ux * c.small_offset, prev.y - uy * c.small_offset,
              prev.z - uz * c.small_offset, c.small_ring_radius};
      apex = {cur.x - ux * c.big_offset, cur.y - uy * c.big_offset,
              cur.z - uz * c.big_offset, c.big_ring_radius};
    }
    end_to_end("   cone { ", base, base.radius, apex, apex.radius);
  }

  void close_group(const SceneExtents& /*group*/) override {}
  void open_group() override {}

  // Once two items have made the object a union, each item stands alone.
  std::unique_ptr<SceneText> fork(const RunContext& ctx, OutStream& out) const override {
    if (items_ < 2) return nullptr;
    auto copy = std::make_unique<Pov37Text>(ctx, out);
    copy->items_ = items_;
    return copy;
  }

  void close(const SceneExtents& /*group*/, const SceneExtents& scene,
             bool /*has_blank_lines*/) override {
    if (!s_.bounds_only) {
      if (items_ < 2) {
        // A union needs two items: one stands alone, and with none an empty
        // sphere keeps the object declared.
        object_head("object");
        if (items_ == 0) {
          ItemText t(out_, 3);
          t.text("   sphere { ");
          t.vector(first_.x, first_.y, first_.z, s_.precision);
          t.text(", 0 }\n");
          t.keep();
        } else {
          write_waiting();
        }
      }
      if (s_.pre_texture_transforms) out_.write(kTransforms);
      out_.write("   texture { ");
      out_.write(s_.texture_name);
      out_.write(" }\n}\n\n");
    }
    if (s_.bounds || s_.bounds_only) {
      write_extents_summary(out_, "   // ZERB Extents:\n", scene, s_.precision);
    }
    if (!s_.bounds_only) {
      if (s_.bounds) out_.put('\n');
      out_.write(kVersionBack);
    }
  }

 private:
  // The first two items wait until it is known whether the object is a union.
  OutStream& target() { return items_ < 2 ? first_out_ : out_; }

  void kept() {
    if (items_ == 2 || ++items_ != 2) return;
    object_head("union");
    write_waiting();
  }

  void write_waiting() {
    first_out_.flush();
    out_.write(first_items_);
  }

  void object_head(std::string_view kind) {
    out_.write("#declare ");
    out_.write(s_.object_name);
    out_.write(" = ");
    out_.write(kind);
    out_.write(" {\n");
  }

  // A cylinder (`end_radius` below 0) or a cone from one end to the other; none
  // where the ends are written as one point or the radius is written as 0.
  void end_to_end(std::string_view head, const DotPoint& a, double a_radius,
                  const DotPoint& b, double end_radius) {
    const int p = s_.precision;
    const bool cone = end_radius >= 0.0;
    ItemText t(target(), 8);
    t.text(head);
    const VectorText a_text = t.vector(a.x, a.y, a.z, p);
    t.text(", ");
    NumberText ra{};
    if (cone) {
      ra = t.value(a_radius, p);
      t.text(", ");
    }
    const VectorText b_text = t.vector(b.x, b.y, b.z, p);
    if (same_point(a_text, b_text)) {
      // The step has a length (a step of none writes no connector), lost to the rounding.
      const auto alike = [](double u, double v, int q) { return u == v || rounds_same(u, v, q); };
      collapse_.count(collapse_.connectors, p, [&](int q) {
        return alike(a.x, b.x, q) && alike(a.y, b.y, q) && alike(a.z, b.z, q);
      });
      return;
    }
    t.text(", ");
    const double rb_value = cone ? end_radius : a_radius;
    if (is_zero_text(t.value(rb_value, p)) && (!cone || is_zero_text(ra))) {
      // Lost to the rounding, unless the connector had no size to begin with.
      const double ra_value = cone ? a_radius : 0.0;
      if (rb_value != 0.0 || ra_value != 0.0) {
        collapse_.count(collapse_.connectors, p, [&](int q) {
          return (rb_value == 0.0 || rounds_to_zero(rb_value, q)) &&
                 (ra_value == 0.0 || rounds_to_zero(ra_value, q));
        });
      }
      return;
    }
    t.text(" open }\n");
    t.keep();
    kept();
  }

  const RunSettings& s_;
  OutStream& out_;
  DotPoint first_;
  int items_ = 0;               // items kept so far, counted up to 2
  std::string first_items_;     // the first items' text while they wait
  OutStream first_out_;         // writes into first_items_
};

}  // namespace

std::unique_ptr<SceneText> make_pov37_text(const RunContext& ctx, OutStream& out) {
  return std::make_unique<Pov37Text>(ctx, out);
}

}  // namespace zerb
