// POV-Ray 1.0 text: the declared object of composites (unions under spheres_only),
// quadric `Dot` or primitive spheres, the unit cylinder `Connector_1` and the
// clipped cone `Connector_2` placed on each step, and bounded_by blocks.
#include "text/povray_text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/language.h"
#include "text/paint.h"
#include "text/banner.h"
#include "writers/collapse.h"
#include "writers/number.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

constexpr std::string_view kDeclarations =
    "#declare ZERB_Texture =\n"
    "    texture {\n"
    "       color red 0.556863 green 0.419608 blue 0.137255\n"
    "       ambient 0.2\n"
    "       diffuse 0.7\n"
    "    }\n"
    "\n"
    "#declare Dot =\n"
    "    quadric {\n"
    "       < 1.0  1.0  1.0>\n"
    "       < 0.0  0.0  0.0>\n"
    "       < 0.0  0.0  0.0>\n"
    "        -1.0\n"
    "    }\n"
    "\n"
    "#declare Connector_1 = \n"
    "   object {\n"
    "      quadric {\n"
    "         < 0.0  1.0  1.0>\n"
    "         < 0.0  0.0  0.0>\n"
    "         < 0.0  0.0  0.0>\n"
    "          -1.0\n"
    "      }\n"
    "      clipped_by {\n"
    "         plane { < 1.0  0.0  0.0> 1.0 }\n"
    "         plane { <-1.0  0.0  0.0> 0.0 }\n"
    "      }\n"
    "   }\n"
    "\n"
    "#declare Connector_2 =\n"
    "   quadric {\n"
    "      < 1.0 -1.0  1.0>\n"
    "      < 0.0  0.0  0.0>\n"
    "      < 0.0  0.0  0.0>\n"
    "        0.0\n"
    "      rotate < 0.0  0.0  90.0>\n"
    "   }\n"
    "\n"
    "#declare transx1 = 0\n"
    "#declare transy1 = 0\n"
    "#declare transz1 = 0\n"
    "\n"
    "#declare transx2 = 0\n"
    "#declare transy2 = 0\n"
    "#declare transz2 = 0\n"
    "\n"
    "#declare scalex1 = 1\n"
    "#declare scaley1 = 1\n"
    "#declare scalez1 = 1\n"
    "\n"
    // One hyphen short of the banner's rules.
    "/*----------------------------------------------------------------------------*/\n"
    "\n";

// The run's texture with its colour replaced: "ZERB_Texture color red R green G
// blue B", the values as given, which the classic text reads as it shows them.
std::string colored_texture(const RunSettings& s, const Srgb& c) {
  std::string text = s.texture_name;
  OutStream out(&text, 128);
  out.put(' ');
  write_color(out, c, false);
  out.flush();
  return text;
}

// Text the objects repeat: a dot's place, written for its sphere and again for the
// connector leaving it, and the texture tail that closes each object: the run's
// texture, or under --color that of each declared colour.
struct Repeated {
  PlaceText place;
  std::string object_tail;
  std::vector<std::string> paint_tails;  // by colour entry
  bool painted = false;
  std::string scratch;                   // the tail of a colour written out

  // The tail of an object in the colour of `d`.
  std::string_view tail(const RunSettings& s, const DotPoint& d) {
    if (!painted) return object_tail;
    if (d.color_entry >= 0) return paint_tails[static_cast<size_t>(d.color_entry)];
    scratch.clear();
    OutStream out(&scratch, 256);
    write_texture_and_close(out, s.pre_texture_transforms, colored_texture(s, d.color));
    out.flush();
    return scratch;
  }
};

void write_box_of(OutStream& out, int precision, const BoundShape& b) {
  write_box(out, precision, b.box_min.x, b.box_min.y, b.box_min.z, b.box_max.x,
            b.box_max.y, b.box_max.z);
}

// `indent` is that of the bounded_by line: 3 at nest level 0, 6 at level 1.
void write_bounding_block(OutStream& out, const RunSettings& s, size_t indent,
                          const BoundShape& b) {
  const int p = s.precision;
  const bool single_line =
      !s.pre_texture_transforms && (!s.sphere_bounds || s.sphere_primitives);
  if (single_line) {
    out.blanks(indent);
    out.write("bounded_by { ");
    if (s.sphere_bounds) {
      out.write("sphere { ");
      write_vector(out, p, b.center.x, b.center.y, b.center.z);
      out.put(' ');
      write_number(out, b.radius, p);
      out.write(" } }\n");
    } else {
      write_box_of(out, p, b);
      out.write(" }\n");
    }
    return;
  }

  const size_t inner = indent + 3;
  out.blanks(indent);
  out.write("bounded_by {\n");
  if (!s.sphere_bounds) {
    out.blanks(inner);
    write_box_of(out, p, b);
    out.put('\n');
  } else if (s.sphere_primitives) {
    out.blanks(inner);
    write_sphere(out, p, b.center.x, b.center.y, b.center.z, b.radius);
  } else {
    out.blanks(inner);
    out.write("quadric {\n");
    out.blanks(inner + 3);
    out.write("Dot\n");
    out.blanks(inner + 3);
    write_scale(out, p, b.radius, b.radius, b.radius);
    out.blanks(inner + 3);
    write_translate(out, p, b.center.x, b.center.y, b.center.z);
    out.blanks(inner);
    out.write("}\n");
  }
  if (s.pre_texture_transforms) write_pre_texture_transforms(out, inner);
  out.blanks(indent);
  out.write("}\n");
}

