// The tube mesher: pieces of rings, the zones of sphere between them, caps, loops.
#include "mesh/tube_mesher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "connectors/cone.h"
#include "connectors/connector.h"
#include "connectors/geometry.h"

namespace zerb {

namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;
// The cosine of an angle below which a vertex has not moved but for rounding.
constexpr double kUnmoved = 1.0 - 1e-13;
// A ring whose neighbouring vertices stand fewer steps of the format's numbers apart
// than this loses its shape when stored; so does a band no longer than this.
constexpr double kResolvedSteps = 4.0;

int checked_sides(int sides) {
  if (sides < 3 || sides > 256) throw std::invalid_argument("a ring has 3 to 256 sides");
  return sides;
}

bool same_place(const DotPoint& a, const DotPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

Vector3 place(const DotPoint& d) { return {d.x, d.y, d.z}; }

// Whether the flat triangle through the unit directions x, y, z, scaled by `scale`,
// keeps at least `deepest` from the centre of their sphere.
// A number as a 32-bit float holds it. GCC 12's vectorizer drops the rounding of a
// pair of doubles turned into floats and back: an empty asm that may change the
// float keeps it, in a register (a trip through memory instead, as a volatile
// float, stalls where the pair is loaded back whole); volatile, so that two
// roundings of one number are not merged into one kept across calls.
double as_float(double v) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  float f = static_cast<float>(v);
  asm volatile("" : "+x"(f));
#elif defined(__GNUC__) && defined(__aarch64__)
  float f = static_cast<float>(v);
  asm volatile("" : "+w"(f));
#else
  volatile float f = static_cast<float>(v);
#endif
  return f;
}

// The least of n vertex numbers: a running minimum, without min_element's branch on
// each.
uint64_t oldest_of(const uint64_t* v, int n) {
  uint64_t least = v[0];
  for (int k = 1; k < n; ++k) least = v[k] < least ? v[k] : least;
  return least;
}

// A lower bound of atan2(s, c), or minus infinity where none is cheap.
double atan2_floor(double s, double c) {
  if (!(c > 0.0)) return -std::numeric_limits<double>::infinity();
  return s >= 0.0 ? 0.0 : s / c;  // atan t >= t for t <= 0
}

// Whether the zone from the cap of pi/2 + atan2(in_s, in_c) about -in_axis to the
// cap of pi/2 - atan2(out_s, out_c) about out_axis surely does not fold (see
// folds()): the angle between the axes is at least its chord, and the sum of
// bounds beats the test's margin by far more than its roundings.
bool surely_unfolded(const Vector3& in_axis, double in_s, double in_c, const Vector3& out_axis,
                     double out_s, double out_c) {
  const double x = std::clamp(-dot(in_axis, out_axis), -1.0, 1.0);
  return std::sqrt(2.0 * (1.0 - x)) + atan2_floor(in_s, in_c) + atan2_floor(out_s, out_c) > 1e-6;
}

bool face_fits(const Vector3& x, const Vector3& y, const Vector3& z, double scale,
               double deepest) {
  const Vector3 n = cross(y - x, z - x);
  const double area = length(n);
  if (!(area > 0.0)) return false;
  return scale * std::fabs(dot(x, n)) >= deepest * area;
}

}  // namespace

double TubeMesher::start_spin(const DotPoint& at, const Vector3& axis) const {
  // Pieces apart that leave one dot (a tree's branches) would start from frames
  // alike, and tubes in opposite directions from rings in one place, whose edges a
  // reader that joins vertices by place would take for one. A turn under one step,
  // drawn from the dot and the direction, keeps them apart, the same on every run.
  uint64_t h = 0x9e3779b97f4a7c15u;
  for (const double v : {at.x, at.y, at.z, axis.x, axis.y, axis.z}) {
    h ^= std::bit_cast<uint64_t>(v);
    h *= 0xbf58476d1ce4e5b9u;
    h ^= h >> 31;
  }
  return static_cast<double>(h >> 11) * 0x1p-53 * (2.0 * std::numbers::pi / m_.sides);
}

TubeMesher::TubeMesher(const TubeSettings& settings, MeshSink& sink)
    : m_(checked_sides(settings.sides)), settings_(settings), sink_(sink) {
  const size_t n = static_cast<size_t>(m_.sides);
  tip_.resize(n);
  tip_weight_.assign(n, 1.0);
  first_index_.resize(n);
  first_stored_.resize(n);
  in_dir_.resize(n);
  out_dir_.resize(n);
  mid_dir_.resize(n);
  ring_dir_.resize(n);
  moved_cos_.resize(n);
  merged_.resize(n);
  parted_at_.resize(n);
  looked_at_.resize(n);
  ring_a_.resize(n);
  ring_b_.resize(n);
  given_.resize(n);
  shared_.resize(n);
  // More than the vertices between a ring and the one after it: a ring's cap comes
  // after the ring, some N^2 / 3 vertices; an older one goes unchecked.
  stored_count_ = std::max<uint64_t>(64, std::bit_ceil(n * n / 2 + 4 * n));
  stored_.resize(stored_count_);
  if (settings.stored_decimals >= 0) {
    decimal_scale_ = std::pow(10.0, settings.stored_decimals);
    decimal_step_ = 1.0 / decimal_scale_;
  }
}

double TubeMesher::grid_step(const Vector3& at, double reach) const {
  const double m = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)}) + reach;
  // A float's neighbours about m are at most m 2^-23 apart; a double's, m 2^-52.
  // Beyond the floats nothing is left out: the writer reports what it cannot hold.
  if (settings_.stored_decimals < 0) return m < 0x1p128 ? std::max(m * 0x1p-23, 0x1p-149) : 0.0;
  return std::max(decimal_step_, m * 0x1p-52);
}

bool TubeMesher::unresolved_ring(double ring_radius, const Vector3& at) const {
  return !(2.0 * ring_radius * m_.half_step_sin >= kResolvedSteps * grid_step(at, ring_radius));
}

bool TubeMesher::unresolved_length(double length, const Vector3& at, double reach) const {
  return !(length >= kResolvedSteps * grid_step(at, reach));
}

