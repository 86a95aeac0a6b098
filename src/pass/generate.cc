// The generation pass: first dot, prescan, the main loop over the dot lines with
// chain breaks found by looking ahead, the closing connector, summary and closing.
#include "pass/generate.h"

#include <cmath>
#include <span>
#include <stdexcept>
#include <string_view>

#include "color/color.h"
#include "input/check_input.h"
#include "input/dot_line.h"
#include "input/scanner.h"
#include "pass/simplify.h"
#include "writers/bounds.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

// A dot draws as a sphere of |radius|, whatever the sign its line gives.
SceneExtents sphere_extents(const DotPoint& d) {
  const double r = std::fabs(d.radius);
  return {d.x + r, d.x - r, d.y + r, d.y - r, d.z + r, d.z - r};
}

void grow_by_dot(SceneExtents& e, const DotPoint& d) {
  const double r = std::fabs(d.radius);
  if (d.x + r > e.max_x) e.max_x = d.x + r;
  if (d.y + r > e.max_y) e.max_y = d.y + r;
  if (d.z + r > e.max_z) e.max_z = d.z + r;
  if (d.x - r < e.min_x) e.min_x = d.x - r;
  if (d.y - r < e.min_y) e.min_y = d.y - r;
  if (d.z - r < e.min_z) e.min_z = d.z - r;
}

void grow_by_extents(SceneExtents& e, const SceneExtents& part) {
  if (part.max_x > e.max_x) e.max_x = part.max_x;
  if (part.max_y > e.max_y) e.max_y = part.max_y;
  if (part.max_z > e.max_z) e.max_z = part.max_z;
  if (part.min_x < e.min_x) e.min_x = part.min_x;
  if (part.min_y < e.min_y) e.min_y = part.min_y;
  if (part.min_z < e.min_z) e.min_z = part.min_z;
}

// The colours of the dots under --color.
class DotPaint {
 public:
  DotPaint(const RunSettings& s, const PassSetup& setup)
      : mode_(s.color),
        map_(colormap_table(colormap_named(s.colormap).value_or(Colormap::kViridis))),
        low_(setup.value_low),
        span_(setup.value_high - setup.value_low) {}

  // Values after the fourth that a dot line gives.
  std::span<double> values() {
    return std::span(values_, mode_ == ColorMode::kRgb ? 3 : mode_ == ColorMode::kValue ? 1 : 0);
  }

  // Paints `d` from the values just scanned, in group `group` (counted from 0).
  // False for a colour the checks would refuse.
  bool paint(DotPoint& d, uint64_t group) const {
    switch (mode_) {
      case ColorMode::kNone: return true;
      case ColorMode::kRgb:
        for (double v : values_) {
          if (!(v >= 0.0 && v <= 1.0)) return false;
        }
        d.color = {float(values_[0]), float(values_[1]), float(values_[2])};
        return true;
      case ColorMode::kValue:
        if (!std::isfinite(values_[0])) return false;
        // Equal ends map every value to the first colour.
        d.color_entry = colormap_entry(span_ > 0.0 ? (values_[0] - low_) / span_ : 0.0);
        d.color = map_[d.color_entry];
        return true;
      case ColorMode::kChain:
        d.color_entry = static_cast<int>(group % chain_palette().size());
        d.color = chain_palette()[d.color_entry];
        return true;
      case ColorMode::kType: return true;  // a tree's samples bring their types
    }
    return true;
  }

 private:
  const ColorMode mode_;
  const std::span<const Srgb> map_;
  const double low_;
  const double span_;
  double values_[kMostExtraValues] = {};
};

// What every pass draws with: the sink, the progress, the extents and the counts.
// The dots come from a dot file (Pass) or from a tree (TreePass).
class Drawing {
 protected:
  Drawing(const RunSettings& s, const RunReport& report, const PassSetup& setup,
          ShapeSink& sink)
      : s_(s), report_(report), console_(*report.console), sink_(sink), paint_(s, setup),
        simplifier_(simplify_rule(s)), simplifying_(s.simplify > 0.0) {}

