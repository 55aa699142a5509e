#include "exam/CTExam.h"
#include "exam/Indices.h"
#include "exam/Mtf.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using optics_test::MakeSurface;

class Indices : public ::testing::Test {
protected:

  // A fitted exam whose points of the current shot carry the given opacities.
  static void AddPoints(CWFExam& exam, const std::vector<double>& opacities)
  {
    exam.m_scanDiameter = 4000.0;
    exam.m_wavefrontFitted = 1;
    exam.m_currentShot = 1;
    for (size_t k = 0; k < opacities.size(); ++k) {
      CScanPoint* p = exam.m_points.AddTail(nullptr);
      p->m_shot = 1;
      p->m_r = opacities.size() == 1 ? 0.0 : 1000.0;
      p->m_angle = 2.0 * M_PI * k / opacities.size();
      p->m_totalIntensity = opacities[k];
    }
    // Another shot that must not count.
    CScanPoint* p = exam.m_points.AddTail(nullptr);
    p->m_shot = 0;
    p->m_totalIntensity = 0.0;
  }

  static CString Format(double value)
  {
    CString text;
    text.Format(L"%2.2f", value);
    return text;
  }
};

TEST_F(Indices, OpacityGrade)
{
  CWFExam unprocessed;
  EXPECT_EQ(FormatOpacityGrade(unprocessed), CString(L"  2.00"));

  // One opacity over the whole map: no spread, the grade of the mean alone, halved.
  const struct { double opacity; const wchar_t* text; } cases[] = {
      {0.5, L"  2.00"}, {0.7, L"  1.50"}, {0.8, L"  1.00"}, {0.88, L"  0.50"}, {0.95, L"  0.00"}};
  for (const auto& c : cases) {
    CWFExam exam;
    AddPoints(exam, {c.opacity});
    EXPECT_EQ(FormatOpacityGrade(exam), CString(c.text)) << c.opacity;
  }
  // Half the map at 1, half at 0.7 (the middle column, a tie, goes to the first point): mean
  // just above 0.85 (grade 1), deviation about 0.15 (grade 4).
  CWFExam patchy;
  AddPoints(patchy, {1.0, 0.7});
  EXPECT_EQ(FormatOpacityGrade(patchy), CString(L"  2.50"));
}

TEST_F(Indices, ResidualComa)
{
  const double t = 20.0 * M_PI / 180.0;
  const struct {
    double c7, c8, i7, i8, t7, t8, out7, out8;
  } cases[] = {
      // Opposite comas compensate fully.
      {0.0, 0.3, 0.0, -0.25, 0.1, 0.1, 0.0, 0.0},
      // 20° from opposite: 9 % of the corneal coma is left, on term 7 (cosine of dC = 0).
      {0.0, 0.3, -0.25 * std::sin(t), -0.25 * std::cos(t), 0.1, 0.1, 0.027, 0.0},
      // 50° from opposite: no compensation, the smaller of internal and total per term.
      {0.0, 0.3, -0.25 * std::sin(5 * t / 2), -0.25 * std::cos(5 * t / 2), -0.05, 0.5,
       -0.05, -0.25 * std::cos(5 * t / 2)},
      // Internal coma larger than the corneal one.
      {0.1, 0.0, -0.3, 0.0, 0.2, -0.01, 0.2, 0.0},
      // Internal coma too small to compensate anything; ties keep the internal value.
      {0.0, 0.3, 0.0, 0.02, 0.0, -0.02, 0.0, 0.02},
  };
  for (const auto& c : cases) {
    double a7 = 1e9, a8 = 1e9;
    ComputeResidualComa(c.c7, c.c8, c.i7, c.i8, c.t7, c.t8, a7, a8);
    EXPECT_NEAR(a7, c.out7, 1e-12) << c.c7 << " " << c.i7 << " " << c.i8;
    EXPECT_NEAR(a8, c.out8, 1e-12) << c.c7 << " " << c.i7 << " " << c.i8;
  }
}

