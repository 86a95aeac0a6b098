// Scene framing in each language: POV-Ray composites and unions, the flat Vivid and
// PolyRay type 1 lists, and the single PolyRay type 2 union.
#include "scene/framing.h"

#include "scene/spheres.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

// The opening lines of a POV-Ray group.
void write_povray_group_start(OutStream& out, const RunSettings& s) {
  if (s.spheres_only) {
    out.write("   object {\n");
    out.write("      union {\n");
  } else {
    out.write("   composite {\n");
  }
}

// Ends a POV-Ray group: the union's texture, the group's bounds, its brace. The
// union's texture tail differs between a chain break and the end of the scene.
void write_povray_group_end(OutStream& out, const RunSettings& s, const SceneExtents& group,
                            bool at_scene_end) {
  if (s.spheres_only && !s.bounds_only) {
    out.write("      }\n");
    if (at_scene_end) {
      write_texture_9_6(out, s.pre_texture_transforms, s.texture_name);
    } else {
      write_texture_6(out, s.pre_texture_transforms, s.texture_name);
    }
  }
  write_bounds(out, s, 1, group, s.fudge_percent);
  if (!s.bounds_only) out.write("   }\n\n");
}

}  // namespace

void write_scene_opening(OutStream& out, const RunSettings& s, const DotPoint& first,
                         bool has_blank_lines) {
  if (s.bounds_only) return;
  switch (s.format) {
    case FORMAT_POV37:  // written by its own unit
      break;
    case FORMAT_POVRAY:
      out.write("#declare ");
      out.write(s.object_name);
      out.write(has_blank_lines ? " = composite {\n" : " = \n");
      write_povray_group_start(out, s);
      if (!s.connectors_only) write_povray_sphere(out, s, first);
      break;
    case FORMAT_VIVID:
      if (!s.connectors_only) write_vivid_sphere(out, s, first);
      break;
    case FORMAT_POLYRAY:
      if (s.polyray_type == 2) out.write("object {\n");
      if (s.connectors_only) break;
      if (s.polyray_type == 2) out.write("   ");
      write_polyray_sphere(out, s, first);
      break;
  }
}

void write_connector_prefix(OutStream& out, const RunSettings& s, int64_t dot_counter,
                            bool closing, bool first_connector) {
  if (s.format != FORMAT_POLYRAY || s.polyray_type != 2) return;
  // Without spheres the union starts with a connector, whatever the count says.
  bool join = closing || dot_counter > 1;
  if (s.connectors_only && first_connector) join = false;
  out.write(join ? "+  " : "   ");
}

void write_group_close(OutStream& out, const RunSettings& s, const SceneExtents& group) {
  if (s.format != FORMAT_POVRAY) return;
  write_povray_group_end(out, s, group, false);
}

void write_group_open(OutStream& out, const RunSettings& s, const DotPoint& cur) {
  if (s.bounds_only) return;
  if (s.format == FORMAT_POVRAY) write_povray_group_start(out, s);
  if (s.multiple_composites && !s.connectors_only) write_dot_sphere(out, s, cur);
}

void write_scene_closing(OutStream& out, const RunSettings& s, const SceneExtents& group,
                         const SceneExtents& scene, bool has_blank_lines) {
  switch (s.format) {
    case FORMAT_POV37:  // written by its own unit
      break;
    case FORMAT_POVRAY:
      write_povray_group_end(out, s, group, true);
      if (has_blank_lines) {
        write_bounds(out, s, 0, scene, s.fudge_percent);
        if (!s.bounds_only) out.write("}\n");
      }
      break;
    case FORMAT_VIVID:
    case FORMAT_POLYRAY:
      if (s.format == FORMAT_POLYRAY && s.polyray_type == 2 && !s.bounds_only) {
        out.write("   ZERB_Texture\n");
        out.write("   ZERB_Transform\n");
        out.write("}\n");
      }
      write_bounds(out, s, 0, scene, 0.0);
      break;
  }
}

}  // namespace zerb
