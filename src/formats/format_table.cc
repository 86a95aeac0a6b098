// The scene languages, one row each: a new language is its unit and its row here.
#include "formats/format_table.h"

namespace zerb {

// Each language's unit defines its maker; the maker's text writes to `out` with the
// settings `s`, both of which outlive it.
std::unique_ptr<SceneText> make_povray_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_vivid_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_polyray_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_pov37_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_ply_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_glb_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_obj_text(const RunSettings& s, OutStream& out);
std::unique_ptr<SceneText> make_stl_text(const RunSettings& s, OutStream& out);

namespace {

constexpr std::string_view kClassicGroup = "Vivid or PolyRay parameters";
constexpr std::string_view kPovRayColorOnly =
    "\nZERB ERR: --color works only with the POV-Ray scene languages\n";

const LanguageRow kRows[] = {
    {FORMAT_POVRAY, "", "", "", true, true, "", false, make_povray_text},
    {FORMAT_VIVID, "", "", kClassicGroup, false, false, kPovRayColorOnly, false,
     make_vivid_text},
    {FORMAT_POLYRAY, "", "", kClassicGroup, false, false, kPovRayColorOnly, false,
     make_polyray_text},
    {FORMAT_POV37, "pov37", "--pov37         > write the scene in the language of POV-Ray 3.7",
     "--pov37", true, true, "", false, make_pov37_text},
    {OutputFormat{4}, "ply", "--ply           > write a binary PLY mesh", "--ply", false, true, "",
     true, make_ply_text},
    {OutputFormat{5}, "glb", "--glb           > write a glTF 2.0 binary mesh (.glb)", "--glb",
     false, true, "", true, make_glb_text},
    {OutputFormat{6}, "obj", "--obj           > write a Wavefront OBJ mesh", "--obj", false, true,
     "", true, make_obj_text},
    {OutputFormat{7}, "stl", "--stl           > write a binary STL mesh, for 3D printing", "--stl",
     false, false, "\nZERB ERR: --color cannot be combined with --stl: STL holds no colour\n",
     true, make_stl_text},
};

}  // namespace

std::span<const LanguageRow> language_rows() { return kRows; }

const LanguageRow& language_row(OutputFormat format) { return kRows[format]; }

const LanguageRow* language_of_long_option(std::string_view name) {
  for (const LanguageRow& row : kRows) {
    if (!row.long_option.empty() && row.long_option == name) return &row;
  }
  return nullptr;
}

}  // namespace zerb