TEST_F(Indices, OrlithIndex)
{
  CWFExam wavefront;
  CCTExam topography;
  wavefront.m_scanDiameter = 2499.0;
  wavefront.m_wavefront = MakeSurface(3000.0, {{7, 0.2}, {12, 0.1}});
  topography.m_cornealWavefront = MakeSurface(4500.0, {{7, 0.3}, {12, 0.2}});
  EXPECT_EQ(FormatOrlithIndex(wavefront, topography), CString(L"Scan size smaller than 2.5mm"));

  // The same wavefront for the eye and the cornea: nothing is left of the internal optics.
  wavefront.m_scanDiameter = 2500.0;
  topography.m_cornealWavefront = wavefront.m_wavefront;
  const double perfect = ComputeOrlithIndexOfSurface(MakeSurface(2500.0, {}), 2500.0);
  EXPECT_EQ(FormatOrlithIndex(wavefront, topography), Format(perfect));
  EXPECT_EQ(perfect, 10.0);  // capped

  // Sixth-order spherical aberration counts only beyond 0.2 µm (at the 2.5 mm radius). The
  // coma keeps the index below its cap of 10, so that a difference would show; terms 0..5 of
  // the eye do not enter.
  topography.m_cornealWavefront = MakeSurface(2500.0, {});
  const double comaIndex = ComputeOrlithIndexOfSurface(MakeSurface(2500.0, {{7, 0.3}}), 2500.0);
  EXPECT_LT(comaIndex, 9.0);
  EXPECT_GT(comaIndex, 1.0);
  const CString coma = Format(comaIndex);
  for (double a24 : {0.0, 0.15, -0.5}) {
    wavefront.m_wavefront = MakeSurface(2500.0, {{7, 0.3}, {24, a24}, {3, 1.0}, {4, 2.0}});
    EXPECT_EQ(FormatOrlithIndex(wavefront, topography), coma) << a24;
  }
  wavefront.m_wavefront = MakeSurface(2500.0, {{7, 0.3}, {24, 0.5}});
  EXPECT_EQ(FormatOrlithIndex(wavefront, topography),
            Format(ComputeOrlithIndexOfSurface(MakeSurface(2500.0, {{7, 0.3}, {24, 0.3}}),
                                               2500.0)));
}

// The walk over the MTF worked by hand on two surfaces whose MTF is known without computing it.
// Chart: x = 42.7 + 11.386666666666667 f, y = 322.5 - 255 m; the target line y = 220.5 is m = 0.4.
// Index = (2 sqrt(f_best) + ((A - A4) / B - 0.05) 10 / 0.35) / (2 P), P = (5 - (D + 0.6)) 0.03 + 1.
//
// A surface of radius 0 lets no light through: PSF and MTF are 0 everywhere, so every sample has
// m = 0 and y = 322.5, |y - 220.5| = 102. The first sample (f = 0) sets best = 102 and the later
// ones are not strictly closer, so x_best = 42.7, f_best = 0. A = A4 = 0 (every term has m = 0),
// B = 255 (x_299 - 42.7) > 0, so (A - A4) / B = 0 and the index is -(0.05 x 10 / 0.35) / (2 P).
//
// A surface of radius 1 µm holds one pupil sample, the centre: the PSF is flat (it reaches the
// border on every grid, so the grid grows to 1024) and the MTF is 1 in the zero-frequency cell and
// 0 in every other. The cells are 60 / (0.245877 arcmin x 1024) = 0.238304 cycles per degree apart
// (PSF pixel 1.187285 µm at 4.828745 µm per arcmin), and bilinear sampling gives
// m(f, t) = (1 - a|cos t|)(1 - a|sin t|) with a = f / 0.238304, clipped at 0; averaged over the
// meridians, m = 1 - (4/pi) a + a^2/pi while a <= 1:
//   f = 0: m = 1, |y - 220.5| = 153;
//   f = 0.1: a = 0.4196, m = 0.522, |y - 220.5| = 31.1;
//   f = 0.2: a = 0.8393, m = 0.156, |y - 220.5| = 62.3;
//   f = 0.3: a = 1.259, m < 0.01; from f = 0.34 (a > sqrt 2) m = 0.
// So f_best = 0.1. A gains only from the samples f = 0.1, 0.2, 0.3, all before sample 40, so
// A - A4 = 0 and the index is (2 sqrt 0.1 - 0.05 x 10 / 0.35) / (2 P); taking A for A - A4 would
// add about 0.035.
// P is 0.982 at a pupil radius of 2500 µm (D = 5 mm) and 1.042 at 1500 µm (D = 3 mm).
TEST_F(Indices, OrlithIndexWorkedByHand)
{
  const struct {
    double surfaceRadius, pupilRadius, index;
  } cases[] = {
      {0.0, 2500.0, -1.4285714285714286 / 1.964},
      {0.0, 1500.0, -1.4285714285714286 / 2.084},
      {1.0, 2500.0, (0.6324555320336759 - 1.4285714285714286) / 1.964},
      {1.0, 1500.0, (0.6324555320336759 - 1.4285714285714286) / 2.084},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ComputeOrlithIndexOfSurface(MakeSurface(c.surfaceRadius, {}), c.pupilRadius), c.index, 1e-9)
        << c.surfaceRadius << " " << c.pupilRadius;
}