Vector3 TubeMesher::stored(const Vector3& p) const {
  if (settings_.stored_decimals < 0) return {as_float(p.x), as_float(p.y), as_float(p.z)};
  return {std::nearbyint(p.x * decimal_scale_), std::nearbyint(p.y * decimal_scale_),
          std::nearbyint(p.z * decimal_scale_)};
}

inline const Vector3* TubeMesher::recent_stored_at(Index i) const {
  return next_ - i <= stored_count_ ? &stored_[i & (stored_count_ - 1)] : nullptr;
}

inline const Vector3* TubeMesher::stored_at(Index i) const {
  if (const Vector3* at = recent_stored_at(i)) [[likely]] return at;
  return first_stored_at(i);
}

inline void TubeMesher::triangle(Index a, Index b, Index c) {
  if (a != b && b != c && a != c) sink_.triangle(a, b, c);
}

inline void TubeMesher::quad(Index a, Index a1, Index b, Index b1, bool across, bool near) {
  // A vertex that is its neighbour's on the other ring (a merge, or the stored
  // numbers) is a diagonal's end: by that diagonal, the quad has no triangles.
  if (b == a1 || b1 == a) {
    across = b == a1;
  } else if (near && other_diagonal(a, a1, b, b1, across)) {
    across = !across;
  }
  if (across) {
    triangle(a, a1, b);
    triangle(a1, b1, b);
  } else {
    triangle(a, a1, b1);
    triangle(a, b1, b);
  }
}

const Vector3* TubeMesher::first_stored_at(Index i) const {
  // Older vertices a triangle names are a loop's first ring.
  for (int k = 0; k < m_.sides; ++k) {
    if (first_index_[k] == i) return &first_stored_[k];
  }
  return nullptr;
}

PaintedDot TubeMesher::fitted(const PaintedDot& d) const {
  if (d.dot.radius == 0.0 ||
      !unresolved_ring(m_.vertex_scale * std::fabs(d.dot.radius), place(d.dot))) {
    return d;
  }
  PaintedDot f = d;
  f.dot.radius = 0.0;
  return f;
}

TubeMesher::Step TubeMesher::measure(const PaintedDot& prev, const PaintedDot& cur) const {
  Step s;
  ConnectorGeometry g;
  compute_deltas(prev.dot, cur.dot, g);
  g.length = vector_length(g.abs_dx, g.abs_dy, g.abs_dz);
  if (!step_has_connector(g) || !std::isfinite(g.length)) return s;
  s.axis = (1.0 / g.length) * Vector3{g.dx, g.dy, g.dz};
  DotPoint a = prev.dot, b = cur.dot;
  a.radius = std::fabs(a.radius);
  b.radius = std::fabs(b.radius);
  bool fits_end = true;  // the connector's end circle lies on cur's sphere
  if (step_is_cylinder(a, b, settings_.cylinders_only)) {
    if (a.radius == 0.0) return s;
    s.start_radius = s.end_radius = a.radius;
    fits_end = b.radius == a.radius;
  } else {
    const TangentCone c = tangent_cone(a, b, g.length);
    if (c.degenerate) return s;  // the larger sphere holds the smaller
    s.start_radius = a.radius;
    s.end_radius = b.radius;
    // Both spheres touch the cone at one latitude about the axis: forward of their
    // centres where the cone narrows, behind them where it widens.
    s.sin_lat = (c.narrowing ? 1.0 : -1.0) * (c.big_offset / c.big_radius);
    s.cos_lat = c.big_ring_radius / c.big_radius;
    s.tangent_sin = s.sin_lat;
    s.tangent_cos = s.cos_lat;
    // The vertices' scale carries each ring along the axis by T times its offset
    // there: on a cone nearly as steep as the spheres allow, the larger sphere's
    // ring would come near the other's or pass it, and the band run backwards.
    // Both rings then stand nearer the equator, half the cone's length apart.
    const double dr = std::fabs(a.radius - b.radius), along = std::fabs(s.sin_lat);
    const double half_cone = 0.5 * (g.length - dr * along);
    if (g.length - m_.vertex_scale * dr * along < half_cone) {
      const double lower = (g.length - half_cone) / (m_.vertex_scale * dr);
      s.sin_lat = std::copysign(lower, s.sin_lat);
      s.cos_lat = std::sqrt(1.0 - lower * lower);
    }
  }
  // Rings, or a band between them, too small for the format's numbers where the
  // band's faces reach (a needle from near the origin to far from it): the
  // connector is no more than one sphere inside the other there.
  const double vs = m_.vertex_scale;
  const double gap = g.length - vs * (s.start_radius - s.end_radius) * s.sin_lat;
  const Vector3 coarsest{std::max(std::fabs(a.x), std::fabs(b.x)),
                         std::max(std::fabs(a.y), std::fabs(b.y)),
                         std::max(std::fabs(a.z), std::fabs(b.z))};
  if (unresolved_length(gap, coarsest, vs * std::max(s.start_radius, s.end_radius)) ||
      (s.start_radius > 0.0 && unresolved_ring(vs * s.start_radius * s.cos_lat, coarsest)) ||
      (s.end_radius > 0.0 && unresolved_ring(vs * s.end_radius * s.cos_lat, coarsest))) {
    return s;
  }
  s.drawn = true;
  const bool held_here = held_.valid && same_place(held_.dot.dot, prev.dot);
  if (s.start_radius == 0.0) {
    s.start = End::kPoint;
  } else if (!settings_.connectors_only && held_here && !held_.drawn) {
    s.start = End::kSphere;
  }
  if (s.end_radius == 0.0) {
    s.end = End::kPoint;
  } else if (!settings_.connectors_only && fits_end) {
    s.end = End::kSphere;
  }
  return s;
}

bool TubeMesher::begins_apart(const PaintedDot& last, const PaintedDot& d) {
  return !(last.dot.radius != 0.0 && same_place(last.dot, d.dot) &&
           std::fabs(last.dot.radius) == std::fabs(d.dot.radius));
}

void TubeMesher::restart() {
  next_ = 0;
  end_ring_ = false;
  held_ = Held{};
  exact_tip();
  any_sphere_ = false;
  after_sphere_ = false;
  first_kept_ = false;
  closing_band_ = false;
  has_axis_ = false;
  spin_start_ = true;
}

