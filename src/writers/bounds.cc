// Bounding block and extents summary.
#include "writers/bounds.h"

#include <cmath>
#include <cstddef>

#include "writers/number.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

struct Vec3 {
  double x, y, z;
};

struct BoundShape {
  Vec3 center;      // centre of the extents
  Vec3 box_min;     // enlarged box corners
  Vec3 box_max;
  double radius;    // enlarged half-diagonal
};

// The box grows about its centre, each face moved out by its half extent times the
// factor: scaling about the origin would pull in a face near the origin and clip the
// object.
BoundShape shape_of(const SceneExtents& e, double fudge_percent) {
  const double f = std::fabs(fudge_percent / 100.0);
  const double hx = std::fabs((e.max_x - e.min_x) / 2.0);
  const double hy = std::fabs((e.max_y - e.min_y) / 2.0);
  const double hz = std::fabs((e.max_z - e.min_z) / 2.0);
  const double r0 = std::sqrt(hx * hx + hy * hy + hz * hz);
  BoundShape b;
  b.center = {(e.max_x + e.min_x) / 2.0, (e.max_y + e.min_y) / 2.0,
              (e.max_z + e.min_z) / 2.0};
  b.box_min = {e.min_x - hx * f, e.min_y - hy * f, e.min_z - hz * f};
  b.box_max = {e.max_x + hx * f, e.max_y + hy * f, e.max_z + hz * f};
  b.radius = r0 + r0 * f;
  return b;
}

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

void write_summary_line(OutStream& out, std::string_view label, double v, int precision) {
  out.write(label);
  write_number(out, v, precision);
}

void write_summary(OutStream& out, std::string_view title, const SceneExtents& e,
                   const Vec3& center, int precision) {
  out.write("   //---->>\n");
  out.write(title);
  write_summary_line(out, "   //    Max x: ", e.max_x, precision);
  write_summary_line(out, "\n   //        y: ", e.max_y, precision);
  write_summary_line(out, "\n   //        z: ", e.max_z, precision);
  write_summary_line(out, "\n   //    Min x: ", e.min_x, precision);
  write_summary_line(out, "\n   //        y: ", e.min_y, precision);
  write_summary_line(out, "\n   //        z: ", e.min_z, precision);
  write_summary_line(out, "\n   //    Ctr x: ", center.x, precision);
  write_summary_line(out, "\n   //        y: ", center.y, precision);
  write_summary_line(out, "\n   //        z: ", center.z, precision);
  out.write("\n   //---->>\n");
}

}  // namespace

void write_bounds(OutStream& out, const RunSettings& s, int nest_level,
                  const SceneExtents& e, double fudge_percent) {
  const BoundShape b = shape_of(e, fudge_percent);
  // Only POV-Ray has a bounding block; the other languages may still carry the
  // summary, which they also give for bounds-only and sphere-bound runs.
  bool summary = s.bounds;
  std::string_view title;
  switch (s.format) {
    case FORMAT_POV37:  // written by its own unit
      break;
    case FORMAT_POVRAY:
      write_bounding_block(out, s, nest_level == 0 ? 3 : 6, b);
      title = "   // Bounding Summary:\n";
      break;
    case FORMAT_VIVID:
    case FORMAT_POLYRAY:
      summary = summary || s.bounds_only || s.sphere_bounds;
      title = "   // ZERB Extents:\n";
      break;
  }
  if (summary) write_summary(out, title, e, b.center, s.precision);
}

}  // namespace zerb