// A surface whose MTF reaches past 4 cycles per degree, worked by hand: radius 100 µm over the
// 128 grid (pupil step 62.5 µm) holds the 3 x 3 samples |x|, |y| <= 62.5 µm (the corners at
// 88.4 µm, the next ring at 125 µm is out). Tilts a1 = a2 = 0.074 µm (W = 2 a x / R) make the
// phase step 0.0925 µm x 2 pi / 0.555 = 60 degrees a sample. Per axis the pupil's transform is
// then 1 + 2 cos(k + 60 deg), which is 1 - 1 = 0 at k = pi and 0.086 one cell short: the PSF's
// border stays below 0.01 of its peak (at most (0.086 / 3)^2), so the grid stays at 128 and the
// cells are 244.0228 / 128 = 1.906414 cycles per degree apart. Tilt changes the PSF's place,
// not the MTF: the MTF is the pupil's autocorrelation, per axis 1, 2/3, 1/3, 0 at 0, 1, 2, 3
// cells (the weights exp(-0.12 rho^2) differ from 1 by 5e-4 at most), and bilinear sampling
// of that separable tent gives m(fx, fy) = (1 - |fx|/s)(1 - |fy|/s), each factor clipped at 0,
// s = 3 cells = 5.719285. Averaged over the meridians, with a = f / s:
//   a <= 1:           m = 1 - (4/pi) a + a^2/pi;
//   1 < a < sqrt 2:   m = (2/pi) (pi/2 - 2 acos(1/a) - 1 + 2 sqrt(a^2 - 1) - a^2/2);
//   a >= sqrt 2 (f >= 8.09): m = 0.
//   f = 3.0: m = 0.41971; f = 3.1: m = 0.40339; f = 3.2: m = 0.38726; so f_best = 3.1.
// The samples from 4.1 to 8.0 sum to 2.666137 (those from 1.1 to 4.0 to 15.086), so
// (A - A4) / B = 2.666137 / 299 = 0.0089168 and
//   index = (2 sqrt 3.1 + (0.0089168 - 0.05) 10 / 0.35) / (2 P) = (3.521363 - 1.173804) / (2 P):
// 1.042433 at a pupil radius of 100 µm (P = 1.126), 1.195295 at 2500 µm (P = 0.982). A split
// one sample early or late moves the index by about 0.012; at f = 1.0 by 0.7.
TEST_F(Indices, OrlithIndexWorkedByHandPastFourCycles)
{
  const CZernikeSurface s = MakeSurface(100.0, {{1, 0.074}, {2, 0.074}});
  CMtf mtf;
  ComputeMtf(s, mtf);
  ASSERT_EQ(mtf.m_image.rows, 128) << "the PSF's border reached 0.01";
  EXPECT_NEAR(ComputeOrlithIndexOfSurface(s, 100.0), 1.042433, 2e-4);
  EXPECT_NEAR(ComputeOrlithIndexOfSurface(s, 2500.0), 1.195295, 2e-4);
}

TEST_F(Indices, OrlithIndexOfSurface)
{
  // Aberrations lower the index.
  const double perfect = ComputeOrlithIndexOfSurface(MakeSurface(2500.0, {}), 2500.0);
  const double aberrated =
      ComputeOrlithIndexOfSurface(MakeSurface(2500.0, {{7, 0.3}, {12, 0.2}}), 2500.0);
  EXPECT_LT(aberrated, perfect);
  // The pupil factor is 0.982 at a 5 mm pupil: the same MTF over a pupil given as 1 mm
  // scales the index by 0.982 / (1 + 0.03 x 3.4).
  const CZernikeSurface s = MakeSurface(2500.0, {{7, 0.3}});
  EXPECT_NEAR(ComputeOrlithIndexOfSurface(s, 500.0) / ComputeOrlithIndexOfSurface(s, 2500.0),
              0.982 / 1.102, 1e-12);
}

}  // namespace
