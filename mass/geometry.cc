#include "mass/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvex::mass {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// Components in the frame's own rectangular axes, as a basic vector.
Vec3 along_axes(const Matrix3& axes, const Vec3& components) {
  return components[0] * axes[0] + components[1] * axes[1] + components[2] * axes[2];
}

}  // namespace

double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 Frame::to_basic(const Vec3& local) const {
  Vec3 rectangular = local;
  if (kind == FrameKind::kCylindrical) {
    const double theta = local[1] * kRadiansPerDegree;
    rectangular = {local[0] * std::cos(theta), local[0] * std::sin(theta), local[2]};
  } else if (kind == FrameKind::kSpherical) {
    const double theta = local[1] * kRadiansPerDegree;
    const double phi = local[2] * kRadiansPerDegree;
    rectangular = {local[0] * std::sin(theta) * std::cos(phi),
                   local[0] * std::sin(theta) * std::sin(phi),
                   local[0] * std::cos(theta)};
  }
  return origin + along_axes(axes, rectangular);
}

Matrix3 Frame::directions_at(const Vec3& p) const {
  if (kind == FrameKind::kRectangular) return axes;
  const Vec3 d = p - origin;
  const Vec3 q{dot(d, axes[0]), dot(d, axes[1]), dot(d, axes[2])};
  const double phi = std::atan2(q[1], q[0]);
  const double c = std::cos(phi), s = std::sin(phi);
  if (kind == FrameKind::kCylindrical) {
    return {along_axes(axes, {c, s, 0}), along_axes(axes, {-s, c, 0}), axes[2]};
  }
  const double theta = std::atan2(std::hypot(q[0], q[1]), q[2]);
  const double ct = std::cos(theta), st = std::sin(theta);
  return {along_axes(axes, {st * c, st * s, ct}), along_axes(axes, {ct * c, ct * s, -st}),
          along_axes(axes, {-s, c, 0})};
}

bool frame_through(FrameKind kind, const Vec3& a, const Vec3& b, const Vec3& c,
                   Frame* frame) {
  const Vec3 z = b - a;
  const Vec3 y = cross(z, c - a);
  const double z_length = norm(z), y_length = norm(y);
  // Points that coincide or lie on one line give no system.
  if (!(z_length > 0) || !(y_length > 1e-12 * z_length * norm(c - a))) return false;
  frame->kind = kind;
  frame->origin = a;
  frame->axes[2] = (1 / z_length) * z;
  frame->axes[1] = (1 / y_length) * y;
  frame->axes[0] = cross(frame->axes[1], frame->axes[2]);
  return true;
}

double area(std::span<const Vec3> corners) {
  if (corners.size() == 3) {
    return 0.5 * norm(cross(corners[1] - corners[0], corners[2] - corners[0]));
  }
  return 0.5 * norm(cross(corners[2] - corners[0], corners[3] - corners[1]));
}

double mean_thickness(std::span<const Vec3> corners, std::span<const double> thickness) {
  if (corners.size() == 3) return (thickness[0] + thickness[1] + thickness[2]) / 3;
  // Bilinear thickness over the bilinear surface: 2 by 2 Gauss points,
  // exact for a flat quadrilateral.
  const double g = 1 / std::sqrt(3.0);
  double weighted = 0, whole = 0;
  for (double xi : {-g, g}) {
    for (double eta : {-g, g}) {
      const double n[4] = {(1 - xi) * (1 - eta), (1 + xi) * (1 - eta),
                           (1 + xi) * (1 + eta), (1 - xi) * (1 + eta)};
      const Vec3 d_xi =
          (1 - eta) * (corners[1] - corners[0]) + (1 + eta) * (corners[2] - corners[3]);
      const Vec3 d_eta =
          (1 - xi) * (corners[3] - corners[0]) + (1 + xi) * (corners[2] - corners[1]);
      const double j = norm(cross(d_xi, d_eta));
      double t = 0;
      for (int i = 0; i < 4; ++i) t += n[i] * thickness[static_cast<std::size_t>(i)];
      weighted += j * t / 4;
      whole += j;
    }
  }
  return whole > 0 ? weighted / whole : 0;
}

double volume(std::span<const Vec3> corners) {
  // Every shape as a hexahedron whose corners may coincide: the integral
  // of the trilinear map's Jacobian over 2 by 2 by 2 Gauss points is exact
  // (the Jacobian is at most quadratic in each direction).
  static constexpr int kTetra[8] = {0, 1, 2, 2, 3, 3, 3, 3};
  static constexpr int kPyram[8] = {0, 1, 2, 3, 4, 4, 4, 4};
  static constexpr int kPenta[8] = {0, 1, 2, 2, 3, 4, 5, 5};
  static constexpr int kHexa[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const int* order = corners.size() == 4   ? kTetra
                     : corners.size() == 5 ? kPyram
                     : corners.size() == 6 ? kPenta
                                           : kHexa;
  Vec3 x[8];
  for (int i = 0; i < 8; ++i) x[i] = corners[static_cast<std::size_t>(order[i])];
  static constexpr double kSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1},
                                         {-1, 1, -1},  {-1, -1, 1}, {1, -1, 1},
                                         {1, 1, 1},    {-1, 1, 1}};
  const double g = 1 / std::sqrt(3.0);
  double sum = 0;
  for (const auto& point : kSign) {
    const double p[3] = {point[0] * g, point[1] * g, point[2] * g};
    Matrix3 j{};  // rows: derivatives along xi, eta, zeta
    for (int i = 0; i < 8; ++i) {
      const double f[3] = {1 + kSign[i][0] * p[0], 1 + kSign[i][1] * p[1],
                           1 + kSign[i][2] * p[2]};
      const double d[3] = {kSign[i][0] * f[1] * f[2], kSign[i][1] * f[0] * f[2],
                           kSign[i][2] * f[0] * f[1]};
      for (int r = 0; r < 3; ++r)
        j[static_cast<std::size_t>(r)] =
            j[static_cast<std::size_t>(r)] + (d[r] / 8) * x[i];
    }
    sum += dot(j[0], cross(j[1], j[2]));
  }
  return std::fabs(sum);
}

Vec3 eigenvalues(const Matrix3& m) {
  // Jacobi rotations: a few sweeps bring a 3 by 3 matrix to diagonal.
  double a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      a[r][c] = m[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
    if (off <= 1e-32 * diagonal || off == 0) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t =
            (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
    }
  }
  Vec3 values{a[0][0], a[1][1], a[2][2]};
  std::sort(values.begin(), values.end());
  return values;
}

}  // namespace torvex::mass
