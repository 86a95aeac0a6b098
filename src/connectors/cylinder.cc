// The cylinder connector: POV-Ray's unit cylinder placed on the step, or the
// language's own cone primitive from the two centres and radii.
#include "connectors/cylinder.h"

#include "writers/small_writers.h"

namespace zerb {

void write_povray_placement(OutStream& out, int precision, const DotPoint& prev,
                            const ConnectorGeometry& g) {
  if (g.elevation != 0.0) {
    write_indent_9(out);
    write_rotate(out, precision, 0.0, 0.0, g.elevation);
  }
  if (g.heading != 0.0) {
    write_indent_9(out);
    write_rotate(out, precision, 0.0, g.heading, 0.0);
  }
  if (prev.x != 0.0 || prev.y != 0.0 || prev.z != 0.0) {
    write_indent_9(out);
    write_translate(out, precision, prev.x, prev.y, prev.z);
  }
}

void write_cylinder_text(OutStream& out, const RunSettings& s, const DotPoint& prev,
                         const DotPoint& cur, const ConnectorGeometry& g,
                         double povray_radius) {
  // A zero length would scale the unit shape by 0, which POV-Ray reads as 1.
  if (g.length == 0.0) return;
  const int p = s.precision;
  switch (s.format) {
    case FORMAT_POVRAY:
      // Likewise a zero radius: better no cylinder than one of radius 1.
      if (povray_radius == 0.0) return;
      out.write("      object {\n");
      out.write("         Connector_1\n");
      if (g.length != 1.0 || povray_radius != 1.0) {
        write_indent_9(out);
        write_scale(out, p, g.length, povray_radius, povray_radius);
      }
      write_povray_placement(out, p, prev, g);
      write_texture_and_close(out, s.pre_texture_transforms, s.texture_name);
      break;
    case FORMAT_VIVID:
      out.write("cone   { base ");
      write_vector_plain(out, p, prev.x, prev.z, prev.y);
      out.write(" base_radius ");
      write_scalar(out, p, prev.radius);
      out.write(" apex ");
      write_vector_plain(out, p, cur.x, cur.z, cur.y);
      out.write(" apex_radius ");
      write_scalar(out, p, cur.radius);
      out.write(" }\n");
      break;
    case FORMAT_POLYRAY:
      out.write("object { cone ");
      write_vector(out, p, prev.x, prev.y, prev.z);
      out.write(", ");
      write_scalar(out, p, prev.radius);
      out.write(", ");
      write_vector(out, p, cur.x, cur.y, cur.z);
      out.write(", ");
      write_scalar(out, p, cur.radius);
      if (s.polyray_type == 1) {
        out.put(' ');
        out.write(s.texture_name);
        out.write(" ZERB_Transform ");
      }
      out.write(" }\n");
      break;
  }
}

void write_cylinder_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                              const DotPoint& cur, const ConnectorGeometry& g) {
  write_cylinder_text(out, s, prev, cur, g, prev.radius);
}

}  // namespace zerb
