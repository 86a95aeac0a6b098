// The runs of a molecule's trace and of a trajectory's frames.
#include "run/molecule_runs.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/diagnostics.h"
#include "common/out_stream.h"
#include "common/task_group.h"
#include "common/worker_thread.h"
#include "formats/format_sink.h"
#include "formats/format_table.h"
#include "input/check_report.h"
#include "input/pdb_trace.h"
#include "input/xyz_frames.h"
#include "run/generation.h"

namespace zerb {

namespace {

// The bytes of the file open as `fd`, from its start.
std::string read_whole(int fd) {
  std::string text;
  char block[1 << 16];
  for (uint64_t offset = 0;;) {
    const ssize_t n = pread(fd, block, sizeof block, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputReadError{errno};
    if (n == 0) return text;
    text.append(block, static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
}

// Under --color value, what the map's ends stand for: --range, or the values' own.
void set_value_range(const RunSettings& s, const BeadChains& chains, PassSetup& setup) {
  if (s.range_given) {
    setup.value_low = s.range_low;
    setup.value_high = s.range_high;
    return;
  }
  if (chains.beads.empty()) return;
  const auto [low, high] = std::minmax_element(
      chains.beads.begin(), chains.beads.end(),
      [](const Bead& a, const Bead& b) { return a.value < b.value; });
  setup.value_low = low->value;
  setup.value_high = high->value;
}

// The checking pass's faulty line, as a dot file's is shown.
[[noreturn]] void report_fault(const RunSettings& s, const RunReport& report,
                               const XyzFault& f) {
  diagnose_line(report, diagnostic_name(s), f.line, f.column, f.what, f.text);
  finish_check(s, report, true);
  throw RunExit{1};  // finish_check ends the run; this says so to the compiler
}

// What the first read through the frames found.
struct FrameSurvey {
  uint64_t frames = 0;
  uint64_t most_atoms = 0;  // of any one frame
  SceneExtents box;         // of every frame's spheres
};

FrameSurvey survey_frames(const RunSettings& s, const RunReport& report, int fd) {
  write_check_header(s, report);
  FrameSurvey survey;
  XyzFrames frames(fd);
  BeadChains frame;
  bool empty = true;
  try {
    while (frames.next(s.bond_cutoff, frame)) {
      ++survey.frames;
      survey.most_atoms = std::max<uint64_t>(survey.most_atoms, frame.beads.size());
      grow_by_chains(s, frame, survey.box, empty);
    }
  } catch (const XyzFault& f) {
    report_fault(s, report, f);
  }
  finish_check(s, report, false);
  return survey;
}

// The frames' texts in flight together take at most about this much memory.
constexpr double kFramesInFlightBytes = 256.0 * 1024 * 1024;

// How many frames may be in flight: one more than the cores, fewer where frames of
// `atoms` atoms would take more than the budget, and two at least. A bead takes some
// 400 bytes of scene text, or 64 a vertex around a mesh's tube, and a string that
// grows as it is written may hold twice its text.
size_t frames_in_flight(const RunSettings& s, int cores, uint64_t atoms) {
  const bool mesh = format_row(s.format).family == FormatFamily::kMesh;
  const double bytes = 2.0 * double(atoms) * (mesh ? 64.0 * s.sides : 400.0);
  const double fit = bytes > 0.0 ? kFramesInFlightBytes / bytes : double(cores + 1);
  return static_cast<size_t>(std::clamp(fit, 2.0, double(cores + 1)));
}

// One frame in flight: its beads in, its scene's text out.
struct FrameSlot {
  BeadChains beads;
  RunSettings s;
  std::string text;
  PassResult result;
  bool pending = false;  // drawn, not yet written to its file
};

// Writes a drawn frame's text into its file, in place once it is whole.
void write_frame(const RunReport& report, FrameSlot& slot) {
  SceneFile file;
  if (!file.open(slot.s.output_name)) {
    report.console->write("\nZERB ERR: unable to open output file\n");
    diagnose(report, file.why());
    throw RunExit{1};
  }
  file.stream().write(slot.text);
  if (!file.commit()) {
    report.console->write("\nZERB ERR: error writing output file\n");
    diagnose(report, file.why());
    throw RunExit{1};
  }
  slot.pending = false;
  slot.text.clear();  // its room is the slot's next frame's
}

// Draws every frame, on as many threads as the cores allow, each into its own text;
// this thread reads the frames and writes the files, in order.
class FrameWriter {
 public:
  FrameWriter(const RunSettings& s, const RunReport& report, const FrameNames& names,
              const SceneExtents* box, uint64_t frames, uint64_t most_atoms)
      : s_(s), report_(report), names_(names), frames_(frames) {
    setup_.shape_plan.helpers = 0;  // the frames are the work shared out
    setup_.frame_box = box;
    // A solid's level set is made on threads of its own, one frame at a time.
    const int cores = s.in_turn || s.solid || s.vdb ? 1 : cores_allowed();
    slots_.resize(frames_in_flight(s, cores, most_atoms));
    group_ = std::make_unique<TaskGroup>(
        TaskGroup::Plan{.slots = slots_.size(), .caller_runs = true},
        TaskGroup::Tasks{.run = [this](size_t slot, int) { return draw(slots_[slot]); },
                         .retire = [](size_t, int) {}});
    const int helpers = std::min(cores, static_cast<int>(slots_.size())) - 1;
    if (helpers > 0) group_->start_threads(helpers);
  }

  PassResult write_all(int fd) {
    XyzFrames frames(fd);
    for (uint64_t number = 1;; ++number) {
      FrameSlot& slot = slots_[group_->filling()];
      if (slot.pending) written(slot);
      if (!frames.next(s_.bond_cutoff, slot.beads)) break;
      slot.s = s_;
      slot.s.output_name = frame_name(names_, number);
      slot.s.quiet = true;
      // The frames share the cores out, but for a solid, whose level set takes them all.
      slot.s.in_turn = s_.in_turn || !(s_.solid || s_.vdb);
      slot.pending = true;
      group_->submit();
    }
    group_->finish();
    // The slots still to be written, oldest first: the one being filled is free.
    for (size_t k = 1; k <= slots_.size(); ++k) {
      FrameSlot& slot = slots_[(group_->filling() + k) % slots_.size()];
      if (slot.pending) written(slot);
    }
    return all_;
  }

 private:
  bool draw(FrameSlot& slot) const {
    slot.text.clear();
    OutStream scene(&slot.text, size_t{1} << 16);
    OutStream quiet(null_target(), 256);
    RunReport report;
    report.console = &quiet;
    report.errors = &quiet;
    slot.result = generate_chain_scene(slot.s, report, setup_, slot.beads, scene);
    scene.flush();
    return true;
  }

  void written(FrameSlot& slot) {
    write_frame(report_, slot);
    // What the run's end reports counts every frame.
    const PassResult& r = slot.result;
    all_.dot_counter = r.dot_counter;
    all_.collapse.connectors += r.collapse.connectors;
    all_.collapse.spheres += r.collapse.spheres;
    all_.collapse.needed = std::max(all_.collapse.needed, r.collapse.needed);
    all_.simplified_from += r.simplified_from;
    all_.simplified_to += r.simplified_to;
    ++written_;
    if (!s_.quiet) {
      OutStream& console = *report_.console;
      console.write("\r     Frames written: ");
      console.integer(static_cast<int64_t>(written_));
      console.write(" of ");
      console.integer(static_cast<int64_t>(frames_));
      console.flush();
    }
  }

  const RunSettings& s_;
  const RunReport& report_;
  const FrameNames& names_;
  const uint64_t frames_;
  PassSetup setup_;
  std::vector<FrameSlot> slots_;
  std::unique_ptr<TaskGroup> group_;  // after the slots, which its tasks use
  uint64_t written_ = 0;
  PassResult all_;
};

}  // namespace

PassResult run_pdb_trace(const RunSettings& s, const RunReport& report, int fd,
                         SceneFile& scene, const ChecksPassed& checks_passed) {
  write_check_header(s, report);
  BeadChains trace;
  try {
    trace = s.input_name == "-" ? read_pdb_trace(s.input_name, read_whole(fd))
                                : read_pdb_trace(s.input_name);
  } catch (const PdbFault& e) {
    diagnose(report, std::string(diagnostic_name(s)) + ": error: " + e.what());
    finish_check(s, report, true);
  }
  finish_check(s, report, false);
  checks_passed();
  PassSetup setup;
  set_value_range(s, trace, setup);
  return pass_with_fallback(s, report, scene.stream(), [&](const RunSettings& run) {
    return generate_chain_scene(run, report, setup, trace, scene.stream());
  });
}

TrajectoryResult run_trajectory(const RunSettings& s, const RunReport& report, int fd,
                                const FrameNames& names, SceneFile& scene,
                                const ChecksPassed& checks_passed) {
  const FrameSurvey survey = survey_frames(s, report, fd);
  TrajectoryResult out;
  if (!names.numbered) {
    if (survey.frames > 1) {
      report.console->write("\nZERB ERR: several frames need a numbered output name\n");
      diagnose(report, std::string(diagnostic_name(s)) + ": error: the file holds " +
                           std::to_string(survey.frames) +
                           " frames: name the output with a frame number, as in -o "
                           "frame%04d.pov, for a file each");
      throw RunExit{1};
    }
    checks_passed();
    XyzFrames frames(fd);
    BeadChains frame;
    try {
      frames.next(s.bond_cutoff, frame);
    } catch (const XyzFault&) {
      throw InputChanged{InputChanged::kNoLine};  // it passed its checks a moment ago
    }
    out.result = pass_with_fallback(s, report, scene.stream(), [&](const RunSettings& run) {
      return generate_chain_scene(run, report, PassSetup{}, frame, scene.stream());
    });
    return out;
  }
  checks_passed();
  out.frames_written = true;
  if (survey.frames == 0) {
    if (!s.quiet) report.console->write("\n     No data found!\n");
    return out;
  }
  if (!s.quiet) report.console->put('\n');
  FrameWriter writer(s, report, names, s.standalone ? &survey.box : nullptr, survey.frames,
                     survey.most_atoms);
  try {
    out.result = writer.write_all(fd);
  } catch (const XyzFault&) {
    throw InputChanged{InputChanged::kNoLine};  // it passed its checks a moment ago
  }
  if (!s.quiet) report.console->put('\n');
  return out;
}

}  // namespace zerb