void TubeMesher::cut() {
  settle();
  has_axis_ = false;
  spin_start_ = true;
  if (!after_sphere_ || last_sphere_.dot.radius == 0.0) return;
  held_ = Held{};
  held_.valid = true;
  held_.dot = last_sphere_;
  held_.drawn = true;
}

void TubeMesher::resume(const PaintedDot& given) {
  const PaintedDot d = fitted(given);
  sphere(d);
  if (held_.valid && !held_.incoming && same_place(held_.dot.dot, d.dot)) held_.drawn = true;
}

void TubeMesher::sphere(const PaintedDot& given) {
  const PaintedDot d = fitted(given);
  const bool first = !any_sphere_;
  any_sphere_ = true;
  const bool apart = after_sphere_ && begins_apart(last_sphere_, d);
  after_sphere_ = true;
  last_sphere_ = d;
  if (apart) {
    has_axis_ = false;
    spin_start_ = true;
  } else if (held_.valid && same_place(held_.dot.dot, d.dot) &&
             (held_.awaiting_sphere ||
              std::fabs(held_.dot.dot.radius) == std::fabs(d.dot.radius))) {
    // The sphere of the connector just made, or the same sphere again (a step of
    // length 0 between equal radii): the piece goes on through it.
    held_.awaiting_sphere = false;
    return;
  }
  settle();
  if (d.dot.radius == 0.0) return;  // draws nothing of its own
  held_ = Held{};
  held_.valid = true;
  held_.dot = d;
  held_.first = first;
}

void TubeMesher::connector(const PaintedDot& given_prev, const PaintedDot& given_cur,
                           bool closing) {
  after_sphere_ = false;
  const PaintedDot prev = fitted(given_prev), cur = fitted(given_cur);
  const Step s = measure(prev, cur);
  const bool after_end_ring = end_ring_;
  end_ring_ = false;
  if (!s.drawn) return;
  // A loop of two dots goes back along its one connector: the solid has it already.
  if (closing && first_kept_ && same_place(cur.dot, first_dot_) &&
      same_place(prev.dot, first_next_) &&
      std::fabs(prev.dot.radius) == std::fabs(first_next_.radius)) {
    return;
  }
  const Turn turn = carry_frame(s, prev.dot, after_end_ring);
  const bool closes_loop = closing && closes_loop_at(s, cur.dot);
  Latitude start{place(prev.dot), s.start_radius, s.axis, frame_, s.sin_lat, s.cos_lat,
                 prev.paint};
  End start_end = s.start;
  // On the closing connector too: the loop then opens at this sphere, one piece.
  if (start_end == End::kSphere && held_.incoming && return_folds(s, start)) {
    // The zone between the rings would fold the return tube through the incoming
    // one: the piece ends with this sphere, and the next starts flat inside it, its
    // ring turned half a step off the other's, which it may all but meet.
    settle();
    start_end = End::kFlat;
    frame_ = spun(frame_, s.axis, m_.half_step);
    start.frame = frame_;
  }
  start_tube(s, start, start_end, turn, closes_loop, prev.dot, cur.dot);
  end_tube(s, cur, closing, closes_loop);
}

Turn TubeMesher::carry_frame(const Step& s, const DotPoint& from, bool after_end_ring) {
  Turn turn;
  if (has_axis_) {
    turn = turn_between(axis_, s.axis, frame_.f1);
    frame_ = carry(frame_, turn, s.axis);
  } else {
    frame_ = start_frame(s.axis);
    if (spin_start_) frame_ = spun(frame_, s.axis, start_spin(from, s.axis));
  }
  axis_ = s.axis;
  has_axis_ = true;
  spin_start_ = false;
  const Vector3 p = place(from);
  const double scale = m_.vertex_scale;
  if (after_end_ring && s.start == End::kFlat) {
    // Connectors apart that meet at a dot would start where the last one ended,
    // on the same ring, whose edges a reader that joins vertices by place takes
    // for one edge of four triangles: this one's vertices go between those.
    const Vector3 centre = p + (scale * s.start_radius * s.sin_lat) * s.axis;
    const double radius = scale * s.start_radius * s.cos_lat;
    const double apart = length(centre - end_centre_) + std::fabs(radius - end_radius_) +
                         radius * length(cross(s.axis, end_axis_));
    if (apart < kResolvedSteps * grid_step(centre, radius)) {
      frame_ = spun(frame_, s.axis, m_.half_step);
    }
  }
  return turn;
}

bool TubeMesher::closes_loop_at(const Step& s, const DotPoint& to) const {
  // A loop's last connector is turned to meet the first ring, so its rings keep
  // every vertex where it should be: its faces' diagonals then suit the turn. Where
  // its zone there would fold (or the cone comes back over the first one, its cap
  // holding the first one's), the loop stays open: the first ring and this one
  // each end with their cap on that sphere, and the piece is closed as a chain is.
  return s.end == End::kSphere && first_kept_ && same_place(to, first_dot_) &&
         !folds(s.axis, kQuarterTurn + s.tangent_lat(), first_ring_.axis, first_cap_) &&
         !folds(-first_ring_.axis, first_cap_, -s.axis, kQuarterTurn + s.tangent_lat()) &&
         !folds(s.axis, kQuarterTurn + std::atan2(s.sin_lat, s.cos_lat), first_ring_.axis,
                kQuarterTurn - first_ring_.latitude());
}

void TubeMesher::start_tube(const Step& s, const Latitude& start, End start_end, const Turn& turn,
                            bool closes_loop, const DotPoint& from, const DotPoint& to) {
  const Vector3 p = start.centre;
  start_ring(start_end, start, s, turn, closes_loop, from, to);
  tip_centre_ = p;
  tip_radius_ = start_end == End::kPoint ? 0.0 : s.start_radius;
}