  static SimplifyRule simplify_rule(const RunSettings& s) {
    return {s.simplify, s.simplify_per_radius, s.cylinders_only,
            s.color != ColorMode::kNone && s.color != ColorMode::kChain, s.connectors_only};
  }

  // Throws GenerationStopped once the run has told the pass to stop.
  void stop_if_told() const;
  // The scene's start and the first dot's sphere, from first_; `has_breaks`: more
  // than one group follows.
  void start(bool has_breaks);
  // The step from prev_ to cur_: its connector and cur_'s sphere.
  void dot_step();
  // A new group: the last one ends, and the next begins with cur_ (its sphere drawn
  // when `draw_first`).
  void group_step(bool draw_first);
  // The next group's start, with cur_.
  void open_group(bool draw_first);
  // Counts the step and makes cur_ the dot the next step leaves.
  void end_step();
  // The step from prev_ to `d`, drawn now.
  void draw(const DotPoint& d) {
    cur_ = d;
    dot_step();
    end_step();
  }
  // Under --simplify, a chain starts at `first`, drawn (`counted`: one more dot of the
  // input; a tree's branch point starts each section that leaves it).
  void begin_chain(const DotPoint& first, bool counted = true) {
    if (!simplifying_) return;
    simplifier_.start(first, counted);
    chain_open_ = true;
  }
  // The chain's next dot: drawn now, or when it turns out to be needed.
  void take(const DotPoint& d) {
    if (!simplifying_) {
      draw(d);
    } else if (!chain_open_) {
      // The first dot after a break that does not start a new chain is kept.
      draw(d);
      begin_chain(d);
    } else if (simplifier_.add(d)) {
      draw(simplifier_.kept());
    }
  }
  // The chain ends: its last dot is drawn if it waits.
  void end_chain() {
    if (!chain_open_) return;
    chain_open_ = false;
    if (simplifier_.finish()) draw(simplifier_.kept());
  }
  void closing_connector();
  void connector(bool closing);
  // The summary, the end of the scene; what the pass leaves.
  PassResult finish(bool has_breaks);
  // The radius as --radius-scale and --min-radius have it drawn.
  void adjust_radius(DotPoint& d) const {
    d.radius *= s_.radius_scale;
    if (std::fabs(d.radius) < s_.min_radius) d.radius = s_.min_radius;
    // Past the largest value a dot may have, the scene's arithmetic is not finite.
    if (!within_value_range(d.radius)) [[unlikely]] {
      throw std::length_error("a radius scaled by --radius-scale is beyond 1e80");
    }
  }

  const RunSettings& s_;
  const RunReport& report_;
  OutStream& console_;
  ShapeSink& sink_;  // the spheres, connectors and group breaks go to it
  StepProgress progress_;  // the console line of each step
  DotPaint paint_;
  int64_t dot_counter_ = 1;  // steps so far plus one, shown in the progress text
  uint64_t group_index_ = 0;  // groups before the current one: chain colours count them

  DotPoint prev_, cur_, first_;
  SceneExtents group_, scene_extents_;
  Simplifier simplifier_;  // under --simplify, the dots that are drawn
  const bool simplifying_;
  bool chain_open_ = false;  // the simplifier holds a chain
};

// The pass over the trees of an SWC file, one unbranched section at a time.
class TreePass : private Drawing {
 public:
  TreePass(const RunSettings& s, const RunReport& report, const PassSetup& setup,
           const SwcTree& tree, ShapeSink& sink)
      : Drawing(s, report, setup, sink), tree_(tree) {}

  PassResult run();

 private:
  // `sample` as drawn in section `section` (counted from 0).
  DotPoint dot_of(const SwcSample& sample, uint64_t section) const;

  const SwcTree& tree_;
};

// The pass over chains of beads, one piece a group.
class ChainPass : private Drawing {
 public:
  ChainPass(const RunSettings& s, const RunReport& report, const PassSetup& setup,
            const BeadChains& chains, ShapeSink& sink)
      : Drawing(s, report, setup, sink), chains_(chains),
        map_(colormap_table(colormap_named(s.colormap).value_or(Colormap::kViridis))),
        low_(setup.value_low), span_(setup.value_high - setup.value_low) {}

