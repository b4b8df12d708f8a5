// Points, coordinate systems and the measures of element shapes: what the
// mass properties need of geometry, in the basic coordinate system.
#ifndef TORVEX_MASS_GEOMETRY_H_
#define TORVEX_MASS_GEOMETRY_H_

#include <array>
#include <span>

namespace torvex::mass {

using Vec3 = std::array<double, 3>;
using Matrix3 = std::array<Vec3, 3>;  // rows

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 operator*(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
inline double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
          a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec3& a);

/// The kind of a coordinate system: rectangular (X, Y, Z), cylindrical
/// (R, theta in degrees, Z) or spherical (R, theta, phi in degrees, theta
/// from the Z axis).
enum class FrameKind : unsigned char { kRectangular, kCylindrical, kSpherical };

/// A coordinate system placed in the basic one: its origin and its unit
/// axes (rows), all in basic components.
struct Frame {
  FrameKind kind = FrameKind::kRectangular;
  Vec3 origin{0, 0, 0};
  Matrix3 axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  /// The basic position of the point whose coordinates in this system are
  /// local.
  Vec3 to_basic(const Vec3& local) const;
  /// The unit vectors, in basic components, of the rectangular directions
  /// this system gives at the basic point p (for a cylindrical or
  /// spherical system they turn with the point: radial, tangential, axial
  /// or polar).
  Matrix3 directions_at(const Vec3& p) const;
};

/// The system whose origin is a, whose Z axis points to b and whose XZ
/// plane holds c (basic points); false when the points do not span one.
bool frame_through(FrameKind kind, const Vec3& a, const Vec3& b, const Vec3& c,
                   Frame* frame);

/// The area of a triangle or of a quadrilateral (its corners in order; a
/// warped one by its diagonals).
double area(std::span<const Vec3> corners);
/// The integral over a quadrilateral or triangle of a thickness given at
/// its corners and varying linearly (bilinearly) between them, divided by
/// its area: the mean thickness that its mass takes.
double mean_thickness(std::span<const Vec3> corners, std::span<const double> thickness);
/// The volume of a solid with straight edges from its corners in the
/// solver's order: 4 (tetrahedron), 5 (pyramid), 6 (wedge) or 8
/// (hexahedron). Exact for the trilinear shape that the corners span,
/// faces warped or not.
double volume(std::span<const Vec3> corners);

/// The eigenvalues of a symmetric matrix, smallest first.
Vec3 eigenvalues(const Matrix3& m);

}  // namespace torvex::mass

#endif  // TORVEX_MASS_GEOMETRY_H_
