// Placido pictures drawn for the topography tests: bright rings reflected by a cornea whose
// edges lie at radius R(meridian) · (t0 + i · dt) from the vertex, blurred as the camera blurs
// them, and a four-ball calibration measured on such pictures of spheres.
#pragma once

#include "EyePictures.h"
#include "exam/CTExam.h"
#include "platform/base/Assert.h"

#include <cmath>
#include <functional>

namespace placido {

constexpr double kEdgeStart = 600.0 / 7800.0;  // ring 0 at 600 µm on a 7800 µm sphere
constexpr double kEdgeSpacing = 200.0 / 7800.0;
constexpr int kDrawnEdges = 24;  // the pattern goes on beyond the rings measured
constexpr int kRingCount = 18;
constexpr double kBlur = 20.0;  // µm
constexpr int kDark = 40;
constexpr int kBright = 200;
constexpr double kBalls[4] = {6129.0, 7099.0, 7939.0, 9000.0};

// The cornea's radius along the direction phi (radians).
using Curvature = std::function<double(double phi)>;

inline Curvature Sphere(double R)
{
  return [R](double) { return R; };
}

// A toric cornea: radius steep at 90°, flat at 0°, with the meridional curvature in between.
inline Curvature Toric(double steep90, double flat0)
{
  return [=](double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    return 1.0 / (c * c / flat0 + s * s / steep90);
  };
}

inline double EdgeRadius(double R, int i) { return R * (kEdgeStart + i * kEdgeSpacing); }

// Repaints the picture with the rings around (vx, vy) µm.
inline void DrawRings(CEyeImage& image, double vx, double vy, const Curvature& radius)
{
  eyetest::Paint(image, [&](double x, double y, int) {
    const double rho = std::hypot(x - vx, y - vy);
    const double R = radius(std::atan2(y - vy, x - vx));
    double level = 0.0;
    for (int i = 0; i + 1 < kDrawnEdges; i += 2)
      level += 0.5 * (std::tanh((rho - EdgeRadius(R, i)) / kBlur) -
                      std::tanh((rho - EdgeRadius(R, i + 1)) / kBlur));
    return (int)std::floor(kDark + (kBright - kDark) * level + 0.5);
  });
}

inline CEyeImage RingPicture(double vx, double vy, const Curvature& radius,
                             int width = eyetest::kWidth, int height = eyetest::kHeight)
{
  CEyeImage image = eyetest::MakePicture(kDark, width, height);
  image.m_ringCount = kRingCount;
  DrawRings(image, vx, vy, radius);
  return image;
}

// The instrument's calibration as the rings tool makes it: each ball's rings measured by the
// ring detection itself.
inline void Calibrate(CCalibration& calibration, int width = eyetest::kWidth,
                      int height = eyetest::kHeight)
{
  calibration.SetDefaults();
  calibration.videoWidth = width;
  calibration.videoHeight = height;
  calibration.videoFieldWidth = eyetest::kFovW;
  calibration.videoFieldHeight = eyetest::kFovH;
  calibration.ringCount = kRingCount;
  for (int b = 0; b < 4; ++b) {
    calibration.ballRadius[b] = kBalls[b];
    CEyeImage ball = RingPicture(0.0, 0.0, Sphere(kBalls[b]), width, height);
    ball.FindRings();
    for (int i = 0; i < CCalibration::kRings; ++i)
      for (int m = 0; m < CCalibration::kMeridians; ++m)
        calibration.ringRadius[b][i][m] = ball.m_rings[i][m];
  }
}

// A new topography exam of the picture, with its calibration.
inline void MakeExam(CCTExam& exam, const CCalibration& calibration, const CEyeImage& picture)
{
  exam.m_calibration = calibration;
  exam.m_eyeImage = picture;
  exam.m_eyeImage.m_ringsFound = 0;
}

}  // namespace placido

namespace placido {

// A toric cornea whose steep meridian lies at steepAxis degrees.
inline Curvature RotatedToric(double steep, double flat, double steepAxis)
{
  const Curvature base = Toric(steep, flat);
  return [=](double phi) { return base(phi - (steepAxis - 90.0) * M_PI / 180.0); };
}

// An exam whose rings were measured without error: ring and ball tables straight from the
// drawing rule, so the computations downstream can be checked to their own accuracy.
inline void MakeMeasuredExam(CCTExam& exam, const Curvature& radius)
{
  exam.m_calibration.SetDefaults();
  exam.m_calibration.videoFieldWidth = eyetest::kFovW;
  exam.m_calibration.videoFieldHeight = eyetest::kFovH;
  exam.m_calibration.ringCount = kRingCount;
  for (int b = 0; b < 4; ++b) {
    exam.m_calibration.ballRadius[b] = kBalls[b];
    for (int i = 0; i < CCalibration::kRings; ++i)
      for (int m = 0; m < CCalibration::kMeridians; ++m)
        exam.m_calibration.ringRadius[b][i][m] = EdgeRadius(kBalls[b], i);
  }
  exam.m_eyeImage = eyetest::MakePicture(kDark);
  exam.m_eyeImage.m_limbusFound = 1;
  exam.m_eyeImage.m_vertexFound = 1;
  exam.m_eyeImage.m_ringsFound = 1;
  for (int i = 0; i < EYE_MAX_RINGS; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m)
      exam.m_eyeImage.m_rings[i][m] = i < kRingCount ? EdgeRadius(radius(m * M_PI / 180.0), i) : EYE_UNSET;
}

}  // namespace placido
