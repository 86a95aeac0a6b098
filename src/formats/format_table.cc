// The output formats, one row each: a new format is its unit and its row here.
#include "formats/format_table.h"

#include "mesh_formats/glb_compressed_format.h"

namespace zerb {

// Each format's unit defines its maker; what it makes writes to `out` with the
// settings `s`, both of which outlive it.
std::unique_ptr<SceneText> make_povray_text(const RunSettings& s, OutStream& out);
// These makers stand outside the unnamed namespace because other units define them, and their
// signatures must match the row's function pointers. Declaring them here lets the table take their
// addresses without a header for each format.
std::unique_ptr<SceneText> make_vivid_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_polyray_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_pov37_text(const RunSettings& s, OutStream& out);
std::unique_ptr<MeshFormat> make_ply_format(const RunSettings& s, OutStream& out);
std::unique_ptr<MeshFormat> make_glb_format(const RunSettings& s, OutStream& out);
std::unique_ptr<MeshFormat> make_obj_format(const RunSettings& s, OutStream& out);
std::unique_ptr<MeshFormat> make_stl_format(const RunSettings& s, OutStream& out);
// Makes the mesh that a page embeds, not the page itself, so it has the type of the other mesh
// makers and fills the same field.
std::unique_ptr<MeshFormat> make_page_mesh(const RunSettings& s, OutStream& out);

namespace {

// --glb, and --glb --compress.
std::unique_ptr<MeshFormat> make_glb_row_format(const RunSettings& s, OutStream& out) {
  // Compression is chosen when the writer is made, so both forms of GLB share one row, one long
  // option and one set of messages.
  if (s.compress) return make_compressed_glb_format(s, out);
  return make_glb_format(s, out);
}

// Two rows share this name, so a conflict message reads the same for either language:
// "--standalone cannot be combined with Vivid or PolyRay parameters".
constexpr std::string_view kClassicGroup = "Vivid or PolyRay parameters";
// The whole text of the refusal, with its line breaks, unlike `conflict_name`, which is only the
// end of a sentence. A row that leaves `takes_color` false needs such a text.
constexpr std::string_view kPovRayColorOnly =
    "\nZERB ERR: --color works only with the POV-Ray scene languages\n";

// The order is part of the contract: `format_row` uses the format's value as the index, so the row
// of `OutputFormat{5}` must be the sixth. A row put in the middle would shift all the later ones.
// Fields that a row leaves out keep their defaults: false, empty text or a null maker.
constexpr FormatRow kRows[] = {
    {.format = FORMAT_POVRAY,
     .family = FormatFamily::kText,
     .takes_standalone = true,
     .takes_color = true,
     .make_text = make_povray_text},
    {.format = FORMAT_VIVID,
     .family = FormatFamily::kText,
     .conflict_name = kClassicGroup,
     .color_refusal = kPovRayColorOnly,
     .make_text = make_vivid_text},
    {.format = FORMAT_POLYRAY,
     .family = FormatFamily::kText,
     .conflict_name = kClassicGroup,
     .color_refusal = kPovRayColorOnly,
     .make_text = make_polyray_text},
    {.format = FORMAT_POV37,
     .family = FormatFamily::kText,
     .long_option = "pov37",
     .help = "--pov37         > write the scene in the language of POV-Ray 3.7",
     .conflict_name = "--pov37",
     .takes_standalone = true,
     .takes_color = true,
     .make_text = make_pov37_text},
    {.format = OutputFormat{4},
     .family = FormatFamily::kMesh,
     .long_option = "ply",
     .help = "--ply           > write a binary PLY mesh",
     .conflict_name = "--ply",
     .takes_color = true,
     .make_mesh = make_ply_format},
    {.format = OutputFormat{5},
     .family = FormatFamily::kMesh,
     .long_option = "glb",
     .help = "--glb           > write a glTF 2.0 binary mesh (.glb)",
     .conflict_name = "--glb",
     .takes_color = true,
     .make_mesh = make_glb_row_format},
    {.format = OutputFormat{6},
     .family = FormatFamily::kMesh,
     .long_option = "obj",
     .help = "--obj           > write a Wavefront OBJ mesh",
     .conflict_name = "--obj",
     .takes_color = true,
     .make_mesh = make_obj_format},
    {.format = OutputFormat{7},
     .family = FormatFamily::kMesh,
     .long_option = "stl",
     .help = "--stl           > write a binary STL mesh, for 3D printing",
     .conflict_name = "--stl",
     .color_refusal = "\nZERB ERR: --color cannot be combined with --stl: STL holds no colour\n",
     .make_mesh = make_stl_format},
    {.format = OutputFormat{8},
     .family = FormatFamily::kPage,
     .long_option = "html",
     .help = "--html          > write a web page that shows the mesh, offline",
     .conflict_name = "--html",
     .takes_color = true,
     .make_mesh = make_page_mesh},
};

}  // namespace

// The span points into the static table, so it and the rows it shows stay valid for the whole run.
std::span<const FormatRow> format_rows() { return kRows; }

// Indexes without a bounds check, so `format` must be a value that has a row.
const FormatRow& format_row(OutputFormat format) { return kRows[format]; }

const FormatRow* format_of_long_option(std::string_view name) {
  for (const FormatRow& row : kRows) {
    // The classic rows have an empty option, so without the first test an empty `name` would
    // choose the first of them. The match is exact: "glb" finds its row, "--glb" does not.
    if (!row.long_option.empty() && row.long_option == name) return &row;
  }
  return nullptr;
}

}  // namespace zerb
