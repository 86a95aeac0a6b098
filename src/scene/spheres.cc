// Dot spheres: POV-Ray quadric or primitive bodies, Vivid and PolyRay spheres.
#include "scene/spheres.h"

#include "writers/small_writers.h"

namespace zerb {

namespace {

// The scale comes before the translate because POV-Ray scales about the origin: with the order
// reversed, a dot of radius 2 at x = 5 would land at x = 10. A radius of 1 or a centre at the
// origin needs no transform, so that line is left out.
void write_povray_body(OutStream& out, const RunSettings& s, const DotPoint& d) {
  const int p = s.precision;
  if (s.sphere_primitives) {
    write_indent_9(out);
    write_sphere(out, p, d.x, d.y, d.z, d.radius);
    return;
  }
  out.write("         quadric {\n");
  out.write("            Dot\n");
  if (d.radius != 1.0) {
    write_indent_12(out);
    write_scale(out, p, d.radius, d.radius, d.radius);
  }
  if (d.x != 0.0 || d.y != 0.0 || d.z != 0.0) {
    write_indent_12(out);
    write_translate(out, p, d.x, d.y, d.z);
  }
  out.write("         }\n");
}

}  // namespace

void write_povray_sphere(OutStream& out, const RunSettings& s, const DotPoint& d) {
  // This test comes before any output, so a skipped dot leaves no empty object block behind.
  if (!povray_sphere_shown(d)) return;
  // Under spheres_only the bodies share the union's texture, given when it closes.
  if (!s.spheres_only) out.write("      object {\n");
  write_povray_body(out, s, d);
  // Must test the same flag as the opening above, or the braces no longer balance.
  if (!s.spheres_only) write_texture_and_close(out, s.pre_texture_transforms, s.texture_name);
}

void write_vivid_sphere(OutStream& out, const RunSettings& s, const DotPoint& d) {
  out.write("sphere { center ");
  // A dot at (1, 2, 3) is written as 1 3 2.
  write_vector_plain(out, s.precision, d.x, d.z, d.y);
  out.write(" radius ");
  write_scalar(out, s.precision, d.radius);
  out.write(" }\n");
}

void write_polyray_sphere(OutStream& out, const RunSettings& s, const DotPoint& d) {
  out.write("object { sphere ");
  write_vector(out, s.precision, d.x, d.y, d.z);
  out.write(", ");
  write_scalar(out, s.precision, d.radius);
  if (s.polyray_type == 1) out.write(" ZERB_Texture ZERB_Transform");
  out.write(" }\n");
}

void write_dot_sphere(OutStream& out, const RunSettings& s, const DotPoint& d) {
  switch (s.format) {
    // Nothing is written for this format, and the caller gets no sign of it.
    case FORMAT_POV37:  // written by its own unit
      break;
    case FORMAT_POVRAY:
      write_povray_sphere(out, s, d);
      break;
    case FORMAT_VIVID:
      write_vivid_sphere(out, s, d);
      break;
    case FORMAT_POLYRAY:
      // The operator goes ahead of the whole object; the names written for type 1 are then absent.
      if (s.polyray_type == 2) out.write("+  ");
      write_polyray_sphere(out, s, d);
      break;
  }
}

}  // namespace zerb
