// How the eye and the operator move: a fixating eye drifts slowly and makes a micro-saccade
// every half second to two seconds; for topography the operator starts behind the working
// distance and closes in, centring the corneal reflex as the rings come into focus, and backs
// off for another try when the moment was missed. Everything is a function of time and the
// seed, so a test that fixes the seed sees the same movements at the same times.
#include "platform/vorlick/Simulator.h"

#include <algorithm>
#include <cmath>

namespace vorlick {

namespace {

constexpr int kSaccades = 256;
constexpr double kSaccadeMinMs = 500.0, kSaccadeMaxMs = 1500.0;
// A micro-saccade jumps 36-48 µm toward a point near the eye's mean position, so the eye stays
// within about 50 µm of it; the jump is quick, well within a frame.
constexpr double kJumpMin = 36.0, kJumpMax = 48.0;  // µm
constexpr double kAim = 20.0;  // µm: the jumps aim within this of the mean
constexpr double kSaccadeMs = 8.0;  // a saccade's own duration
constexpr double kDriftMin = 3.0, kDriftMax = 5.0;  // µm, per component
constexpr double kDriftPeriodMin = 2500.0, kDriftPeriodMax = 7000.0;  // ms

constexpr double kStartMin = 1500.0, kStartMax = 2000.0;  // µm behind the working distance
constexpr double kSpeedMin = 1.0, kSpeedMax = 2.0;        // µm per ms: 1-2 mm/s
constexpr double kOvershoot = 600.0;   // µm past focus before the operator notices
constexpr double kRetreatSpeed = 4.0;  // µm per ms
constexpr double kLateralMin = 100.0, kLateralMax = 250.0;  // µm off at the start of a pass
constexpr double kLateralSettleMs = 450.0;
constexpr int kMaxPasses = 100000;

// A uniform number in [0, 1) from the seed and two indexes.
double Uniform(uint32_t seed, uint32_t index, uint32_t salt)
{
  uint64_t z = ((uint64_t)seed << 32 | salt) ^ ((uint64_t)index * 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return (double)(z >> 11) * (1.0 / 9007199254740992.0);
}

double Between(double low, double high, double u) { return low + (high - low) * u; }

}  // namespace

void Simulator::SetMotion(int fixationOn, int approachOn, uint32_t motionSeed)
{
  fixation = fixationOn ? 1 : 0;
  approach = approachOn ? 1 : 0;
  seed = motionSeed;
  saccades.clear();
  double at = 0.0, x = 0.0, y = 0.0;
  for (int k = 0; k < kSaccades; ++k) {
    const double r = kAim * std::sqrt(Uniform(seed, k, 1));
    const double a = 2.0 * M_PI * Uniform(seed, k, 2);
    double dx = r * std::cos(a) - x, dy = r * std::sin(a) - y;
    const double length = std::hypot(dx, dy);
    if (length < 1e-9) {
      dx = 1.0;
      dy = 0.0;
    } else {
      dx /= length;
      dy /= length;
    }
    const double jump = Between(kJumpMin, kJumpMax, Uniform(seed, k, 3));
    x += jump * dx;
    y += jump * dy;
    saccades.push_back(Saccade{at, x, y});
    at += Between(kSaccadeMinMs, kSaccadeMaxMs, Uniform(seed, k, 4));
  }
  saccadeSpan = at;
  for (int i = 0; i < 4; ++i) {
    drift[i].amplitude = Between(kDriftMin, kDriftMax, Uniform(seed, i, 11));
    drift[i].period = Between(kDriftPeriodMin, kDriftPeriodMax, Uniform(seed, i, 5));
    drift[i].phase = 2.0 * M_PI * Uniform(seed, i, 6);
  }
}

void Simulator::FixationAt(DWORD ms, double* x, double* y) const
{
  *x = *y = 0.0;
  if (!fixation || saccades.empty()) return;
  const double t = std::fmod((double)ms, saccadeSpan);
  auto next = std::upper_bound(saccades.begin(), saccades.end(), t,
                               [](double v, const Saccade& s) { return v < s.at; });
  const Saccade& now = *(next - 1);
  const Saccade& before = next - 1 == saccades.begin() ? saccades.back() : *(next - 2);
  const double f = std::min(1.0, (t - now.at) / kSaccadeMs);
  *x = before.x + (now.x - before.x) * f;
  *y = before.y + (now.y - before.y) * f;
  for (int i = 0; i < 4; ++i) {
    const double v = drift[i].amplitude * std::sin(2.0 * M_PI * ms / drift[i].period + drift[i].phase);
    *(i % 2 ? y : x) += v;
  }
}

double Simulator::ApproachMs(DWORD ms) const
{
  // The eye and the operator's hand move on the world's clock, whether or not the program takes
  // the camera's frames, and however late.
  return std::max(0.0, (double)(int32_t)(ms - ringsLitAt));
}

int Simulator::ApproachAt(DWORD ms, double* distance, double* x, double* y) const
{
  *distance = *x = *y = 0.0;
  if (!approach || !(power & SARNEL_POWER_TOPOGRAPHY)) return 0;
  double t = ApproachMs(ms);
  auto lateral = [&](int pass, double scale) {
    const double r = Between(kLateralMin, kLateralMax, Uniform(seed, pass, 7)) * scale;
    const double a = 2.0 * M_PI * Uniform(seed, pass, 8);
    *x = r * std::cos(a);
    *y = r * std::sin(a);
  };
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const double start = Between(kStartMin, kStartMax, Uniform(seed, pass, 9));
    const double speed = Between(kSpeedMin, kSpeedMax, Uniform(seed, pass, 10));
    const double closing = (start + kOvershoot) / speed;
    if (t < closing) {
      *distance = start - speed * t;
      lateral(pass, std::exp(-t / kLateralSettleMs));
      return pass + 1;
    }
    t -= closing;
    const double next = Between(kStartMin, kStartMax, Uniform(seed, pass + 1, 9));
    const double retreat = (kOvershoot + next) / kRetreatSpeed;
    if (t < retreat) {
      *distance = -kOvershoot + kRetreatSpeed * t;
      lateral(pass + 1, t / retreat);
      return pass + 1;
    }
    t -= retreat;
  }
  return 0;
}

EyePose Simulator::PoseAt(DWORD ms) const
{
  EyePose pose{model.decentrationX, model.decentrationY, model.distance};
  const double twoPi = 2.0 * M_PI;
  if (model.motionPeriod > 0.0) {
    const double a = twoPi * std::fmod((double)ms, model.motionPeriod) / model.motionPeriod;
    pose.x += model.motionAmplitude * std::cos(a);
    pose.y += model.motionAmplitude * std::sin(a);
  }
  if (model.distancePeriod > 0.0) {
    const double a = twoPi * std::fmod((double)ms, model.distancePeriod) / model.distancePeriod;
    pose.distance += model.distanceAmplitude * std::sin(a);
  }
  double fx = 0.0, fy = 0.0;
  FixationAt(ms, &fx, &fy);
  pose.x += fx;
  pose.y += fy;
  double d = 0.0, ax = 0.0, ay = 0.0;
  if (ApproachAt(ms, &d, &ax, &ay)) {
    // For topography the operator centres the corneal reflex, not the pupil.
    pose.distance += d;
    pose.x += ax - (model.kind == 0 ? model.vertexX : 0.0);
    pose.y += ay - (model.kind == 0 ? model.vertexY : 0.0);
  }
  return pose;
}

}  // namespace vorlick