void TubeMesher::start_ring(End start_end, const Latitude& start, const Step& s, const Turn& turn,
                            bool closes_loop, const DotPoint& from, const DotPoint& to) {
  const Vector3 p = start.centre;
  switch (start_end) {
    case End::kSphere:
      if (held_.incoming) {
        zone(held_.in, start, turn, nullptr, closes_loop);
      } else {
        ring(start.ring(), tip_.data());
        exact_tip();
        if (held_.first && settings_.may_close) {
          // Its cap waits: a closing connector may join this ring instead.
          first_kept_ = true;
          first_ring_ = start;
          first_dot_ = from;
          first_next_ = to;
          first_cap_ = kQuarterTurn - s.tangent_lat();
          first_index_ = tip_;
          for (int k = 0; k < m_.sides; ++k) first_stored_[k] = *stored_at(tip_[k]);
        } else {
          sweep(start, -kQuarterTurn, start.latitude(), nullptr, tip_.data());
        }
      }
      held_.valid = false;
      break;
    case End::kPoint:
      point(p, -s.axis, start.paint, tip_.data());
      exact_tip();
      break;
    case End::kFlat:
      ring(start.ring(), tip_.data());
      exact_tip();
      point(p + (m_.vertex_scale * s.start_radius * s.sin_lat) * s.axis, -s.axis, start.paint,
            ring_a_.data());
      band(ring_a_.data(), tip_.data());
      break;
  }
}

void TubeMesher::end_tube(const Step& s, const PaintedDot& cur, bool closing, bool closes_loop) {
  const Vector3 c = place(cur.dot);
  const double scale = m_.vertex_scale;
  const Latitude end{c, s.end_radius, s.axis, frame_, s.sin_lat, s.cos_lat, cur.paint};
  switch (s.end) {
    case End::kSphere:
      if (closes_loop) {
        close_loop(s, end);
        return;
      }
      // Every field set, none cleared first: once a dot, clearing the whole took a
      // string store that stalls.
      held_.valid = true;
      held_.dot = cur;
      held_.first = false;
      held_.drawn = false;
      held_.incoming = true;
      held_.awaiting_sphere = !closing;
      held_.in = end;
      held_.in_tangent_sin = s.tangent_sin;
      held_.in_tangent_cos = s.tangent_cos;
      break;
    case End::kPoint:
      point(c, s.axis, cur.paint, ring_a_.data());
      band(tip_.data(), ring_a_.data());
      break;
    case End::kFlat:
      ring(end.ring(), ring_a_.data(), tip_.data(), nullptr, clear_of_tip(end, chord_of(1.0)));
      band_to_exact(ring_a_.data());
      point(c + (scale * s.end_radius * s.sin_lat) * s.axis, s.axis, cur.paint, ring_b_.data());
      band(ring_a_.data(), ring_b_.data());
      end_ring_ = settings_.connectors_only;
      end_centre_ = c + (scale * s.end_radius * s.sin_lat) * s.axis;
      end_radius_ = scale * s.end_radius * s.cos_lat;
      end_axis_ = s.axis;
      break;
  }
}

bool TubeMesher::return_folds(const Step& s, const Latitude& start) const {
  const Latitude& in = held_.in;
  if (surely_unfolded(in.axis, held_.in_tangent_sin, held_.in_tangent_cos, s.axis, s.tangent_sin,
                      s.tangent_cos) &&
      surely_unfolded(in.axis, in.sin_lat, in.cos_lat, s.axis, start.sin_lat, start.cos_lat)) {
    return false;
  }
  const double in_cap = kQuarterTurn + std::atan2(held_.in_tangent_sin, held_.in_tangent_cos);
  return folds(in.axis, in_cap, s.axis, kQuarterTurn - s.tangent_lat()) ||
         folds(in.axis, kQuarterTurn + in.latitude(), s.axis, kQuarterTurn - start.latitude());
}

bool TubeMesher::folds(const Vector3& in_axis, double in_cap, const Vector3& out_axis,
                       double out_cap) {
  // The sphere's part within each cone is a cap: the incoming one about -in_axis,
  // the outgoing one about out_axis. Where the outgoing cap holds the incoming one,
  // the return tube runs over the incoming one, its ring beyond the other's on the
  // sphere. The caps where the cones touch tell it, and so do those the rings
  // bound, where a cone nearly as steep as its spheres allow moves them.
  const double between = std::acos(std::clamp(-dot(in_axis, out_axis), -1.0, 1.0));
  // Cones the same but for rounding (both from a point) are one tube twice, not a fold.
  return between + in_cap < out_cap - 1e-9;
}

void TubeMesher::finish() {
  settle();
  if (first_kept_) {
    first_kept_ = false;
    sweep(first_ring_, -kQuarterTurn, first_ring_.latitude(), nullptr, first_index_.data());
  }
}

void TubeMesher::settle() {
  if (!held_.valid) return;
  held_.valid = false;
  if (held_.drawn) return;
  if (held_.incoming) {
    ring(held_.in.ring(), ring_a_.data(), tip_.data());
    band_to_exact(ring_a_.data());
    sweep(held_.in, held_.in.latitude(), kQuarterTurn, ring_a_.data(), nullptr);
    return;
  }
  const Latitude whole{place(held_.dot.dot), std::fabs(held_.dot.dot.radius), {0.0, 0.0, 1.0},
                       {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}, 0.0, 1.0, held_.dot.paint};
  sweep(whole, -kQuarterTurn, kQuarterTurn, nullptr, nullptr);
}

void TubeMesher::close_loop(const Step& s, const Latitude& end) {
  const int n = m_.sides;
  const Latitude& first = first_ring_;
  const Turn back = turn_between(s.axis, first.axis, frame_.f1);
  // How far the frame carried round the loop has turned from the first ring's: the
  // first ring's vertices are renumbered by whole steps, and the rest, under one
  // step, is turned out of the closing connector, always the same way round so that
  // its faces' diagonals suit it.
  const Frame arrived = carry(frame_, back, first.axis);
  const double twist = std::atan2(dot(cross(arrived.f1, first.frame.f1), first.axis),
                                  dot(arrived.f1, first.frame.f1));
  const int shift_steps = static_cast<int>(std::ceil(twist / (2.0 * std::numbers::pi / n)));
  Latitude out = first;
  out.frame = shift(first.frame, first.axis, m_, -shift_steps);
  for (int k = 0; k < n; ++k) given_[k] = first_index_[((k - shift_steps) % n + n) % n];
  Latitude in = end;
  in.frame = carry(out.frame, back.inverse(), s.axis);
  first_kept_ = false;
  closing_band_ = true;
  zone(in, out, back, given_.data(), true);
  closing_band_ = false;
}

