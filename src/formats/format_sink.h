// The sink that the table makes for the run's format, and the generation pass
// drawn into it.
#ifndef ZERB_FORMATS_FORMAT_SINK_H_
#define ZERB_FORMATS_FORMAT_SINK_H_

#include <cstdint>
#include <memory>

#include "common/out_stream.h"
#include "common/report.h"
#include "common/settings.h"
#include "input/line_reader.h"
#include "input/swc_tree.h"
#include "pass/generate.h"
#include "pass/shape_sink.h"
#include "text/language.h"

namespace zerb {

// The sink of the format of `s`, its family's (or the level set's, under --solid and
// --vdb), writing to `scene` as `setup` says and diagnosing on `report`; all outlive
// it. Throws what the family's sink throws for settings it cannot draw by.
std::unique_ptr<ShapeSink> make_sink(const RunSettings& s, const RunReport& report,
                                     const PassSetup& setup, OutStream& scene);

// The language of the text format of `s`, writing to `out`; both outlive it.
std::unique_ptr<SceneText> choose_language(const RunSettings& s, OutStream& out);

// The pass over the dot file of `reader` (see draw_dots), drawn into the sink of
// the run's format, which it makes and ends: the whole scene goes to `scene`.
PassResult generate_scene(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                          LineReader& reader, int64_t line_size, OutStream& scene);

// The same for the trees of an SWC file (see draw_trees).
PassResult generate_tree_scene(const RunSettings& s, const RunReport& report,
                               const PassSetup& setup, const SwcTree& tree, OutStream& scene);

// The same for chains of beads (see draw_chains).
PassResult generate_chain_scene(const RunSettings& s, const RunReport& report,
                                const PassSetup& setup, const BeadChains& chains,
                                OutStream& scene);

}  // namespace zerb

#endif  // ZERB_FORMATS_FORMAT_SINK_H_
