/*
 * Rates an eye with two numbers: an opacity grade from the mean and spread of an opacity map, and
 * the Orlith index from the corneal and whole-eye wavefronts. For the index, both wavefronts are
 * brought to one radius, their difference gives the internal optics, and a residual surface is
 * built from the smaller aberrations, with coma treated as a vector. The MTF of that residual is
 * then read as a chart, and the point at modulation 0.4 and the area under the curve make the
 * index. Wavefront lengths are in µm and the pupil formula works in mm.
 */
#include "exam/Indices.h"

#include "exam/CTExam.h"
#include "exam/Mtf.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "foundation/Helpers.h"
#include "foundation/Map.h"

#include <algorithm>
#include <cmath>

namespace {

const double kOpacityMapStep = 23.63436;  // µm
const double kOrlithLargestRadius = 2500.0;  // µm
const double kOrlithSmallestScan = 2500.0;   // µm, diameter

// The MTF chart of the index: frequency f at x = kChartX0 + kChartXScale f, modulation m at
// y = kChartY0 - kChartYScale m.
const double kChartX0 = 42.7;
const double kChartXScale = 11.386666666666667;
const double kChartY0 = 322.5;
const double kChartYScale = 255.0;
const double kChartTargetY = 220.5;  // m = 0.4

// A higher mean gives a lower grade, and a mean exactly on a limit gets the better one: 0.91 gives
// 0, 0.85 gives 1.
int MeanGrade(double mean)
{
  if (mean < 0.69) return 4;
  if (mean < 0.76) return 3;
  if (mean < 0.85) return 2;
  if (mean < 0.91) return 1;
  return 0;
}

// The sign is dropped first, and here the limits belong to the better grade too: 0.03 still gives
// 0.
int DeviationGrade(double sd)
{
  sd = std::fabs(sd);
  if (sd <= 0.03) return 0;
  if (sd <= 0.06) return 1;
  if (sd <= 0.09) return 2;
  if (sd <= 0.12) return 3;
  return 4;
}

// Writes a coefficient in µm; a surface without a disc keeps 0.
void SetCoefficient(CZernikeSurface& s, int j, double a)
{
  s.m_c[j] = s.m_r > 0.0 ? a * g_ZernikeNorm[j] / s.m_r : 0.0;
}

// Clears terms 0 to 5, the orders up to the second: piston, tilt, defocus and astigmatism.
void KeepHigherOrders(CZernikeSurface& s)
{
  for (int j = 0; j <= 5; ++j) s.m_c[j] = 0.0;
}

// The smaller in absolute value; the first on a tie.
double Smaller(double first, double second)
{
  return std::fabs(second) < std::fabs(first) ? second : first;
}

int DegreesOf(double y, double x)
{
  return RoundToInt(PolarAngle(y, x) * 180.0 / M_PI);
}

}  // namespace

COLORREF OrlithBandColor(int band)
{
  static const COLORREF kBands[10] = {RGB(17, 247, 100), RGB(66, 207, 0), RGB(137, 227, 0), RGB(176, 227, 0),
                                      RGB(200, 200, 0),  RGB(227, 176, 0), RGB(227, 137, 0), RGB(227, 97, 0),
                                      RGB(220, 46, 0),   RGB(250, 0, 0)};
  return kBands[std::clamp(band, 0, 9)];
}

// Each part runs 0 to 4, so half their sum does too: mean 0.80 and deviation 0.05 give (2 + 1) / 2
// = 1.5.
double OpacityGrade(double mean, double sd) { return (MeanGrade(mean) + DeviationGrade(sd)) * 0.5; }

CString FormatOpacityGrade(CWFExam& exam)
{
  CSquareMap map;
  CreateOpacityMap(exam, kOpacityMapStep, map, exam.m_currentShot);
  double mean = 0.0, sd = 0.0;
  map.GetMeanAndSD(mean, sd);
  CString text;
  text.Format(L"%6.2f", OpacityGrade(mean, sd));
  return text;
}

void ComputeResidualComa(double corneaA7, double corneaA8, double internalA7, double internalA8,
                         double totalA7, double totalA8, double& outA7, double& outA8)
{
  const double cornea = std::sqrt(corneaA7 * corneaA7 + corneaA8 * corneaA8);
  const double internal = std::sqrt(internalA7 * internalA7 + internalA8 * internalA8);
  // The strict lower bound also turns away two zero comas, which have no direction to compare.
  if (cornea >= internal && internal > 0.1 * cornea) {
    // The internal coma may be compensating the corneal one: how far from opposite are they?
    const int dC = DegreesOf(corneaA7, corneaA8);
    const int dI = DegreesOf(internalA7, internalA8);
    // Turning the smaller angle by 180 before comparing gives the distance from exactly opposite
    // without wrap-around trouble: 30 and 200 give |210 - 200| = 10, so w is 0.97 and 3 % of the
    // corneal magnitude remains.
    const int d = dC > dI ? std::abs(dC - (dI + 180)) : std::abs((dC + 180) - dI);
    // Stays negative when the two are more than 45 degrees from opposite; that case falls through
    // to the term-by-term choice below.
    double w = -1.0;
    if (d <= 5)
      w = 1.0;
    else if (d <= 15)
      w = 0.97;
    else if (d <= 25)
      w = 0.91;
    else if (d <= 35)
      w = 0.82;
    else if (d <= 45)
      w = 0.71;
    if (w >= 0.0) {
      const double a = dC * M_PI / 180.0;
      outA7 = std::cos(a) * (1.0 - w) * cornea;
      outA8 = std::sin(a) * (1.0 - w) * cornea;
      return;
    }
  }
  // Without compensation each term is chosen on its own, so the pair may mix internal and total
  // values.
  outA7 = Smaller(internalA7, totalA7);
  outA8 = Smaller(internalA8, totalA8);
}

