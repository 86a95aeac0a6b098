// Links the samples of SWC trees in the order they are drawn, in place and without
// a stack, and walks them.
#include "input/swc_tree.h"

#include <cmath>
#include <utility>

namespace zerb {

namespace {

constexpr int32_t kSomaType = 1;

// The words of the child links: no sample, and the mark of a link up to the parent
// beside the parent's position.
constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kUp = 0x80000000;
constexpr uint32_t kMask = 0x7fffffff;

// True when `side` stands where a three-point soma of centre `c` puts one of its
// side samples, at `dy` (r or -r) from the centre along y; each value may be off
// by r/100, as rounded decimals may be.
bool at_soma_side(const SwcPoint& c, const SwcPoint& side, double dy) {
  const double tolerance = c.radius / 100.0;
  return std::fabs(side.x - c.x) <= tolerance && std::fabs(side.y - (c.y + dy)) <= tolerance &&
         std::fabs(side.z - c.z) <= tolerance && std::fabs(side.radius - c.radius) <= tolerance;
}

}  // namespace

// Two words a sample, and no more, take the trees from parent links to the order
// drawn: first they hold the child links (see link_children), then the walk's words.
SwcTree::SwcTree(std::vector<SwcPoint> points, std::vector<uint32_t> ids,
                 std::vector<int32_t> types, std::vector<uint32_t> parents,
                 std::vector<uint32_t> spare, SwcKept kept)
    : points_(std::move(points)), types_(std::move(types)), next_(std::move(parents)) {
  if (kept.ids) {
    ids_ = std::move(ids);
  } else if (spare.empty()) {
    spare = std::move(ids);
  } else {
    std::vector<uint32_t>().swap(ids);
  }
  if (spare.empty()) spare.resize(points_.size());
  up_ = std::move(spare);
  link_children();
  if (head_ == kNone) {
    head_ = kEnd;
  } else {
    link_in_order_drawn();
    mark_three_point_somas();
  }
  if (!kept.types) std::vector<int32_t>().swap(types_);
}

// Each sample's first child (kNone for a tip) and its link: the next child of its
// parent, or kUp and the parent for the last one. The roots are the children of
// kSwcRoot, which no sample is; the first of them is head_.
void SwcTree::link_children() {
  std::vector<uint32_t>& first_child = up_;
  std::vector<uint32_t>& link = next_;
  for (uint32_t& f : first_child) f = kNone;
  uint32_t first_root = kNone;
  for (uint32_t p = static_cast<uint32_t>(points_.size()); p-- > 0;) {
    const uint32_t parent = link[p];
    uint32_t& first = parent == kSwcRoot ? first_root : first_child[parent];
    link[p] = first != kNone ? first : kUp | parent;
    first = p;
  }
  head_ = first_root;
}

// A tree is one stretch of the order drawn, and a sample's children come in file
// order after it, so one pass finds each root's first two children of type 1 and
// any third, and any child of type 1 of those two, with a few words.
void SwcTree::mark_three_point_somas() {
  uint32_t root = kEnd;
  uint32_t sides[2] = {kEnd, kEnd};
  int found = 0;
  bool ruled_out = true;
  const auto close_tree = [&] {
    if (ruled_out || found != 2 || !soma_sides_in_place(root, sides)) return;
    for (const uint32_t side : sides) next_[side] |= kSomaSide;
  };
  for (uint32_t p = head_; p != kEnd; p = next_of(p)) {
    const uint32_t parent = up_[p] & ~kBranch;
    if (parent == kSwcRoot) {
      close_tree();
      root = p;
      found = 0;
      ruled_out = types_[p] != kSomaType || !(points_[p].radius > 0.0);
    } else if (!ruled_out && types_[p] == kSomaType) {
      if (parent == root) {
        ruled_out = found == 2;
        if (!ruled_out) sides[found++] = p;
      } else {
        // A soma sample that goes on from a side.
        ruled_out = (found > 0 && parent == sides[0]) || (found > 1 && parent == sides[1]);
      }
    }
  }
  close_tree();
}

bool SwcTree::soma_sides_in_place(uint32_t root, const uint32_t (&sides)[2]) const {
  const SwcPoint& centre = points_[root];
  // One below the centre and one above, in either order.
  const double r = points_[sides[0]].y < centre.y ? -centre.radius : centre.radius;
  return at_soma_side(centre, points_[sides[0]], r) && at_soma_side(centre, points_[sides[1]], -r);
}

// One depth-first pass turns the child links into the walk's words, a sample's
// parent and the sample after it. A sample's words are rewritten once all its
// siblings are done, when no step of the pass reads its first child or link again;
// the sample after the tip that ended the pass's climb is known only at the climb's
// end.
void SwcTree::link_in_order_drawn() {
  std::vector<uint32_t>& first_child = up_;
  std::vector<uint32_t>& link = next_;
  const uint32_t first_root = head_;
  const auto finish_children = [&](uint32_t parent) {
    uint32_t child = parent == kSwcRoot ? first_root : first_child[parent] & kMask;
    int children = 0;
    for (;;) {
      const uint32_t l = link[child];
      const uint32_t first = first_child[child];
      const bool has_children = first != kNone;
      next_[child] = has_children ? first & kMask : l;
      up_[child] = parent | (has_children ? first & kBranch : 0);
      ++children;
      if ((l & kUp) != 0) break;
      child = l;
    }
    if (parent != kSwcRoot && children > 1) first_child[parent] |= kBranch;
  };
  uint32_t at = first_root;
  for (;;) {
    if (first_child[at] != kNone) {
      at = first_child[at];  // not yet marked: its children are not done
      continue;
    }
    const uint32_t tip = at;
    uint32_t after = kEnd;
    for (uint32_t climbed = at;;) {
      const uint32_t l = link[climbed];
      if ((l & kUp) == 0) {
        after = l;
        break;
      }
      climbed = l & kMask;
      finish_children(climbed);
      if (climbed == kSwcRoot) break;
    }
    next_[tip] = after;
    if (after == kEnd) return;
    at = after;
  }
}

bool SwcWalk::next_section() {
  for (;;) {
    while (next_sample()) {
    }
    if (next_ == SwcTree::kEnd) return false;
    const uint32_t parent = tree_.up_[next_] & ~SwcTree::kBranch;
    if (parent == kSwcRoot) {
      start_ = next_;
      start_drawn_ = false;
      next_ = tree_.next_of(next_);
    } else {
      start_ = parent;
      start_drawn_ = true;
    }
    last_ = start_;
    shown_start_ = start_;
    in_section_ = true;
    at_start_ = true;
    if (!one_sphere_ || !start_drawn_) return true;
    // A side's parent is its soma's centre, a root.
    if (tree_.soma_side(start_)) shown_start_ = tree_.up_[start_] & ~SwcTree::kBranch;
    // A section that leaves a branch point and holds nothing but a side is none.
    if (next_sample()) {
      pending_ = true;
      return true;
    }
  }
}

bool SwcWalk::next_sample() {
  if (pending_) {
    pending_ = false;
    return true;
  }
  while (step()) {
    if (!one_sphere_ || !tree_.soma_side(last_)) return true;
  }
  return false;
}

bool SwcWalk::step() {
  if (!in_section_) return false;
  // The section goes on to a child of the sample given last, unless that sample
  // branches; its first sample is a child of the start, which may branch.
  in_section_ = next_ != SwcTree::kEnd &&
                (tree_.up_[next_] & ~SwcTree::kBranch) == last_ &&
                (at_start_ || (tree_.up_[last_] & SwcTree::kBranch) == 0);
  if (!in_section_) return false;
  at_start_ = false;
  last_ = next_;
  next_ = tree_.next_of(next_);
  return true;
}

}  // namespace zerb