// POV-Ray draws a shape scaled by 0 at unit size, so a dot of radius 0 gets no
// sphere at all; its extents still count.
bool sphere_shown(const DotPoint& d) { return d.radius != 0.0; }

// At indent 9: a primitive under /s, or the scaled and moved quadric `Dot`.
void write_sphere_body(OutStream& out, const RunSettings& s, Collapse& collapse,
                       Repeated& repeated, const DotPoint& d) {
  const int p = s.precision;
  if (s.sphere_primitives || d.radius != 1.0) collapse.count_sizes(collapse.spheres, p, d.radius);
  if (s.sphere_primitives) {
    write_indent_9(out);
    write_sphere(out, p, d.x, d.y, d.z, d.radius);
    return;
  }
  out.write(
      "         quadric {\n"
      "            Dot\n");
  if (d.radius != 1.0) {
    write_indent_12(out);
    write_scale(out, p, d.radius, d.radius, d.radius);
  }
  if (d.x != 0.0 || d.y != 0.0 || d.z != 0.0) {
    write_indent_12(out);
    write_translate(out, p, d.x, d.y, d.z, repeated.place);
  }
  out.write("         }\n");
}

// Turns a connector lying along +X from the origin onto the step and moves it to
// prev, then the texture tail that closes the object.
void write_placement_and_close(OutStream& out, const RunSettings& s, Repeated& repeated,
                               const DotPoint& prev, const ConnectorGeometry& g) {
  const int p = s.precision;
  if (g.elevation != 0.0) {
    write_value_line(out, "         rotate    < 0 0 ", p, g.elevation, " >\n");
  }
  if (g.heading != 0.0) {
    write_value_line(out, "         rotate    < 0 ", p, g.heading, " 0 >\n");
  }
  if (prev.x != 0.0 || prev.y != 0.0 || prev.z != 0.0) {
    write_indent_9(out);
    write_translate(out, p, prev.x, prev.y, prev.z, repeated.place);
  }
  // Under --color a connector takes the colour of the dot it leaves.
  out.write(repeated.tail(s, prev));
}

void write_cylinder(OutStream& out, const RunSettings& s, Collapse& collapse, Repeated& repeated,
                    const DotPoint& prev, const ConnectorGeometry& g, double radius) {
  // A zero radius would scale the unit shape by 0, which POV-Ray reads as 1:
  // better no cylinder than one of radius 1.
  if (radius == 0.0) return;
  out.write("      object {\n");
  out.write("         Connector_1\n");
  if (g.length != 1.0 || radius != 1.0) {
    collapse.count_sizes(collapse.connectors, s.precision, g.length, radius);
    write_indent_9(out);
    write_scale(out, s.precision, g.length, radius, radius);
  }
  write_placement_and_close(out, s, repeated, prev, g);
}

void write_cone(OutStream& out, const RunSettings& s, Collapse& collapse, Repeated& repeated,
                const DotPoint& prev, const ConnectorGeometry& g, const TangentCone& c) {
  const int p = s.precision;
  collapse.count(collapse.connectors, p, [&](int q) {
    return rounds_same(c.big_ring_radius, c.small_ring_radius, q) ||
           (c.axial_scale != 1.0 && rounds_to_zero(c.axial_scale, q));
  });
  out.write(
      "      object {\n"
      "         quadric { Connector_2 }\n"
      "         clipped_by {\n");
  write_value_line(out, "            plane { < 1 0 0 > ", p, c.big_ring_radius, " }\n");
  write_value_line(out, "            plane { < 1 0 0 > ", p, c.small_ring_radius,
                   " inverse }\n");
  out.write("         }\n");
  // The frame's end at prev: the big circle when narrowing, the small one otherwise.
  const double ring = c.narrowing ? c.big_ring_radius : c.small_ring_radius;
  const double offset = c.narrowing ? c.big_offset : c.small_offset;
  if (-ring != 0.0) {
    write_value_line(out, "         translate < ", p, -ring, " 0 0 >\n");
  }
  if (c.axial_scale != 1.0) {
    write_value_line(out, "         scale     < ", p, c.axial_scale, " 1 1 >\n");
  }
  if (offset != 0.0) {
    write_value_line(out, "         translate < ", p, -offset, " 0 0 >\n");
  }
  if (c.narrowing) {
    out.write("         rotate    < 0 180 0 >\n");
  }
  write_placement_and_close(out, s, repeated, prev, g);
}

void write_sphere_object(OutStream& out, const RunSettings& s, Collapse& collapse,
                         Repeated& repeated, const DotPoint& d) {
  if (!sphere_shown(d)) return;
  // Under spheres_only the bodies share the union's texture, given when it closes,
  // unless they have colours of their own.
  const bool alone = !s.spheres_only || repeated.painted;
  if (alone) out.write("      object {\n");
  write_sphere_body(out, s, collapse, repeated, d);
  if (alone) out.write(repeated.tail(s, d));
}