void TubeMesher::zone(const Latitude& in, const Latitude& out, const Turn& turn,
                      const Index* out_given, bool exact) {
  const int n = m_.sides;
  // A vertex moves between the rings by the turn of the axis and the change of
  // latitude at most; with a shared middle ring, by half of that each way.
  const double cos_change = in.cos_lat * out.cos_lat + in.sin_lat * out.sin_lat;
  const Turn half = turn.half();
  const double mid_cos = in.cos_lat + out.cos_lat, mid_sin = in.sin_lat + out.sin_lat;
  const double mid_h = std::sqrt(mid_cos * mid_cos + mid_sin * mid_sin);
  const Ring middle = turned(in.ring_at(mid_sin / mid_h, mid_cos / mid_h), half);
  // Where every vertex of the open ring stands near enough where it should, one
  // ring may serve both connectors without a look at each vertex.
  if (!exact && tip_weakest_ >= m_.merge_cos) {
    const double moved = half.cos * std::sqrt(0.5 * (1.0 + cos_change)) -
                         half.sin * std::sqrt(0.5 * (1.0 - cos_change));
    if (moved >= m_.merge_cos) {
      const double chord = chord_of(moved);
      ring(middle, ring_a_.data(), tip_.data(), nullptr, clear_of_tip(in, chord));
      band(tip_.data(), ring_a_.data());
      tip_.swap(ring_a_);
      std::fill(tip_weight_.begin(), tip_weight_.end(), moved);
      tip_weakest_ = moved;
      tip_chord_ = chord;
      return;
    }
  }

  // Vertex by vertex: those that move little serve both rings.
  const Ring ri = in.ring(), ro = out.ring();
  double weakest_merged = 1.0;
  for (int k = 0; k < n; ++k) {
    in_dir_[k] = ri.direction(m_, k);
    out_dir_[k] = ro.direction(m_, k);
    mid_dir_[k] = out_given != nullptr ? out_dir_[k] : middle.direction(m_, k);
    moved_cos_[k] = std::min(dot(in_dir_[k], mid_dir_[k]), dot(out_dir_[k], mid_dir_[k]));
    merged_[k] = !exact && moved_cos_[k] >= m_.lone_merge_cos;
    if (merged_[k]) weakest_merged = std::min(weakest_merged, moved_cos_[k]);
  }
  // Where every corner fits with any other that fits, no merge is undone.
  if (!(tip_weakest_ >= m_.merge_cos && weakest_merged >= m_.merge_cos)) keep_fitting_merges();
  const auto in_at = [&](int k) { return merged_[k] ? mid_dir_[k] : in_dir_[k]; };
  const auto out_at = [&](int k) { return merged_[k] ? mid_dir_[k] : out_dir_[k]; };
  for (int k = 0; k < n; ++k) {
    const int k1 = k + 1 == n ? 0 : k + 1;
    if ((!merged_[k1] &&
         !face_fits(in_at(k), in_at(k1), out_at(k1), m_.vertex_scale, m_.deepest)) ||
        (!merged_[k] &&
         !face_fits(in_at(k), out_at(k1), out_at(k), m_.vertex_scale, m_.deepest))) {
      spread_zone(in, out, turn, out_given);
      return;
    }
  }

  for (int k = 0; k < n; ++k) ring_dir_[k] = in_at(k);
  joined_ring(in.centre, m_.vertex_scale * in.radius, ring_dir_.data(), in.paint, tip_.data(),
              out_given, kNoVertex, out_given != nullptr ? merged_.data() : nullptr, out_given,
              ring_a_.data(),
              out_given == nullptr && clear_of_tip(in, chord_of(weakest_merged)));
  connector_band(ring_a_.data());
  last_zone_ring(in, ring_a_.data(), out_given);
}

void TubeMesher::spread_zone(const Latitude& in, const Latitude& out, const Turn& turn,
                             const Index* out_given) {
  const int n = m_.sides;
  const double from = in.latitude(), to = out.latitude();
  const double turn_angle = turn.angle();
  const double span = std::fabs(turn_angle) + std::fabs(to - from);
  const int steps = std::max(2, static_cast<int>(std::ceil(span / m_.step_angle)));
  const auto step_ring = [&](int j) {
    const double t = static_cast<double>(j) / steps;
    const double lat = from + t * (to - from);
    return turned(in.ring_at(std::sin(lat), std::cos(lat)), turn.part(t, turn_angle));
  };
  // A vertex that does not move along the whole zone (on the axis of the turn) is
  // one vertex for all its rings: its faces would have no area.
  for (int k = 0; k < n; ++k) {
    moved_cos_[k] = std::min(dot(in_dir_[k], mid_dir_[k]), dot(out_dir_[k], mid_dir_[k]));
    merged_[k] = moved_cos_[k] >= kUnmoved;
  }
  if (std::find(merged_.begin(), merged_.end(), 1) != merged_.end()) {
    for (int j = 1; j < steps; ++j) {
      const Ring step = step_ring(j);
      for (int k = 0; k < n; ++k) {
        if (merged_[k] && dot(step.direction(m_, k), mid_dir_[k]) < kUnmoved) merged_[k] = 0;
      }
    }
  }
  const double r = m_.vertex_scale * in.radius;
  Index fresh = next_;  // the first vertex made for the ring before
  if (out_given != nullptr) {
    // A vertex the format stores where its fellow on the given ring is stored is
    // that vertex for all the zone's rings: the faces between would be slivers.
    for (int k = 0; k < n; ++k) {
      if (!merged_[k] && stored_near(out_given[k], stored(in.centre + r * in_dir_[k]))) {
        merged_[k] = 1;
      }
    }
  }
  for (int k = 0; k < n; ++k) ring_dir_[k] = merged_[k] ? mid_dir_[k] : in_dir_[k];
  joined_ring(in.centre, r, ring_dir_.data(), in.paint, tip_.data(), nullptr, kNoVertex,
              out_given != nullptr ? merged_.data() : nullptr, out_given, ring_a_.data(),
              clear_of_tip(in, chord_of(kUnmoved)));
  std::copy(ring_a_.begin(), ring_a_.end(), shared_.begin());
  connector_band(ring_a_.data());
  for (int j = 1; j < steps; ++j) {
    const Ring step = step_ring(j);
    const Index first_made = next_;
    for (int k = 0; k < n; ++k) ring_dir_[k] = step.direction(m_, k);
    joined_ring(in.centre, r, ring_dir_.data(), in.paint, ring_a_.data(), out_given, fresh,
                merged_.data(), shared_.data(), ring_b_.data());
    band(ring_a_.data(), ring_b_.data(), true);
    ring_a_.swap(ring_b_);
    fresh = first_made;
  }
  last_zone_ring(in, shared_.data(), out_given);
}

