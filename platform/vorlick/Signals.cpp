// The detectors: the laser spot of a scan point lands displaced by the local wavefront slope
// times the detector optics' focal distance.
#include "platform/vorlick/Simulator.h"

#include <algorithm>
#include <cmath>

namespace vorlick {

namespace {

double Factorial(int n)
{
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// Normalised term j in single-index order at (rho, theta).
double ZernikeTerm(int j, double rho, double theta)
{
  int n = 0;
  while ((n + 1) * (n + 2) / 2 <= j) ++n;
  const int m = 2 * j - n * (n + 2);
  const int am = std::abs(m);
  double radial = 0.0;
  for (int s = 0; s <= (n - am) / 2; ++s) {
    const double c = Factorial(n - s) / (Factorial(s) * Factorial((n + am) / 2 - s) * Factorial((n - am) / 2 - s));
    radial += (s % 2 ? -c : c) * std::pow(rho, n - 2 * s);
  }
  const double norm = m == 0 ? std::sqrt(n + 1.0) : std::sqrt(2.0 * (n + 1));
  const double angular = m > 0 ? std::cos(m * theta) : m < 0 ? std::sin(am * theta) : 1.0;
  return norm * radial * angular;
}

}  // namespace

double Wavefront(const VorlickEyeModel& model, double x, double y)
{
  if (!(model.zernikeRadius > 0.0)) return 0.0;
  const double rho = std::hypot(x, y) / model.zernikeRadius;
  const double theta = std::atan2(y, x);
  double w = 0.0;
  for (int j = 0; j < 45; ++j)
    if (model.zernike[j] != 0.0) w += model.zernike[j] * ZernikeTerm(j, rho, theta);
  return w;
}

void WavefrontSlopes(const VorlickEyeModel& model, double x, double y, double* dWdx, double* dWdy)
{
  // The wavefront is a polynomial of order 8 at most: central differences over half a micron
  // are exact far beyond the detector's resolution.
  const double h = 0.5;
  *dWdx = (Wavefront(model, x + h, y) - Wavefront(model, x - h, y)) / (2 * h);
  *dWdy = (Wavefront(model, x, y + h) - Wavefront(model, x, y - h)) / (2 * h);
}

void PointToMicrons(const SarnelScanPoint& point, double* x, double* y)
{
  *x = (double)(point.xHz - kAodXCentre) / kAodXHzPerMicron;
  *y = (double)(kAodYCentre - point.yHz) / kAodYHzPerMicron;
}

void ComputeSignals(const Simulator& sim, const SarnelScanPoint& point, int32_t exposure, const EyePose& pose,
                    uint32_t seed, int16_t x[SARNEL_LAD_SAMPLES], int16_t y[SARNEL_LAD_SAMPLES])
{
  const VorlickEyeModel& m = sim.model;
  double px = 0.0, py = 0.0;
  PointToMicrons(point, &px, &py);
  px -= pose.x;
  py -= pose.y;
  const double baseline = 1200.0;
  const bool lit = m.kind == 0 ? std::hypot(px, py) <= m.pupilRadius : std::hypot(px, py) <= m.ballRadius;
  // The spot's sample positions in the order the processing wants them; the detectors deliver
  // both readings reversed.
  double centreX = 255.5, centreY = 255.5;
  if (lit && m.kind == 0) {
    double gx = 0.0, gy = 0.0;
    WavefrontSlopes(m, px, py, &gx, &gy);
    centreX += -kLadFocalDistance * gx / kMicronsPerSample;
    centreY += kLadFocalDistance * gy / kMicronsPerSample;
  }
  const double amplitude = lit ? std::clamp(20000.0 * exposure / 1024.0, 0.0, 30000.0) : 0.0;
  const double sigma = 8.0;
  uint32_t state = seed;
  for (int i = 0; i < SARNEL_LAD_SAMPLES; ++i) {
    const int raw = SARNEL_LAD_SAMPLES - 1 - i;
    double vx = baseline + amplitude * std::exp(-(i - centreX) * (i - centreX) / (2 * sigma * sigma));
    double vy = baseline + amplitude * std::exp(-(i - centreY) * (i - centreY) / (2 * sigma * sigma));
    if (sim.noise > 0) {
      const int span = 10 * sim.noise;
      vx += (int)(NextRandom(state) % (2 * span + 1)) - span;
      vy += (int)(NextRandom(state) % (2 * span + 1)) - span;
    }
    // 0..32,767 reads the same as signed or unsigned samples.
    x[raw] = (int16_t)std::clamp((int)std::lround(vx), 0, 32767);
    y[raw] = (int16_t)std::clamp((int)std::lround(vy), 0, 32767);
  }
}

}  // namespace vorlick