  PassResult run();

 private:
  DotPoint dot_of(const Bead& b) const;

  const BeadChains& chains_;
  const std::span<const Srgb> map_;
  const double low_;
  const double span_;
};

// The pass over a dot file: chain breaks found by looking ahead past blank lines.
class Pass : private Drawing {
 public:
  Pass(const RunSettings& s, const RunReport& report, const PassSetup& setup, LineReader& reader,
       int64_t line_size, ShapeSink& sink)
      : Drawing(s, report, setup, sink), reader_(reader), line_size_(line_size) {}

  // The whole pass; what it leaves for the end of the run.
  PassResult run();

 private:
  // Reads and classifies the next line into `dot`; false at the end of the file.
  bool next_line(LineKind& kind, DotPoint& dot);
  bool find_first_dot();
  void prescan_for_blank_lines();
  bool dot_line_follows();
  // False when the file ended before the next chain's first dot.
  bool break_step();

  LineReader& reader_;
  const int64_t line_size_;
  bool has_blank_lines_ = false;
  // Where a look-ahead last found a dot line: every line from where it started up
  // to this offset was blank or comment, so a look-ahead starting in between finds
  // the same dot line without reading again. A run of blank lines stays linear.
  bool dot_line_known_ = false;
  uint64_t known_dot_line_ = 0;
};

void Drawing::stop_if_told() const {
  if (report_.stop_generation != nullptr &&
      report_.stop_generation->load(std::memory_order_relaxed)) {
    throw GenerationStopped{};
  }
}

bool Pass::next_line(LineKind& kind, DotPoint& dot) {
  stop_if_told();
  std::string_view line;
  if (!reader_.read_line(line_size_, line)) return false;
  bool usual = false;
  kind = scan_dot_line(line, dot, &usual, paint_.values());
  // A dot file changed since the checks may hold anything: nothing unchecked and
  // nothing that is not a number reaches the scene. A usual line passes the checks
  // and holds short decimals, which are finite.
  if (kind == LINE_DOT && !usual &&
      (!dot_line_passes(line, s_) || !std::isfinite(dot.x) ||
       !std::isfinite(dot.y) || !std::isfinite(dot.z) || !std::isfinite(dot.radius))) {
    throw InputChanged{reader_.last_start()};
  }
  if (kind == LINE_DOT) {
    if (!paint_.paint(dot, group_index_)) throw InputChanged{reader_.last_start()};
    adjust_radius(dot);
  }
  return true;
}

bool Pass::find_first_dot() {
  LineKind kind = LINE_BLANK;
  while (next_line(kind, prev_)) {
    if (kind == LINE_DOT) return true;
  }
  return false;
}

void Pass::prescan_for_blank_lines() {
  std::string_view line;
  while (reader_.read_line(line_size_, line)) {
    stop_if_told();
    if (classify_line(line).kind == LINE_BLANK) {
      has_blank_lines_ = true;
      return;
    }
  }
}

// Looks past blank and comment lines for a dot line, then goes back to where it
// started. The dots it scans are thrown away.
bool Pass::dot_line_follows() {
  const uint64_t start = reader_.tell();
  if (dot_line_known_ && start <= known_dot_line_) return true;
  DotPoint scratch;
  for (;;) {
    const uint64_t line_start = reader_.tell();
    LineKind kind = LINE_BLANK;
    if (!next_line(kind, scratch)) return false;
    if (kind == LINE_DOT) {
      dot_line_known_ = true;
      known_dot_line_ = line_start;
      reader_.seek(start);
      return true;
    }
  }
}

// The step from prev_ to cur_.
void Drawing::connector(bool closing) {
  if (s_.bounds_only || s_.spheres_only) return;
  // The first step of the scene is the one before any other was counted.
  sink_.step(prev_, cur_, StepPlace{closing, dot_counter_ <= 1});
}

void Drawing::dot_step() {
  grow_by_dot(group_, cur_);
  grow_by_extents(scene_extents_, group_);
  connector(false);
  if (!s_.bounds_only && !s_.connectors_only) sink_.sphere(cur_);
}

