// The samples of an SWC file held as trees, and their walk section by section in
// the order they are drawn.
#ifndef ZERB_INPUT_SWC_TREE_H_
#define ZERB_INPUT_SWC_TREE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zerb {

struct SwcPoint {
  double x = 0.0, y = 0.0, z = 0.0, radius = 0.0;
};

// How a walk gives a three-point soma (see SwcTree).
enum class SwcSomas {
  kAsSamples,    // its three samples and the two links, as any others
  kAsOneSphere,  // its centre alone: the side samples are passed over
};

// One sample as the walk gives it.
struct SwcSample {
  double x = 0.0, y = 0.0, z = 0.0, radius = 0.0;
  int32_t type = 0;
  uint32_t id = 0;
};

// A parent position that marks a root.
inline constexpr uint32_t kSwcRoot = 0x7fffffff;
// Positions are kept in 31 bits beside a mark, and kSwcRoot is none.
inline constexpr size_t kMostSwcSamples = kSwcRoot - 16;

// What a walk's samples carry beside their places and radii; what is not kept
// reads as 0 and takes no memory.
struct SwcKept {
  bool ids = true;
  bool types = true;
};

// Every sample of a file, in file order, and the trees they form. Its memory is
// 40 bytes a sample: the four doubles and two words that link each sample to its
// parent and to the next sample drawn; and 4 more for the ids, and for the types,
// where they are kept.
//
// It also knows the three-point somas: a root of type 1 of radius r > 0 with
// exactly two children of type 1, one at its centre - r along y and one at + r,
// both of radius r (each value within r/100), neither with a child of type 1. That
// is how standardised files write one sphere of radius r; any other soma is none.
class SwcTree {
 public:
  SwcTree() = default;
  // Takes the samples in file order; `parents` holds each one's parent position or
  // kSwcRoot, and no sample may be its own ancestor. `spare` is one word a sample
  // to build in, or none: then the ids' words are built in where they are not
  // kept, else new ones. All the others must be of one size.
  SwcTree(std::vector<SwcPoint> points, std::vector<uint32_t> ids, std::vector<int32_t> types,
          std::vector<uint32_t> parents, std::vector<uint32_t> spare, SwcKept kept);

  size_t size() const { return points_.size(); }
  // The sample at `position` in file order.
  SwcSample sample(size_t position) const {
    const SwcPoint& p = points_[position];
    return {p.x, p.y, p.z, p.radius, types_.empty() ? 0 : types_[position],
            ids_.empty() ? 0 : ids_[position]};
  }
  // True for one of the two side samples of a three-point soma, whose parent is
  // the soma's centre.
  bool soma_side(size_t position) const { return (next_[position] & kSomaSide) != 0; }

 private:
  friend class SwcWalk;

  // The steps of the build, in order; until the last but one, up_ and next_ hold
  // each sample's first child and its link to the next child of its parent.
  void link_children();
  void link_in_order_drawn();
  void mark_three_point_somas();
  // True when the two type-1 children `sides` of `root` stand where a three-point
  // soma centred on it puts its side samples.
  bool soma_sides_in_place(uint32_t root, const uint32_t (&sides)[2]) const;
  uint32_t next_of(uint32_t sample) const { return next_[sample] & ~kSomaSide; }

  std::vector<SwcPoint> points_;
  std::vector<uint32_t> ids_;  // none where not kept
  std::vector<int32_t> types_;  // none where not kept
  // For each sample, its parent's position or kSwcRoot, with kBranch when it has
  // two children or more.
  std::vector<uint32_t> up_;
  // For each sample, the sample after it in the order drawn (kEnd after the last),
  // with kSomaSide on the side samples of a three-point soma: roots in file order,
  // each tree depth first with the children of a sample in file order.
  std::vector<uint32_t> next_;
  uint32_t head_ = kEnd;  // the first root

  static constexpr uint32_t kBranch = 0x80000000;
  static constexpr uint32_t kSomaSide = 0x80000000;
  static constexpr uint32_t kEnd = 0x7fffffff;  // beside kSomaSide
};

// Gives the trees one unbranched section at a time, in the order they are drawn:
// tree by tree (roots in file order), depth first, the sections that leave a branch
// point in the file order of their first samples. A section runs from its start, a
// root or a branch point, to the next branch point or tip; a root's first section
// runs on into its first child, also where the root branches. Every sample is the
// start of a section whose sphere is not yet drawn, or a sample of a section, once;
// every sample but a root is joined to its parent by one section's step. A file
// that is one unbranched chain in file order walks as one section in file order.
//
// With SwcSomas::kAsOneSphere, the side samples of a three-point soma are passed
// over: neither is given, a section that leaves one starts from the soma's centre
// instead (drawn already), and a section that would hold a side sample alone is
// none. A side's children are then joined to the centre.
//
//   SwcWalk walk(tree);
//   while (walk.next_section()) {
//     draw_start(walk.start(), walk.start_drawn());  // a root's sphere when not drawn
//     while (walk.next_sample()) draw_step(walk.sample());  // connector, then sphere
//   }
//
// It holds a few words whatever the trees' size or depth.
class SwcWalk {
 public:
  explicit SwcWalk(const SwcTree& tree, SwcSomas somas = SwcSomas::kAsSamples)
      : tree_(tree), next_(tree.head_), one_sphere_(somas == SwcSomas::kAsOneSphere) {}

  // Goes on to the next section, passing what is left of this one; false when
  // every section has been given.
  bool next_section();
  // The sample the section starts from.
  SwcSample start() const { return tree_.sample(shown_start_); }
  // False for a root, whose sphere the section draws first; true for a branch
  // point, whose sphere an earlier section drew.
  bool start_drawn() const { return start_drawn_; }
  // Goes on to the section's next sample, joined to the one before it (the start,
  // for the first); false at the section's end.
  bool next_sample();
  SwcSample sample() const { return tree_.sample(last_); }

 private:
  // The next sample of the section as the tree holds it, side samples too.
  bool step();

  const SwcTree& tree_;
  uint32_t next_;                   // the next sample in the order drawn
  const bool one_sphere_;
  uint32_t start_ = SwcTree::kEnd;
  uint32_t shown_start_ = SwcTree::kEnd;  // start_, or for a soma's side its centre
  uint32_t last_ = SwcTree::kEnd;   // the sample given last, or the start
  bool start_drawn_ = false;
  bool in_section_ = false;
  bool at_start_ = false;           // no sample of the section given yet
  bool pending_ = false;            // last_ was stepped to but not yet given
};

}  // namespace zerb

#endif  // ZERB_INPUT_SWC_TREE_H_
