// The views a standalone picture can be seen from.
#include "text/view_framing.h"

namespace zerb {

namespace {

struct ViewRow {
  View view;
  std::string_view name;
  Vector3 forward;  // where the camera looks, not yet of unit length
  Vector3 sky;
};

// Top and bottom turn the front view over its right (+x): the top view has the
// object's far side (+z) up, the bottom view its near side.
constexpr ViewRow kViews[] = {
    {View::kIso, "iso", {-1, -1, 2}, {0, 1, 0}},  // from in front, a little above and right
    {View::kFront, "front", {0, 0, 1}, {0, 1, 0}},
    {View::kBack, "back", {0, 0, -1}, {0, 1, 0}},
    {View::kLeft, "left", {1, 0, 0}, {0, 1, 0}},
    {View::kRight, "right", {-1, 0, 0}, {0, 1, 0}},
    {View::kTop, "top", {0, -1, 0}, {0, 0, 1}},
    {View::kBottom, "bottom", {0, 1, 0}, {0, 0, -1}},
};

const ViewRow& row_of(View view) {
  for (const ViewRow& row : kViews) {
    if (row.view == view) return row;
  }
  return kViews[0];
}

Vector3 unit(const Vector3& a) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / n, a.y / n, a.z / n};
}

}  // namespace

std::optional<View> view_named(std::string_view name) {
  for (const ViewRow& row : kViews) {
    if (row.name == name) return row.view;
  }
  return std::nullopt;
}

std::string_view view_name(View view) { return row_of(view).name; }

ViewAxes view_axes(View view) {
  const ViewRow& row = row_of(view);
  ViewAxes a;
  a.forward = unit(row.forward);
  a.sky = row.sky;
  // As POV-Ray's look_at builds them.
  a.right = unit(cross(row.sky, a.forward));
  a.up = cross(a.forward, a.right);
  return a;
}

}  // namespace zerb