void TubeMesher::last_zone_ring(const Latitude& in, const Index* shared, const Index* out_given) {
  if (out_given != nullptr) {
    band(ring_a_.data(), out_given, true);
    return;
  }
  joined_ring(in.centre, m_.vertex_scale * in.radius, out_dir_.data(), in.paint, ring_a_.data(),
              nullptr, kNoVertex, merged_.data(), shared, ring_b_.data());
  band(ring_a_.data(), ring_b_.data(), true);
  tip_.swap(ring_b_);
  take_weights();
}

double TubeMesher::weight(int k) const { return merged_[k] ? moved_cos_[k] : 1.0; }

bool TubeMesher::band_face_fits(int k) const {
  const int k1 = k + 1 == m_.sides ? 0 : k + 1;
  return m_.corners_fit(tip_weight_[k], weight(k1)) || m_.corners_fit(tip_weight_[k1], weight(k));
}

void TubeMesher::keep_fitting_merges() {
  // A vertex parted into its two rings stands where it should, and every edge and
  // face with such a corner fits; of two merged corners, the one that moved
  // further is parted first. Each round parts one vertex at least.
  const int n = m_.sides;
  const bool tip_fits = tip_weakest_ >= m_.merge_cos;  // with any corner that fits
  // An edge fits as it did when last looked at until one of its corners is parted:
  // only those are looked at again.
  std::fill(parted_at_.begin(), parted_at_.end(), 0u);
  std::fill(looked_at_.begin(), looked_at_.end(), 0u);
  uint32_t now = 0;
  for (bool parted = true; parted;) {
    parted = false;
    for (int k = 0; k < n; ++k) {
      const int k1 = k + 1 == n ? 0 : k + 1;
      if (!merged_[k] && !merged_[k1]) continue;
      if (looked_at_[k] != 0 && parted_at_[k] < looked_at_[k] && parted_at_[k1] < looked_at_[k]) {
        continue;
      }
      looked_at_[k] = ++now;
      const double w = weight(k), w1 = weight(k1);
      if (tip_fits && std::min(w, w1) >= m_.merge_cos) continue;
      if (m_.corners_fit(w, w1) && (tip_weakest_ >= 1.0 || band_face_fits(k))) continue;
      const bool first = merged_[k] && (!merged_[k1] || moved_cos_[k] <= moved_cos_[k1]);
      merged_[first ? k : k1] = 0;
      parted_at_[first ? k : k1] = ++now;
      parted = true;
    }
  }
}

void TubeMesher::connector_band(const Index* far) {
  const int n = m_.sides;
  for (int k = 0; k < n; ++k) {
    const int k1 = k + 1 == n ? 0 : k + 1;
    const Index a = tip_[k], a1 = tip_[k1], b = far[k], b1 = far[k1];
    // The diagonal whose ends both stand nearer where they should; a loop's last
    // connector, turned against its first ring's side, keeps the one that follows
    // the turn.
    quad(a, a1, b, b1,
         !closing_band_ &&
             std::min(tip_weight_[k1], weight(k)) > std::min(tip_weight_[k], weight(k1)),
         false);
  }
}

void TubeMesher::take_weights() {
  // The least kept in a register: a member, which the stores beside it might alias,
  // went through memory on every vertex.
  double weakest = 1.0;
  for (int k = 0; k < m_.sides; ++k) {
    const double w = weight(k);
    tip_weight_[k] = w;
    weakest = std::min(weakest, w);
  }
  tip_weakest_ = weakest;
  tip_chord_ = chord_of(weakest);
}

void TubeMesher::band_to_exact(const Index* far) {
  std::fill(merged_.begin(), merged_.end(), 0);
  connector_band(far);
}

void TubeMesher::exact_tip() {
  std::fill(tip_weight_.begin(), tip_weight_.end(), 1.0);
  tip_weakest_ = 1.0;
  tip_chord_ = chord_of(1.0);
}

void TubeMesher::sweep(const Latitude& l, double from, double to, const Index* from_index,
                       const Index* to_index) {
  const double span = to - from;
  int steps = static_cast<int>(std::ceil(span / m_.step_angle));
  steps = std::max(steps, from_index == nullptr && to_index == nullptr ? 2 : 1);
  const double r = m_.vertex_scale * l.radius;
  // Two buffers in turn, never the one a ring is read from.
  const auto other = [&](const Index* p) {
    return p == ring_a_.data() ? ring_b_.data() : ring_a_.data();
  };
  const Index* last = from_index;
  if (last == nullptr) {
    Index* pole = other(to_index);
    point(l.centre - r * l.axis, -l.axis, l.paint, pole);
    last = pole;
  }
  for (int j = 1; j < steps; ++j) {
    const double lat = from + span * j / steps;
    const double c = std::cos(lat);
    // Near a pole a ring may be too small to store: the cap goes on without it.
    if (unresolved_ring(r * std::fabs(c), l.centre)) continue;
    Index* next = other(last);
    ring(l.ring_at(std::sin(lat), c), next, last, j + 1 == steps ? to_index : nullptr);
    band(last, next);
    last = next;
  }
  if (to_index != nullptr) {
    band(last, to_index);
    return;
  }
  Index* pole = other(last);
  point(l.centre + r * l.axis, l.axis, l.paint, pole);
  band(last, pole);
}

bool TubeMesher::clear_of_tip(const Latitude& end, double chord) const {
  // Along the axis, the open ring's vertices reach no further than r0 (s + c0) from
  // its centre, and the new ones no nearer than r1 (s - c1) from theirs, c the
  // chord of the angle they may have moved. A join needs the two stored within a
  // step of the numbers, or one on the line of the other's edge within half of it.
  const double r0 = m_.vertex_scale * tip_radius_, r1 = m_.vertex_scale * end.radius;
  const double c0 = tip_chord_, c1 = chord;
  const Vector3 d = end.centre - tip_centre_;
  const double reach = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) + r0 + r1;
  const double step = grid_step(end.centre, reach);
  const double gap = dot(d, end.axis) + r1 * (end.sin_lat - c1) - r0 * (end.sin_lat + c0);
  return step > 0.0 && gap > 2.0 * r0 * (m_.half_step_sin + c0) + 8.0 * step + 1e-12 * reach;
}

