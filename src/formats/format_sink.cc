// Each family's sink, made from the row of the run's format.
#include "formats/format_sink.h"

#include "formats/format_table.h"
#include "mesh_formats/meshing_sink.h"
#include "solid/solid_sink.h"
#include "text/text_sink.h"
#include "web/page_sink.h"

namespace zerb {

// The level set is tested before the row is looked up, so with `vdb` set neither the format nor
// its family matters. Otherwise the family decides which maker of the row is called, as the other
// one is null.
std::unique_ptr<ShapeSink> make_sink(const RunSettings& s, const RunReport& report,
                                     const PassSetup& setup, OutStream& scene) {
  // The level set is a format of its own, and under --solid the mesh formats' source.
  if (s.vdb) return make_vdb_sink(s, report, scene);
  const FormatRow& row = format_row(s.format);
  switch (row.family) {
    case FormatFamily::kText: return make_text_sink(s, setup, scene, row.make_text(s, scene));
    case FormatFamily::kMesh:
      if (s.solid) return make_solid_sink(s, report, row.make_mesh(s, scene));
      return make_meshing_sink(s, row.make_mesh(s, scene));
    case FormatFamily::kPage:
      // The page sink gets a function instead of a finished mesh sink, since the mesh goes to a
      // stream that only the page sink can supply. The captures are references: `row` lies in the
      // static table, but `s` and `report` must outlive the page sink.
      return make_page_sink(s, setup, scene, [&s, &report, &row](OutStream& mesh) {
        if (s.solid) return make_solid_sink(s, report, row.make_mesh(s, mesh));
        return make_meshing_sink(s, row.make_mesh(s, mesh));
      });
  }
  // Reached only by a family outside the three enumerators, as each case above returns.
  return nullptr;
}

// Only for rows of the text family: the others leave `make_text` null, and it is called here
// without a test.
std::unique_ptr<SceneText> choose_language(const RunSettings& s, OutStream& out) {
  return format_row(s.format).make_text(s, out);
}

PassResult generate_scene(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                          LineReader& reader, int64_t line_size, OutStream& scene) {
  // The sink lives only for this call and is destroyed before the caller gets the result, while
  // `scene` still exists.
  const std::unique_ptr<ShapeSink> sink = make_sink(s, report, setup, scene);
  return draw_dots(s, report, setup, reader, line_size, *sink);
}

PassResult generate_tree_scene(const RunSettings& s, const RunReport& report,
                               const PassSetup& setup, const SwcTree& tree, OutStream& scene) {
  const std::unique_ptr<ShapeSink> sink = make_sink(s, report, setup, scene);
  return draw_trees(s, report, setup, tree, *sink);
}

}  // namespace zerb
