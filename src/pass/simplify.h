// Level of detail: the dots of a chain that the tube does not need, left out as
// the dots stream past, in memory of a fixed size.
#ifndef ZERB_PASS_SIMPLIFY_H_
#define ZERB_PASS_SIMPLIFY_H_

#include <cstddef>
#include <cstdint>

#include "input/dot.h"

namespace zerb {

// How far the surface may move: `tolerance` in scene units, or, when `per_radius`,
// that fraction of each dot's radius.
struct SimplifyRule {
  double tolerance = 0.0;
  bool per_radius = false;
  bool cylinders_only = false;  // /c1: a connector keeps its first dot's radius
  bool colors = false;          // the dots' colours vary along a chain and count too
  bool connectors_only = false; // /co: no spheres, the surface is the connectors alone
};

// Whether the tube from `a` to `b` stands for `d`, one of the dots between them:
// the sphere of the connector's sweep nearest to d's sphere is within the rule's
// tolerance of it (the distance of the centres plus the difference of the radii;
// under /c1 d's sphere and the end of its own cylinder), and under colours its
// colour is that of the connector there, within an 8-bit step.
// `next` is the dot after d in the chain (its cylinder's end under /c1).
bool stands_for(const SimplifyRule& rule, const DotPoint& a, const DotPoint& b,
                const DotPoint& d, const DotPoint& next);

// Under /co, whether the one connector from `a` to `b` stands for the connectors
// through `between` (n dots) that it replaces. With no spheres the surface is the
// connectors alone, open at their ends, which turn with their axes: only cylinders
// are replaced (all radii equal, or /c1), and only where every point of each one
// moves by at most the tolerance, both ways: the distance of its ends' centres from
// the new axis, plus the difference of the radii, plus the radius times the chord
// between the two axes' directions (how far a rim point turns).
bool cylinders_stand_for(const SimplifyRule& rule, const DotPoint& a, const DotPoint& b,
                         const DotPoint* between, size_t n);

// Takes a chain's dots one at a time and gives back the ones to draw. The first
// dot given after start() and the last before finish() are kept; a dot between
// them goes when the connector between the kept dots around it stands for it and
// every other dot that went there (see stands_for). Greedy: each kept dot is the
// farthest that the next can reach. A run of dropped dots is at most kMostHeld
// long, so each dot is tested against at most that many others.
//
//   simplifier.start(first);                    // kept, drawn by the caller
//   for (d : the rest) if (simplifier.add(d)) draw(simplifier.kept());
//   if (simplifier.finish()) draw(simplifier.kept());
class Simplifier {
 public:
  static constexpr size_t kMostHeld = 64;

  explicit Simplifier(const SimplifyRule& rule) : rule_(rule) {}

  // A chain begins at `first`, which is kept; `counted` unless it was given and drawn
  // before (a tree's branch point, where each of its branches begins).
  void start(const DotPoint& first, bool counted = true);
  // Takes the chain's next dot; true when a dot is to be drawn now: kept().
  bool add(const DotPoint& d);
  // The chain ends; true when its last dot is still to be drawn: kept().
  bool finish();
  const DotPoint& kept() const { return kept_; }

  // Dots given, and dots kept, over every chain.
  uint64_t given() const { return given_; }
  uint64_t drawn() const { return drawn_; }

 private:
  // Whether the connector from the anchor to `end` stands for every held dot.
  bool reaches(const DotPoint& end) const;

  const SimplifyRule rule_;
  DotPoint anchor_;               // the last dot kept
  DotPoint held_[kMostHeld];      // the dots since, the last one the chain's end so far
  size_t count_ = 0;
  DotPoint kept_;
  uint64_t given_ = 0;
  uint64_t drawn_ = 0;
};

}  // namespace zerb

#endif  // ZERB_PASS_SIMPLIFY_H_
