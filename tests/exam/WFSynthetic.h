// Wavefront exams made from a known wavefront: every scan point gets the two detector readings
// whose analysed centroids give the spot displacements that wavefront produces.
#pragma once

#include "exam/WFExam.h"
#include "foundation/Helpers.h"

#include <cmath>

namespace wftest {

constexpr double kCentreSample = 256.0;
constexpr double kSamplesToMicrons = 25.0;

// A surface from normalised coefficients in µm.
inline CZernikeSurface MakeSurface(double radius, std::initializer_list<std::pair<int, double>> terms)
{
  CZernikeSurface s;
  s.Reset();
  s.m_r = radius;
  for (const auto& [j, a] : terms) s.m_c[j] = a * g_ZernikeNorm[j] / radius;
  return s;
}

inline void Paint(CLADSignal& signal, double centre)
{
  for (int i = 0; i < LAD_SAMPLES; ++i) {
    const double u = (i - centre) / 12.0;
    signal.m_samples[i] = (uint16_t)std::lround(1000.0 + 30000.0 * std::exp(-0.5 * u * u));
  }
}

// A reading whose analysed centroid is the target; returns the centroid reached.
inline double SynthesiseReading(CLADSignal& signal, double target)
{
  double centre = target;
  for (int k = 0; k < 30; ++k) {
    Paint(signal, centre);
    signal.Analyze();
    const double error = signal.m_centroid - target;
    if (std::fabs(error) < 1e-6) break;
    centre -= error;
  }
  return signal.m_centroid;
}

// An exam of the full pattern at the radius, with default calibration, raw signals and points
// whose displacements are those of the wavefront.
inline void MakeExam(CWFExam& exam, const CZernikeSurface& wavefront, double radius = 3000.0)
{
  exam.m_calibration.SetDefaults();
  exam.CreateScanPattern(radius);
  exam.m_signalStorage = 1;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) {
    double sx = 0.0, sy = 0.0;
    wavefront.Evaluate(p->m_r, p->m_angle, nullptr, &sx, &sy, nullptr, nullptr, nullptr);
    const double dx = -sx * exam.m_calibration.ladXFocalDistance;
    const double dy = sy * exam.m_calibration.ladYFocalDistance;
    SynthesiseReading(p->m_xSignal, kCentreSample + dx / kSamplesToMicrons);
    SynthesiseReading(p->m_ySignal, kCentreSample + dy / kSamplesToMicrons);
  }
}

// −5 D of defocus at 3 mm and 0.2 µm of vertical coma.
inline CZernikeSurface KnownEye()
{
  const double a4 = 5.0 * 9.0 / (4.0 * std::sqrt(3.0));
  return MakeSurface(3000.0, {{4, a4}, {7, 0.2}});
}

}  // namespace wftest
