// Which dots of a chain the tube does not need.
#include "pass/simplify.h"

#include <algorithm>
#include <cmath>

namespace zerb {

namespace {

// One step of an 8-bit colour channel.
constexpr float kColorStep = 1.0f / 255.0f;

// Where the segment from `a` to `b` comes nearest to `p`, from 0 at a to 1 at b.
double nearest_along(const DotPoint& a, const DotPoint& b, const DotPoint& p) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double length2 = ux * ux + uy * uy + uz * uz;
  if (!(length2 > 0.0)) return 0.0;
  const double t = ((p.x - a.x) * ux + (p.y - a.y) * uy + (p.z - a.z) * uz) / length2;
  return std::clamp(t, 0.0, 1.0);
}

double distance_to(const DotPoint& a, const DotPoint& b, double t, const DotPoint& p) {
  const double dx = p.x - (a.x + t * (b.x - a.x));
  const double dy = p.y - (a.y + t * (b.y - a.y));
  const double dz = p.z - (a.z + t * (b.z - a.z));
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool channel_near(float value, float from, float to, double t) {
  const double there = from + t * (to - from);
  return std::fabs(value - there) <= kColorStep;
}

}  // namespace

bool stands_for(const SimplifyRule& rule, const DotPoint& a, const DotPoint& b,
                const DotPoint& d, const DotPoint& next) {
  // A negative radius is drawn in ways the languages do not share: such dots stay.
  if (a.radius < 0.0 || b.radius < 0.0 || d.radius < 0.0) return false;
  const double tolerance = rule.per_radius ? rule.tolerance * d.radius : rule.tolerance;
  const double t = nearest_along(a, b, d);
  // The sweep's sphere there: a cylinder keeps a's radius, a cone goes from a's to b's.
  const double swept = rule.cylinders_only ? a.radius : a.radius + t * (b.radius - a.radius);
  if (distance_to(a, b, t, d) + std::fabs(d.radius - swept) > tolerance) return false;
  if (rule.cylinders_only) {
    // d's own cylinder reaches the next dot with d's radius.
    const double u = nearest_along(a, b, next);
    if (distance_to(a, b, u, next) + std::fabs(d.radius - a.radius) > tolerance) return false;
  }
  if (rule.colors) {
    return channel_near(d.color.r, a.color.r, b.color.r, t) &&
           channel_near(d.color.g, a.color.g, b.color.g, t) &&
           channel_near(d.color.b, a.color.b, b.color.b, t);
  }
  return true;
}

bool cylinders_stand_for(const SimplifyRule& rule, const DotPoint& a, const DotPoint& b,
                         const DotPoint* between, size_t n) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (!(length > 0.0)) return false;  // no connector would stand for them
  const double new_radius = a.radius;
  for (size_t k = 0; k <= n; ++k) {
    const DotPoint& p = k == 0 ? a : between[k - 1];
    const DotPoint& q = k == n ? b : between[k];
    // A cone's ends stand where it touches its spheres, which /co leaves out.
    if (!rule.cylinders_only && (p.radius != new_radius || q.radius != new_radius)) return false;
    const double vx = q.x - p.x, vy = q.y - p.y, vz = q.z - p.z;
    const double step = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (!(step > 0.0)) continue;  // a step of length 0 draws nothing
    const double radius = rule.cylinders_only ? p.radius : new_radius;
    const double cx = vx / step - ux / length, cy = vy / step - uy / length,
                 cz = vz / step - uz / length;
    const double chord = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double off = std::max(distance_to(a, b, nearest_along(a, b, p), p),
                                distance_to(a, b, nearest_along(a, b, q), q));
    // The tolerance of the dots that go: a connector has one at least.
    double tolerance = rule.tolerance;
    if (rule.per_radius) {
      tolerance = k > 0 ? rule.tolerance * p.radius : rule.tolerance * q.radius;
      if (k > 0 && k < n) tolerance = std::min(tolerance, rule.tolerance * q.radius);
    }
    if (off + std::fabs(radius - new_radius) + std::max(radius, new_radius) * chord > tolerance) {
      return false;
    }
  }
  return true;
}

void Simplifier::start(const DotPoint& first, bool counted) {
  anchor_ = first;
  count_ = 0;
  given_ += counted;
  drawn_ += counted;
}

bool Simplifier::add(const DotPoint& d) {
  ++given_;
  if (count_ > 0 && (count_ == kMostHeld || !reaches(d))) {
    // The chain's end so far is as far as the anchor reaches: it is kept.
    kept_ = held_[count_ - 1];
    anchor_ = kept_;
    ++drawn_;
    held_[0] = d;
    count_ = 1;
    return true;
  }
  held_[count_++] = d;
  return false;
}

bool Simplifier::finish() {
  if (count_ == 0) return false;
  kept_ = held_[count_ - 1];
  anchor_ = kept_;
  ++drawn_;
  count_ = 0;
  return true;
}

bool Simplifier::reaches(const DotPoint& end) const {
  for (size_t i = 0; i < count_; ++i) {
    const DotPoint& next = i + 1 < count_ ? held_[i + 1] : end;
    if (!stands_for(rule_, anchor_, end, held_[i], next)) return false;
  }
  return !rule_.connectors_only || cylinders_stand_for(rule_, anchor_, end, held_, count_);
}

}  // namespace zerb