bool Pass::break_step() {
  ++group_index_;
  if (s_.multiple_composites) {
    // The next chain's first dot, which starts the next group: its colour counts the
    // group. A dot line follows: only a file changed since the checks ends first.
    LineKind kind = LINE_BLANK;
    do {
      if (!next_line(kind, cur_)) return false;
    } while (kind != LINE_DOT);
    open_group(true);
    begin_chain(cur_);
    return true;
  }
  open_group(false);
  return true;
}

void Drawing::group_step(bool draw_first) {
  ++group_index_;
  open_group(draw_first);
}

void Drawing::open_group(bool draw_first) {
  sink_.group_break(group_, cur_);
  if (draw_first && !s_.bounds_only && !s_.connectors_only) sink_.sphere(cur_);
  group_ = sphere_extents(cur_);
  grow_by_extents(scene_extents_, group_);
}

void Drawing::end_step() {
  ++dot_counter_;
  if (!s_.quiet) progress_.print(console_, dot_counter_);
  prev_ = cur_;
}

void Drawing::closing_connector() {
  if (prev_.x == first_.x && prev_.y == first_.y && prev_.z == first_.z) return;
  cur_ = first_;
  grow_by_dot(group_, cur_);
  grow_by_extents(scene_extents_, group_);
  if (!s_.quiet) {
    print_connect_progress(console_, dot_counter_);
    ++dot_counter_;
  }
  connector(true);
}

PassResult Pass::run() {
  if (!find_first_dot()) {
    if (!s_.quiet) console_.write("\n     No data found!\n");
    return {};
  }
  if (sink_.needs_breaks()) {
    const uint64_t after_first_dot = reader_.tell();
    prescan_for_blank_lines();
    reader_.seek(after_first_dot);
  }
  cur_ = prev_;  // a break right after the first dot keeps the first dot
  first_ = prev_;
  start(has_blank_lines_);
  begin_chain(first_);

  for (;;) {
    LineKind kind = LINE_BLANK;
    DotPoint dot;
    if (!next_line(kind, dot)) break;
    if (kind == LINE_COMMENT) continue;
    if (kind == LINE_BLANK) {
      // A blank line with no dot after it closes nothing.
      if (!dot_line_follows()) break;
      end_chain();
      if (!break_step()) break;
      end_step();
    } else {
      take(dot);
    }
  }
  end_chain();

  if (s_.close_chain) closing_connector();
  return finish(has_blank_lines_);
}

void Drawing::start(bool has_breaks) {
  group_ = sphere_extents(first_);
  scene_extents_ = group_;
  sink_.begin(first_, has_breaks);
  if (!s_.quiet) {
    console_.put('\r');
    console_.blanks(79);
  }
}

PassResult Drawing::finish(bool has_breaks) {
  if (!s_.quiet) {
    console_.put('\r');
    console_.blanks(72);
    console_.write("\r     ");
    console_.integer(dot_counter_);
    console_.write(s_.bounds_only ? " bounds written.\n" : " dots connected.\n");
  }
  PassResult result{dot_counter_, sink_.end(group_, scene_extents_, has_breaks)};
  if (simplifying_) {
    result.simplified_from = simplifier_.given();
    result.simplified_to = simplifier_.drawn();
  }
  return result;
}

}  // namespace

PassResult TreePass::run() {
  if (tree_.size() == 0) {
    if (!s_.quiet) console_.write("\n     No data found!\n");
    return {};
  }
  // One section, or more than one: groups of their own. A three-point soma is the
  // one sphere it stands for, and what leaves its sides leaves that sphere.
  SwcWalk probe(tree_, SwcSomas::kAsOneSphere);
  probe.next_section();
  const bool has_breaks = probe.next_section();
  SwcWalk walk(tree_, SwcSomas::kAsOneSphere);
  uint64_t zero_length = 0;
  for (bool first = true; walk.next_section(); first = false) {
    if (first) {
      cur_ = prev_ = first_ = dot_of(walk.start(), 0);
      start(has_breaks);
    } else {
      // The section's start takes the section's chain colour. A new tree starts with
      // its root's sphere and counts it; a branch leaves its drawn branch point.
      cur_ = dot_of(walk.start(), group_index_ + 1);
      group_step(!walk.start_drawn());
      if (walk.start_drawn()) {
        prev_ = cur_;
      } else {
        end_step();
      }
    }
    begin_chain(cur_, !walk.start_drawn());
    DotPoint parent = cur_;
    while (walk.next_sample()) {
      const DotPoint d = dot_of(walk.sample(), group_index_);
      if (d.x == parent.x && d.y == parent.y && d.z == parent.z) ++zero_length;
      take(d);
      parent = d;
    }
    // A section ends at a tip or a branch point: both are kept.
    end_chain();
  }
  PassResult result = finish(has_breaks);
  result.zero_length_links = zero_length;
  return result;
}

