// The text of one scene language, behind the one interface the text sink writes
// through.
#ifndef ZERB_TEXT_LANGUAGE_H_
#define ZERB_TEXT_LANGUAGE_H_

#include <memory>

#include "connectors/cone.h"
#include "connectors/geometry.h"
#include "common/out_stream.h"
#include "common/settings.h"
#include "input/dot.h"
#include "pass/shape_sink.h"
#include "writers/bounds.h"
#include "writers/collapse.h"

namespace zerb {

// The pass decides what is drawn (which spheres, which connectors, where groups
// break); a language decides how it is written. The text sink calls it in the
// pass's order: banner, declarations, open, then spheres, connectors and group
// breaks, then close.
class SceneText {
 public:
  virtual ~SceneText() = default;

  // The comment box that names the program.
  virtual void banner() = 0;
  // What the rest of the text names: textures, unit shapes, transform values.
  virtual void declarations() = 0;
  // The scene's frame and first group, and the sphere of `first` unless the run
  // writes connectors only. `has_blank_lines`: the file has a blank line after
  // its first dot. Writes nothing under bounds_only.
  virtual void open(const DotPoint& first, bool has_blank_lines) = 0;
  // True when open() and close() write by `has_blank_lines`: only then does the
  // pass read a dot file through for one first (ShapeSink::needs_breaks); the
  // others are told false.
  virtual bool uses_blank_lines() const { return false; }
  // The sphere of a dot after the first.
  virtual void sphere(const DotPoint& d) = 0;
  // The connector of the measured step `g` from prev to cur, of a length other
  // than 0, at `place`: a cylinder, or the tangent cone `c` (which may be
  // degenerate: no cone touches both spheres).
  virtual void cylinder(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
                        StepPlace place) = 0;
  virtual void cone(const DotPoint& prev, const DotPoint& cur, const ConnectorGeometry& g,
                    const TangentCone& c, StepPlace place) = 0;
  // The step from prev to cur at `place`: measures it once and writes its
  // connector, if it has one, by cylinder() or cone().
  void step(const DotPoint& prev, const DotPoint& cur, bool cylinders_only, StepPlace place);
  // At a chain break: ends the group bounded by `group`, then starts the next.
  virtual void close_group(const SceneExtents& group) = 0;
  virtual void open_group() = 0;
  // Ends the last group and the scene.
  virtual void close(const SceneExtents& group, const SceneExtents& scene,
                     bool has_blank_lines) = 0;

  // A copy that writes the shapes that follow to `out` as this one would; nullptr
  // while this one's text still depends on the shapes it writes. Spheres,
  // connectors and group breaks can then be written by copies side by side, each
  // its own part of the scene, around this one's open and close.
  virtual std::unique_ptr<SceneText> fork(OutStream& out) const = 0;

  // The shapes written so far that their rounded numbers destroy.
  const Collapse& collapse() const { return collapse_; }

 protected:
  Collapse collapse_;
};

// Has `text` take the step from prev to cur (see SceneText::step).
inline void write_step(SceneText& text, const DotPoint& prev, const DotPoint& cur,
                       bool cylinders_only, StepPlace place) {
  text.step(prev, cur, cylinders_only, place);
}

}  // namespace zerb

#endif  // ZERB_TEXT_LANGUAGE_H_
