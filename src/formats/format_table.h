// The table of output formats: for each, its family, how the command line chooses
// it, how messages and the help name it, what it takes, and how it is made.
#ifndef ZERB_FORMATS_FORMAT_TABLE_H_
#define ZERB_FORMATS_FORMAT_TABLE_H_

#include <memory>
#include <span>
#include <string_view>

#include "common/out_stream.h"
#include "common/settings.h"

namespace zerb {

class SceneText;   // text/language.h
class MeshFormat;  // mesh_formats/mesh_format.h

// The kind of output a format writes, and so the folder its unit is in and the
// sink the pass draws into.
enum class FormatFamily {
  kText,  // a scene language's text (src/text)
  kMesh,  // a closed triangle mesh (src/mesh_formats)
  kPage,  // a web page that shows such a mesh (src/web)
};

// True where the format's output is made of the tube's mesh, so that --sides and
// --solid apply to it.
inline bool meshes_tubes(FormatFamily family) {
  return family == FormatFamily::kMesh || family == FormatFamily::kPage;
}

struct FormatRow {
  OutputFormat format;  // the row's place in the table
  FormatFamily family;
  // The long option that chooses it, without its "--"; empty for the classic ones,
  // which their letters choose (/v, /pr1, /pr2) or which is the default.
  std::string_view long_option = "";
  // Its line in the list of long options of --help.
  std::string_view help = "";
  // What the conflict messages call it: "ZERB ERR: --standalone cannot be combined
  // with NAME".
  std::string_view conflict_name = "";
  bool takes_standalone = false;  // --standalone gives a scene that renders as it is
  bool takes_color = false;       // --color colours its shapes
  // The message that refuses --color where it does not.
  std::string_view color_refusal = "";
  // The maker of its family, the other one null: a scene language's text or a mesh
  // format's writer (for a page, the writer of the mesh it embeds), writing to `out`
  // with the settings `s`, both of which outlive it.
  std::unique_ptr<SceneText> (*make_text)(const RunSettings& s, OutStream& out) = nullptr;
  std::unique_ptr<MeshFormat> (*make_mesh)(const RunSettings& s, OutStream& out) = nullptr;
};

// Every format, each at the place its `format` names.
std::span<const FormatRow> format_rows();

// The row of `format`.
const FormatRow& format_row(OutputFormat format);

// The row that the long option `name` (without "--") chooses, or nullptr.
const FormatRow* format_of_long_option(std::string_view name);

}  // namespace zerb

#endif  // ZERB_FORMATS_FORMAT_TABLE_H_
