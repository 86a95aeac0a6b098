// The runs of the inputs that are not dot files nor SWC trees: a molecule's C-alpha
// trace (--pdb) and the frames of an XYZ trajectory (--xyz), each frame its own
// numbered scene file where there are several.
#ifndef ZERB_RUN_MOLECULE_RUNS_H_
#define ZERB_RUN_MOLECULE_RUNS_H_

#include <functional>

#include "common/report.h"
#include "common/settings.h"
#include "pass/generate.h"
#include "run/frame_names.h"
#include "run/scene_file.h"

namespace zerb {

// What the driver is told once the input is read through: the console text of the
// checks that passed.
using ChecksPassed = std::function<void()>;

// Reads the trace of the file open as `fd` (named s.input_name; "-" read from `fd`)
// and draws it into `scene`. A file gemmi cannot read ends the run (RunExit) with
// its reason.
PassResult run_pdb_trace(const RunSettings& s, const RunReport& report, int fd,
                         SceneFile& scene, const ChecksPassed& checks_passed);

// What a trajectory's run leaves.
struct TrajectoryResult {
  PassResult result;        // of the one scene, or the last frame's
  bool frames_written = false;  // each frame is in its own file: `scene` was not used
};

// Reads the frames of the XYZ file open as `fd` twice: once to check every frame and
// find their box, once to draw them. Without a number in `names` the one frame
// goes into `scene` (open); with one, each frame into its own file, drawn on the
// cores there are, written in order by this thread.
TrajectoryResult run_trajectory(const RunSettings& s, const RunReport& report, int fd,
                                const FrameNames& names, SceneFile& scene,
                                const ChecksPassed& checks_passed);

}  // namespace zerb

#endif  // ZERB_RUN_MOLECULE_RUNS_H_
