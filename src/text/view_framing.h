// Where the standalone camera looks from, and the framing of its picture gathered dot
// by dot while the scene is written: how far the dots' spheres reach along the
// camera's axes, in constant memory, whatever source the dots come from.
#ifndef ZERB_TEXT_VIEW_FRAMING_H_
#define ZERB_TEXT_VIEW_FRAMING_H_

#include <cmath>
#include <optional>
#include <string_view>

#include "common/settings.h"
#include "writers/bounds.h"

namespace zerb {

// The view named on the command line ("front", "iso", ...); none for another name.
std::optional<View> view_named(std::string_view name);
std::string_view view_name(View view);

// A camera's unit axes in POV-Ray's left-handed space, right = up x forward, and the
// sky that POV-Ray's look_at turns them from: its right is sky x forward.
struct ViewAxes {
  Vector3 right, up, forward, sky;
};

ViewAxes view_axes(View view);

// The least and the greatest of some values; empty until one is added.
struct Span {
  double low = INFINITY;
  double high = -INFINITY;

  void add(double centre, double half) {
    if (centre - half < low) low = centre - half;
    if (centre + half > high) high = centre + half;
  }
};

class ViewFraming {
 public:
  explicit ViewFraming(View view) : axes_(view_axes(view)) {}

  // A dot drawn as a sphere of |radius|. Every connector between two dots lies
  // within their spheres' hull, so the spheres alone bound the object.
  void add(double x, double y, double z, double radius) {
    const double r = std::fabs(radius);
    across_.add(x * axes_.right.x + y * axes_.right.y + z * axes_.right.z, r);
    upward_.add(x * axes_.up.x + y * axes_.up.y + z * axes_.up.z, r);
    along_.add(x * axes_.forward.x + y * axes_.forward.y + z * axes_.forward.z, r);
  }

  const ViewAxes& axes() const { return axes_; }
  // The object's reach along the camera's right, up and forward.
  const Span& across() const { return across_; }
  const Span& upward() const { return upward_; }
  const Span& along() const { return along_; }

 private:
  ViewAxes axes_;
  Span across_, upward_, along_;
};

}  // namespace zerb

#endif  // ZERB_TEXT_VIEW_FRAMING_H_