TubeMesher::Index TubeMesher::vertex(const Vector3& position, const Vector3& normal,
                                     uint32_t paint) {
  sink_.vertex(position, normal, paint);
  stored_[next_ & (stored_count_ - 1)] = stored(position);
  return next_++;
}


bool TubeMesher::stored_near(Index i, const Vector3& q) const {
  const Vector3* at = stored_at(i);
  if (at == nullptr) return false;
  const Vector3& o = *at;
  // Most vertices stand far from their fellows: one coordinate tells. A float's
  // neighbours about v are within |v| 2^-23.
  if (!(std::fabs(o.x - q.x) <= std::fabs(q.x) * 0x1p-22 + 0x1p-148)) return false;
  // Decimals are coarse: their neighbours are apart in a mesh that is sound.
  if (settings_.stored_decimals >= 0) return o.x == q.x && o.y == q.y && o.z == q.z;
  const auto next_to = [](double a, double b) {
    if (a == b) return true;
    // Neighbouring floats of one sign: their bits, as integers, are 1 apart.
    const auto ia = std::bit_cast<int32_t>(static_cast<float>(a)),
               ib = std::bit_cast<int32_t>(static_cast<float>(b));
    return (ia ^ ib) >= 0 && (ia - ib == 1 || ib - ia == 1);
  };
  return next_to(o.x, q.x) && next_to(o.y, q.y) && next_to(o.z, q.z);
}

inline bool TubeMesher::stands_apart(const Vector3& q, const Vector3& p, const Vector3& left,
                                     const Vector3& right, const Vector3* after,
                                     bool fresh_too) {
  // Every test of joined() needs a coordinate of q next to a fellow's, or two
  // stored differences on one line, whose cross product's last component is then
  // exactly 0: the same first looks as there clear most vertices at once.
  const auto near_x = [&q](const Vector3& o) {
    return std::fabs(o.x - q.x) <= std::fabs(q.x) * 0x1p-22 + 0x1p-148;
  };
  const auto across = [](const Vector3& u, const Vector3& v) {
    return u.x * v.y - u.y * v.x != 0.0;
  };
  const Vector3 v = q - p;
  if (std::fabs(v.x) <= std::fabs(q.x) * 0x1p-22 + 0x1p-148) return false;  // near_x(p)
  if (after != nullptr && near_x(*after)) return false;
  if (!across(right - p, v) || !across(left - p, v)) return false;
  if (fresh_too) {
    if (near_x(left) || near_x(right)) return false;
    if (!across(p - left, q - left) || !across(p - right, q - right)) return false;
  }
  return true;
}

inline bool TubeMesher::stands_apart(const Vector3& q, const Index* before, int k,
                                     const Index* after, Index fresh) const {
  const int n = m_.sides;
  const Index i = before[k], left = before[k == 0 ? n - 1 : k - 1],
              right = before[k + 1 == n ? 0 : k + 1];
  const Vector3 *p = recent_stored_at(i), *pl = recent_stored_at(left),
                *pr = recent_stored_at(right);
  if (p == nullptr || pl == nullptr || pr == nullptr) return false;
  const Vector3* pa = nullptr;
  if (after != nullptr && (pa = recent_stored_at(after[k])) == nullptr) return false;
  return stands_apart(q, *p, *pl, *pr, pa, std::min({left, i, right}) >= fresh);
}

inline TubeMesher::Index TubeMesher::made(const Vector3& position, const Vector3& normal,
                                          uint32_t paint) {
  // Its stored place made again and stored before the call: kept from the looks
  // before, it would be saved coordinate by coordinate and loaded back whole, which
  // stalls.
  stored_[next_ & (stored_count_ - 1)] = stored(position);
  sink_.vertex(position, normal, paint);
  return next_++;
}

TubeMesher::Index TubeMesher::vertex(const Vector3& position, const Vector3& normal,
                                     uint32_t paint, const Index* before, int k,
                                     const Index* after, Index fresh) {
  const Vector3 q = stored(position);
  if (!stands_apart(q, before, k, after, fresh)) {
    const Index same = joined(stored(position), before, k, after, fresh);
    if (same != kNoVertex) return same;
  }
  return made(position, normal, paint);
}