double ComputeOrlithIndexOfSurface(CZernikeSurface surface, double radius)
{
  const double diameter = 2.0 * radius / 1000.0;  // mm
  CMtf mtf;
  ComputeMtf(surface, mtf);

  // a sums the area under the curve, b the full-height rectangle of the same width. The first
  // sample has zero width because xPrevious starts at its x.
  double a = 0.0, b = 0.0, a4 = 0.0, xPrevious = kChartX0, best = 1000.0, xBest = kChartX0;
  int sample = 0;
  // The integer counter marks positions along the curve, since f gathers rounding error from
  // repeated adding of 0.1. The curve ends early where the MTF has no value.
  for (double f = 0.0; f <= 30.0; f += 0.1, ++sample) {
    const double x = kChartX0 + kChartXScale * f;
    double m = 0.0;
    if (!mtf.RadialAverage(f, m)) break;
    const double y = kChartY0 - kChartYScale * m;
    a += (kChartY0 - y) * (x - xPrevious);
    b += (x - xPrevious) * kChartYScale;
    // The strict comparison keeps the lower frequency when two samples lie equally close to the
    // target.
    if (std::fabs(y - kChartTargetY) < best) {
      best = std::fabs(y - kChartTargetY);
      xBest = x;
    }
    // Sample 40 is frequency 4; a curve that ends sooner leaves a4 at 0.
    if (sample == 40) a4 = a;
    xPrevious = x;
  }
  // Equals 1 for a 4.4 mm pupil and falls by 0.03 for each further mm, which raises the index of
  // larger pupils.
  const double pupilFactor = (5.0 - (diameter + 0.6)) * 0.03 + 1.0;
  // Without a second sample there is no area to average over.
  const double meanAbove4 = b > 0.0 ? (a - a4) / b : 0.0;
  // With the target met at frequency 9, a mean of 0.4 and a 4.4 mm pupil: (2 * 3 + 10) / 2 = 8.
  const double index =
      (2.0 * std::sqrt((xBest - kChartX0) / kChartXScale) + (meanAbove4 - 0.05) * 10.0 / 0.35) /
      (2.0 * pupilFactor);
  return std::min(10.0, index);
}

void MakeOrlithSurfaces(const CZernikeSurface& cornealWavefront, const CZernikeSurface& totalWavefront,
                        CZernikeSurface& cornea, CZernikeSurface& total, CZernikeSurface& internal,
                        CZernikeSurface& residual)
{
  cornea = cornealWavefront;
  total = totalWavefront;
  // Coefficients can be subtracted or compared only over the same disc, so both surfaces shrink to
  // the smallest of the three radii.
  const double r = std::min({kOrlithLargestRadius, cornea.m_r, total.m_r});
  cornea.RescaleToRadius(r);
  total.RescaleToRadius(r);
  // Must follow the rescaling, because shrinking the disc feeds higher orders into the lower ones.
  KeepHigherOrders(cornea);
  KeepHigherOrders(total);
  internal = total;
  internal.Subtract(cornea);

  // The copy also brings the radius that SetCoefficient divides by.
  residual = internal;
  for (int j = 6; j <= 27; ++j) {
    if (j == 7 || j == 8) continue;
    // Taking the smaller value leaves out what the cornea already cancels in the whole eye. For
    // term 24, 0.25 µm becomes 0.05, and a negative value becomes 0.
    double a = Smaller(internal.GetCoefficient(j), total.GetCoefficient(j));
    // Only the sixth-order spherical aberration beyond 0.2 µm counts.
    if (j == 24) a = a > 0.2 ? a - 0.2 : 0.0;
    SetCoefficient(residual, j, a);
  }
  double a7 = 0.0, a8 = 0.0;
  ComputeResidualComa(cornea.GetCoefficient(7), cornea.GetCoefficient(8),
                      internal.GetCoefficient(7), internal.GetCoefficient(8),
                      total.GetCoefficient(7), total.GetCoefficient(8), a7, a8);
  SetCoefficient(residual, 7, a7);
  SetCoefficient(residual, 8, a8);
  KeepHigherOrders(residual);
}

CString FormatOrlithIndex(CWFExam& wavefrontExam, CCTExam& topographyExam)
{
  if (wavefrontExam.m_scanDiameter < kOrlithSmallestScan)
    return CString(L"Scan size smaller than 2.5mm");
  CZernikeSurface cornea, total, internal, index;
  MakeOrlithSurfaces(topographyExam.m_cornealWavefront, wavefrontExam.m_wavefront, cornea, total, internal, index);

  CString text;
  text.Format(L"%2.2f", ComputeOrlithIndexOfSurface(index, index.m_r));
  return text;
}