class PovRayText final : public SceneText {
 public:
  PovRayText(const RunSettings& s, OutStream& out) : s_(s), out_(out) {
    {
      OutStream tail(&repeated_.object_tail);
      write_texture_and_close(tail, s_.pre_texture_transforms, s_.texture_name);
      tail.flush();
    }
    repeated_.painted = s_.color != ColorMode::kNone;
    const std::vector<Srgb> listed = listed_colors(s_);
    for (size_t i = 0; i < listed.size(); ++i) {
      std::string name;
      {
        OutStream text(&name, 64);
        write_paint_name(text, static_cast<int>(i));
        text.flush();
      }
      OutStream tail(&repeated_.paint_tails.emplace_back());
      write_texture_and_close(tail, s_.pre_texture_transforms, name);
      tail.flush();
    }
  }

  void banner() override {
    out_.write(kBlockRule);
    out_.write(kBlockTitle);
    out_.write(kBlockRule);
    out_.put('\n');
  }

  void declarations() override { out_.write(kDeclarations); }

  bool uses_blank_lines() const override { return true; }
  void open(const DotPoint& first, bool has_blank_lines) override {
    if (s_.bounds_only) return;
    // The colours' textures, declared once: after the run's texture, also under /d.
    const std::vector<Srgb> listed = listed_colors(s_);
    for (size_t i = 0; i < listed.size(); ++i) {
      out_.write("#declare ");
      write_paint_name(out_, static_cast<int>(i));
      out_.write(" = texture { ");
      out_.write(colored_texture(s_, listed[i]));
      out_.write(" }\n");
    }
    if (!listed.empty()) out_.put('\n');
    out_.write("#declare ");
    out_.write(s_.object_name);
    out_.write(has_blank_lines ? " = composite {\n" : " = \n");
    group_start();
    if (!s_.connectors_only) write_sphere_object(out_, s_, collapse_, repeated_, first);
  }

  void sphere(const DotPoint& d) override {
    write_sphere_object(out_, s_, collapse_, repeated_, d);
  }

  void cylinder(const DotPoint& prev, const DotPoint& /*cur*/, const ConnectorGeometry& g,
                StepPlace /*place*/) override {
    write_cylinder(out_, s_, collapse_, repeated_, prev, g, prev.radius);
  }

  void cone(const DotPoint& prev, const DotPoint& /*cur*/, const ConnectorGeometry& g,
            const TangentCone& c, StepPlace /*place*/) override {
    if (c.degenerate) {
      // No tangent cone: a cylinder of the smaller radius, inside the larger sphere.
      write_cylinder(out_, s_, collapse_, repeated_, prev, g, c.small_radius);
    } else {
      write_cone(out_, s_, collapse_, repeated_, prev, g, c);
    }
  }

  void close_group(const SceneExtents& group) override { group_end(group, false); }

  void open_group() override {
    if (!s_.bounds_only) group_start();
  }

  std::unique_ptr<SceneText> fork(OutStream& out) const override {
    return std::make_unique<PovRayText>(s_, out);
  }

  void close(const SceneExtents& group, const SceneExtents& scene,
             bool has_blank_lines) override {
    group_end(group, true);
    if (has_blank_lines) {
      write_povray_bounds(out_, s_, 0, scene, s_.fudge_percent);
      if (!s_.bounds_only) out_.write("}\n");
    }
  }

 private:
  void group_start() {
    if (s_.spheres_only) {
      out_.write("   object {\n");
      out_.write("      union {\n");
    } else {
      out_.write("   composite {\n");
    }
  }

  // The union's texture, the group's bounds, its brace. The union's texture tail
  // differs between a chain break and the end of the scene.
  void group_end(const SceneExtents& group, bool at_scene_end) {
    if (s_.spheres_only && !s_.bounds_only) {
      out_.write("      }\n");
      if (at_scene_end) {
        write_texture_9_6(out_, s_.pre_texture_transforms, s_.texture_name);
      } else {
        write_texture_6(out_, s_.pre_texture_transforms, s_.texture_name);
      }
    }
    write_povray_bounds(out_, s_, 1, group, s_.fudge_percent);
    if (!s_.bounds_only) out_.write("   }\n\n");
  }

  const RunSettings& s_;
  OutStream& out_;
  Repeated repeated_;
};

}  // namespace

void write_povray_bounds(OutStream& out, const RunSettings& s, int nest_level,
                         const SceneExtents& e, double fudge_percent) {
  write_bounding_block(out, s, nest_level == 0 ? 3 : 6, bound_shape(e, fudge_percent));
  if (s.bounds) write_extents_summary(out, "   // Bounding Summary:\n", e, s.precision);
}

std::unique_ptr<SceneText> make_povray_text(const RunSettings& s, OutStream& out) {
  return std::make_unique<PovRayText>(s, out);
}

}  // namespace zerb