void TubeMesher::joined_ring(const Vector3& centre, double r, const Vector3* dir, uint32_t paint,
                             const Index* before, const Index* after, Index fresh,
                             const int32_t* kept, const Index* kept_as, Index* out, bool clear) {
  const int n = m_.sides;
  if (clear) {
    for (int k = 0; k < n; ++k) {
      out[k] = kept != nullptr && kept[k] ? kept_as[k] : made(centre + r * dir[k], dir[k], paint);
    }
    return;
  }
  // Where the stored places looked at stay where they are while the ring is made,
  // vertex()'s first looks run on them as they lie.
  Index oldest = oldest_of(before, n);
  if (after != nullptr) oldest = std::min(oldest, oldest_of(after, n));
  const bool steady = next_ + n - oldest <= stored_count_;
  if (!steady) {
    for (int k = 0; k < n; ++k) {
      out[k] = kept != nullptr && kept[k]
                   ? kept_as[k]
                   : vertex(centre + r * dir[k], dir[k], paint, before, k, after, fresh);
    }
    return;
  }
  const Index mask = stored_count_ - 1;
  if (kept == nullptr && after == nullptr && fresh == kNoVertex) {
    // The most common ring, in a loop of its own.
    for (int k = 0; k < n; ++k) {
      const int l = k == 0 ? n - 1 : k - 1, k1 = k + 1 == n ? 0 : k + 1;
      const Vector3 position = centre + r * dir[k];
      out[k] = stands_apart(stored(position), stored_[before[k] & mask], stored_[before[l] & mask],
                            stored_[before[k1] & mask], nullptr, false)
                   ? made(position, dir[k], paint)
                   : vertex(position, dir[k], paint, before, k, nullptr, kNoVertex);
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    if (kept != nullptr && kept[k]) {
      out[k] = kept_as[k];
      continue;
    }
    const int l = k == 0 ? n - 1 : k - 1, k1 = k + 1 == n ? 0 : k + 1;
    const Vector3 position = centre + r * dir[k];
    const Vector3 q = stored(position);
    out[k] = stands_apart(q, stored_[before[k] & mask], stored_[before[l] & mask],
                          stored_[before[k1] & mask],
                          after != nullptr ? &stored_[after[k] & mask] : nullptr,
                          fresh != kNoVertex &&
                              std::min({before[l], before[k], before[k1]}) >= fresh)
                 ? made(position, dir[k], paint)
                 : vertex(position, dir[k], paint, before, k, after, fresh);
  }
}

TubeMesher::Index TubeMesher::joined(Vector3 q, const Index* before, int k,
                                     const Index* after, Index fresh) const {
  // Only its fellow: the edge between them is a side of their quad, which goes.
  if (stored_near(before[k], q)) return before[k];
  if (after != nullptr && stored_near(after[k], q)) return after[k];
  // Where the format's numbers put it on the line of its fellow's edge, no further
  // from its fellow than that edge's middle (a ring whose side runs along an axis, a
  // coordinate's step longer than the ring's bend there), every face between the
  // two edges is a sliver.
  const int n = m_.sides;
  if (on_edge(before[k], before[k + 1 == n ? 0 : k + 1], q) ||
      on_edge(before[k], before[k == 0 ? n - 1 : k - 1], q)) {
    return before[k];
  }
  // A zone's ring turned a whole step round from the one before (a ring that slides
  // along itself): stored where its fellow's neighbour is, or on the line of their
  // edge nearer that neighbour, it is the neighbour, and the quad between goes by
  // its diagonal. Only vertices new on the ring before: a neighbour carried on from
  // further back would fold the band onto the one before it.
  const Index left = before[k == 0 ? n - 1 : k - 1], right = before[k + 1 == n ? 0 : k + 1];
  if (std::min({left, before[k], right}) >= fresh) {
    for (const Index m : {left, right}) {
      if (stored_near(m, q) || (on_edge(m, before[k], q) && between(before[k], m, q))) {
        return m;
      }
    }
  }
  return kNoVertex;
}

bool TubeMesher::between(Index i, Index j, const Vector3& q) const {
  const Vector3 *p = stored_at(i), *o = stored_at(j);
  return p != nullptr && o != nullptr && dot(q - *p, *o - *p) >= 0.0 && dot(q - *o, *p - *o) >= 0.0;
}

bool TubeMesher::on_edge(Index i, Index j, const Vector3& q) const {
  if (i == j) return false;
  const Vector3 *p = stored_at(i), *o = stored_at(j);
  if (p == nullptr || o == nullptr) return false;
  const Vector3 u = *o - *p, v = q - *p;
  if (!parallel(u, v)) return false;
  const auto reach = [](const Vector3& w) {
    return std::max({std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)});
  };
  return 2.0 * reach(v) <= reach(u);
}

void TubeMesher::ring(const Ring& r, Index* out, const Index* partner, const Index* next,
                      bool clear) {
  const double scale = m_.vertex_scale * r.radius;
  if (partner != nullptr && !clear) {
    for (int k = 0; k < m_.sides; ++k) ring_dir_[k] = r.direction(m_, k);
    joined_ring(r.centre, scale, ring_dir_.data(), r.paint, partner, next, kNoVertex, nullptr,
                nullptr, out);
    return;
  }
  for (int k = 0; k < m_.sides; ++k) {
    const Vector3 d = r.direction(m_, k);
    out[k] = vertex(r.centre + scale * d, d, r.paint);
  }
}

void TubeMesher::point(const Vector3& position, const Vector3& normal, uint32_t paint,
                       Index* out) {
  std::fill(out, out + m_.sides, vertex(position, normal, paint));
}

void TubeMesher::band(const Index* a, const Index* b, bool near) {
  const int n = m_.sides;
  // Rings side by side on one sphere, their stored places all at hand: the first
  // look of parallel() on both triangles of each quad clears most quads of flat().
  const bool at_hand =
      near && next_ - std::min(oldest_of(a, n), oldest_of(b, n)) <=
                  stored_count_;
  const Index mask = stored_count_ - 1;
  const auto across_z = [](const Vector3& u, const Vector3& v) {
    return u.x * v.y - u.y * v.x != 0.0;
  };
  for (int k = 0; k < n; ++k) {
    const int k1 = k + 1 == n ? 0 : k + 1;
    if (at_hand && b[k] != a[k1] && b[k1] != a[k]) {
      const Vector3 &pa = stored_[a[k] & mask], &pa1 = stored_[a[k1] & mask],
                    &pb = stored_[b[k] & mask], &pb1 = stored_[b[k1] & mask];
      if (across_z(pa1 - pa, pb1 - pa) && across_z(pb1 - pa, pb - pa)) {
        triangle(a[k], a[k1], b[k1]);
        triangle(a[k], b[k1], b[k]);
        continue;
      }
    }
    quad(a[k], a[k1], b[k], b[k1], false, near);
  }
}

bool TubeMesher::flat(Index a, Index b, Index c) const {
  if (a == b || b == c || a == c) return false;  // left out in any case
  const Vector3 *p = stored_at(a), *q = stored_at(b), *r = stored_at(c);
  if (p == nullptr || q == nullptr || r == nullptr) return false;
  return parallel(*q - *p, *r - *p);
}

bool TubeMesher::parallel(const Vector3& u, const Vector3& v) {
  // Exact: the stored numbers have 24 bits (or are whole), their products 50.
  // Most pairs are told by one component.
  if (u.x * v.y - u.y * v.x != 0.0) return false;
  const Vector3 n = cross(u, v);
  return n.x == 0.0 && n.y == 0.0 && n.z == 0.0;
}

bool TubeMesher::other_diagonal(Index a, Index a1, Index b, Index b1, bool across) const {
  // Where the format's numbers flatten a triangle of one diagonal, the other.
  return (!across ? flat(a, a1, b1) || flat(a, b1, b) : flat(a, a1, b) || flat(a1, b1, b)) &&
         !(!across ? flat(a, a1, b) || flat(a1, b1, b) : flat(a, a1, b1) || flat(a, b1, b));
}


}  // namespace zerb
