// The generation pass: streams the checked dot file, or a tree, into a shape sink.
#ifndef ZERB_PASS_GENERATE_H_
#define ZERB_PASS_GENERATE_H_

#include <cstdint>

#include "common/report.h"
#include "common/settings.h"
#include "input/bead_chains.h"
#include "input/line_reader.h"
#include "input/swc_tree.h"
#include "pass/shape_sink.h"
#include "writers/collapse.h"

namespace zerb {

// What the pass is given beside the settings.
struct PassSetup {
  // Under --color value, the values that the colour map's ends stand for: --range,
  // or what the checks found.
  double value_low = 0.0;
  double value_high = 1.0;
  ShapePlan shape_plan;  // for the sink: how it may share out the formatting of its shapes
  // Under --standalone, a box the camera frames beside the dots: that of every frame
  // of a trajectory, so that each frame's camera is the same.
  const SceneExtents* frame_box = nullptr;
};

// What the pass leaves for the end of the run.
struct PassResult {
  int64_t dot_counter = 1;  // steps plus one, as the progress counted them
  Collapse collapse;        // the shapes the run's precision destroyed
  uint64_t zero_length_links = 0;  // of a tree: children at their parent's place
  // Under --simplify, the dots given and the dots drawn.
  uint64_t simplified_from = 0;
  uint64_t simplified_to = 0;
};

// Reads `reader` from its start in reads of `line_size` - 1 bytes and draws the
// whole scene into `sink`; progress and summary go to report.console.
PassResult draw_dots(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                     LineReader& reader, int64_t line_size, ShapeSink& sink);

// The same for the trees of an SWC file: every sample a sphere, drawn once, every
// link to a parent a connector, each unbranched section a group.
PassResult draw_trees(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                      const SwcTree& tree, ShapeSink& sink);

// The same for chains of beads (a molecule's trace, a trajectory's frame): every
// bead a sphere of --radius, each piece a group.
PassResult draw_chains(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                       const BeadChains& chains, ShapeSink& sink);

// The box of every bead's sphere as draw_chains draws it, grown into `box` (which
// starts empty when `empty`).
void grow_by_chains(const RunSettings& s, const BeadChains& chains, SceneExtents& box,
                    bool& empty);

}  // namespace zerb

#endif  // ZERB_PASS_GENERATE_H_
