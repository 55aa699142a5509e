// The keratoconic sample's cornea as a surface, for expectations that do not come from the
// program: the slopes of its model, its corneal reflex and its axial powers about the reflex.
#pragma once

#include <cmath>

namespace apptest {

// The keratoconic sample's cornea (tools/sim-eyes/keratoconic.ini, a left eye): 7.05 mm flat at
// 160°, 6.30 mm steep, Q −0.3, and a cone 20 µm high, 1.2 mm wide, 1 mm below and 0.5 mm temporal
// of the apex. Its surface's slope at (x, y) µm from the apex: each meridian the conic of its own
// apex radius (Euler), the cone a Gaussian standing forward.
struct KeratoconicCornea {
  double flat = 7050.0, steep = 6300.0, flatAxis = 160.0, q = -0.3;
  double coneX = 500.0, coneY = -1000.0, height = 20.0, width = 1200.0;

  void Slope(double x, double y, double* sx, double* sy) const
  {
    *sx = *sy = 0.0;
    const double h = std::hypot(x, y);
    if (h > 0.0) {
      const double c = std::cos(std::atan2(y, x) - flatAxis * M_PI / 180.0);
      const double radius = 1.0 / (c * c / flat + (1.0 - c * c) / steep);
      // The conic's sag z = h² / (R (1 + sqrt(1 − (1 + Q) h² / R²))), differentiated.
      const double slope = h / std::sqrt(radius * radius - (1.0 + q) * h * h);
      *sx = slope * x / h;
      *sy = slope * y / h;
    }
    const double u = x - coneX, v = y - coneY;
    const double g = 2.0 * height / (width * width) * std::exp(-(u * u + v * v) / (width * width));
    *sx += g * u;
    *sy += g * v;
  }
  // The corneal reflex: where the surface faces the camera, the centre of its rings.
  void Reflex(double* x0, double* y0) const
  {
    double x = 0.0, y = 0.0;
    for (int i = 0; i < 30; ++i) {
      double sx, sy, ax, ay, bx, by;
      const double e = 0.01;
      Slope(x, y, &sx, &sy);
      Slope(x + e, y, &ax, &ay);
      Slope(x, y + e, &bx, &by);
      const double a = (ax - sx) / e, b = (bx - sx) / e, c = (ay - sy) / e, d = (by - sy) / e;
      const double det = a * d - b * c;
      x -= (d * sx - b * sy) / det;
      y -= (a * sy - c * sx) / det;
    }
    *x0 = x;
    *y0 = y;
  }
  // Axial power about the axis through (x0, y0), at r and angle a from it: 337.5 over the
  // distance along the normal, in the meridian's plane, to the axis.
  double AxialPower(double r, double a, double x0, double y0) const
  {
    double sx, sy;
    Slope(x0 + r * std::cos(a), y0 + r * std::sin(a), &sx, &sy);
    const double radial = sx * std::cos(a) + sy * std::sin(a);
    return 337500.0 / (r * std::sqrt(1.0 + radial * radial) / radial);
  }
  // The keratometry's steep K: the power of the mean axial radius at 1.5 mm on the two halves of
  // the steep meridian (70°, the cone leaves the axis there).
  double SteepK(double x0, double y0) const
  {
    const double a = (flatAxis - 90.0) * M_PI / 180.0;
    return 337500.0 / ((337500.0 / AxialPower(1500.0, a, x0, y0) + 337500.0 / AxialPower(1500.0, a + M_PI, x0, y0)) / 2.0);
  }
  // Inferior minus superior power of the mean axial radii at 2.2 mm on five semi-meridians each.
  double ISValue(double x0, double y0) const
  {
    double inferior = 0.0, superior = 0.0;
    for (int k = 30; k <= 150; k += 30) {
      superior += 337500.0 / AxialPower(2200.0, k * M_PI / 180.0, x0, y0) / 5.0;
      inferior += 337500.0 / AxialPower(2200.0, (k + 180) * M_PI / 180.0, x0, y0) / 5.0;
    }
    return 337500.0 / inferior - 337500.0 / superior;
  }
};

}  // namespace apptest
