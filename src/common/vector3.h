// Points and directions in the dots' own coordinates.
#ifndef ZERB_COMMON_VECTOR3_H_
#define ZERB_COMMON_VECTOR3_H_

#include <cmath>

namespace zerb {

// Plain value arithmetic on three doubles, where length is built on dot and normalized on length,
// so a change to dot reaches both.
struct Vector3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(double s, const Vector3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), swapped (0, 0, -1).
inline Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vector3& a) { return std::sqrt(dot(a, a)); }
// Needs a nonzero length, as a zero vector comes out as NaNs; (3, 0, 4) has length 5 and gives
// (0.6, 0, 0.8).
inline Vector3 normalized(const Vector3& a) { return (1.0 / length(a)) * a; }

}  // namespace zerb

#endif  // ZERB_COMMON_VECTOR3_H_