DotPoint TreePass::dot_of(const SwcSample& sample, uint64_t section) const {
  DotPoint d(sample.x, sample.y, sample.z, sample.radius);
  adjust_radius(d);
  if (s_.color == ColorMode::kType) {
    d.color_entry = type_entry(sample.type);
    d.color = type_palette()[d.color_entry];
  } else if (s_.color == ColorMode::kChain) {
    d.color_entry = static_cast<int>(section % chain_palette().size());
    d.color = chain_palette()[d.color_entry];
  }
  return d;
}

PassResult ChainPass::run() {
  if (chains_.beads.empty()) {
    if (!s_.quiet) console_.write("\n     No data found!\n");
    return {};
  }
  const bool has_breaks = chains_.piece_starts.size() > 1;
  cur_ = prev_ = first_ = dot_of(chains_.beads[0]);
  start(has_breaks);
  begin_chain(first_);
  size_t next_piece = 1;
  for (size_t i = 1; i < chains_.beads.size(); ++i) {
    stop_if_told();
    if (next_piece < chains_.piece_starts.size() && chains_.piece_starts[next_piece] == i) {
      ++next_piece;
      end_chain();
      cur_ = dot_of(chains_.beads[i]);
      group_step(true);
      end_step();
      begin_chain(cur_);
    } else {
      take(dot_of(chains_.beads[i]));
    }
  }
  end_chain();
  if (s_.close_chain) closing_connector();
  return finish(has_breaks);
}

DotPoint ChainPass::dot_of(const Bead& b) const {
  DotPoint d(b.x, b.y, b.z, s_.radius);
  adjust_radius(d);
  switch (s_.color) {
    case ColorMode::kType:
      d.color_entry = b.kind;
      d.color = residue_palette()[d.color_entry];
      break;
    case ColorMode::kChain:
      d.color_entry = static_cast<int>(b.chain % chain_palette().size());
      d.color = chain_palette()[d.color_entry];
      break;
    case ColorMode::kValue:
      d.color_entry = colormap_entry(span_ > 0.0 ? (b.value - low_) / span_ : 0.0);
      d.color = map_[d.color_entry];
      break;
    case ColorMode::kNone:
    case ColorMode::kRgb: break;
  }
  return d;
}

PassResult draw_chains(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                       const BeadChains& chains, ShapeSink& sink) {
  ChainPass pass(s, report, setup, chains, sink);
  return pass.run();
}

void grow_by_chains(const RunSettings& s, const BeadChains& chains, SceneExtents& box,
                    bool& empty) {
  double r = s.radius * s.radius_scale;
  if (r < s.min_radius) r = s.min_radius;
  for (const Bead& b : chains.beads) {
    const DotPoint d(b.x, b.y, b.z, r);
    if (empty) {
      box = sphere_extents(d);
      empty = false;
    } else {
      grow_by_dot(box, d);
    }
  }
}

PassResult draw_dots(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                     LineReader& reader, int64_t line_size, ShapeSink& sink) {
  Pass pass(s, report, setup, reader, line_size, sink);
  return pass.run();
}

PassResult draw_trees(const RunSettings& s, const RunReport& report, const PassSetup& setup,
                      const SwcTree& tree, ShapeSink& sink) {
  TreePass pass(s, report, setup, tree, sink);
  return pass.run();
}

}  // namespace zerb
