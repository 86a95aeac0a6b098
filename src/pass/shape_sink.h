// What the generation pass draws into: the scene's shapes in the pass's order,
// whatever family of format writes them.
#ifndef ZERB_PASS_SHAPE_SINK_H_
#define ZERB_PASS_SHAPE_SINK_H_

#include <cstddef>

#include "input/dot.h"
#include "writers/bounds.h"
#include "writers/collapse.h"

namespace zerb {

// Where a step stands in the scene, for the formats whose output depends on it.
struct StepPlace {
  bool closing = false;  // the step back to the first dot under /c
  bool first = false;    // no step was counted before it
};

// How a sink may share out the formatting of its shapes.
struct ShapePlan {
  int helpers = -1;            // threads beside the pass's own; -1: as the cores allow
  size_t chunk_shapes = 2048;  // shapes formatted as one piece
};

// The pass decides what is drawn and measures the extents; a sink writes it. Calls
// come in this order: begin, then spheres, steps and group breaks, then end. Every
// dot the scene places reaches the sink as the first dot, a sphere, an end of a
// step or the start of a group, except under /bo, where nothing is drawn.
class ShapeSink {
 public:
  virtual ~ShapeSink() = default;

  // True when begin() and end() write by `has_breaks`: only then does the pass read
  // a dot file through for a blank line first; the others are told false.
  virtual bool needs_breaks() const { return false; }
  // The scene's start at its first dot, whose sphere the sink draws unless the run
  // draws connectors only or bounds only. `has_breaks`: the dot file has a blank
  // line after its first dot, or the trees more than one section.
  virtual void begin(const DotPoint& first, bool has_breaks) = 0;
  // The sphere of a dot after the first.
  virtual void sphere(const DotPoint& d) = 0;
  // The connector from prev to cur, at `place`; a step of length 0 draws nothing.
  virtual void step(const DotPoint& prev, const DotPoint& cur, StepPlace place) = 0;
  // The group bounded by `ended` ends and the next starts at `next`, whose sphere
  // comes by sphere() where it is drawn.
  virtual void group_break(const SceneExtents& ended, const DotPoint& next) = 0;
  // Ends the last group, bounded by `group`, and the scene; returns the shapes that
  // the rounding of the output's numbers destroyed.
  virtual Collapse end(const SceneExtents& group, const SceneExtents& scene,
                       bool has_breaks) = 0;
};

}  // namespace zerb

#endif  // ZERB_PASS_SHAPE_SINK_H_
