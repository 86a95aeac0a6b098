// The cylinder connector: POV-Ray's unit cylinder placed on the step, or the
// language's own cone primitive from the two centres and radii.
#include "connectors/cylinder.h"

#include "writers/small_writers.h"

namespace zerb {

void write_povray_placement_and_close(OutStream& out, const RunSettings& s,
                                      const DotPoint& prev, const ConnectorGeometry& g) {
  const int p = s.precision;
  if (g.elevation != 0.0) {
    write_indent_9(out);
    write_rotate(out, p, 0.0, 0.0, g.elevation);
  }
  if (g.heading != 0.0) {
    write_indent_9(out);
    write_rotate(out, p, 0.0, g.heading, 0.0);
  }
  if (prev.x != 0.0 || prev.y != 0.0 || prev.z != 0.0) {
    write_indent_9(out);
    write_translate(out, p, prev.x, prev.y, prev.z);
  }
  write_texture_and_close(out, s.pre_texture_transforms, s.texture_name);
}

void write_cone_primitive(OutStream& out, const RunSettings& s,
                          std::string_view polyray_opening, const DotPoint& base,
                          const DotPoint& apex) {
  const int p = s.precision;
  if (s.format == FORMAT_VIVID) {
    // Vivid's Y axis is the scene's Z.
    out.write("cone   { base ");
    write_vector_plain(out, p, base.x, base.z, base.y);
    out.write(" base_radius ");
    write_scalar(out, p, base.radius);
    out.write(" apex ");
    write_vector_plain(out, p, apex.x, apex.z, apex.y);
    out.write(" apex_radius ");
    write_scalar(out, p, apex.radius);
    out.write(" }\n");
    return;
  }
  out.write(polyray_opening);
  write_vector(out, p, base.x, base.y, base.z);
  out.write(", ");
  write_scalar(out, p, base.radius);
  out.write(", ");
  write_vector(out, p, apex.x, apex.y, apex.z);
  out.write(", ");
  write_scalar(out, p, apex.radius);
  if (s.polyray_type == 1) {
    out.put(' ');
    out.write(s.texture_name);
    out.write(" ZERB_Transform ");
  }
  out.write(" }\n");
}

void write_cylinder_text(OutStream& out, const RunSettings& s, const DotPoint& prev,
                         const DotPoint& cur, const ConnectorGeometry& g,
                         double povray_radius) {
  // A zero length would scale the unit shape by 0, which POV-Ray reads as 1.
  if (g.length == 0.0) return;
  switch (s.format) {
    case FORMAT_POV37:  // written by its own unit
      break;
    case FORMAT_POVRAY:
      // Likewise a zero radius: better no cylinder than one of radius 1.
      if (povray_radius == 0.0) return;
      out.write("      object {\n");
      out.write("         Connector_1\n");
      if (g.length != 1.0 || povray_radius != 1.0) {
        write_indent_9(out);
        write_scale(out, s.precision, g.length, povray_radius, povray_radius);
      }
      write_povray_placement_and_close(out, s, prev, g);
      break;
    case FORMAT_VIVID:
    case FORMAT_POLYRAY:
      write_cone_primitive(out, s, "object { cone ", prev, cur);
      break;
  }
}

void write_cylinder_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                              const DotPoint& cur, const ConnectorGeometry& g) {
  write_cylinder_text(out, s, prev, cur, g, prev.radius);
}

}  // namespace zerb
