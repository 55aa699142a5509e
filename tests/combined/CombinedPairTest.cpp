// The pair mechanics on small surfaces and records, against values worked out by hand.
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "screens/combined/CombinedPair.h"
#include "tests/exam/WFSynthetic.h"

#include <gtest/gtest.h>

namespace {

double Microns(const CZernikeSurface& s, int k) { return s.m_c[k] * s.m_r / g_ZernikeNorm[k]; }

TEST(CombinedPair, AnalysisRadiusIsTheSmallestOfFiveMillimetresTheSurfacesAndTheZone)
{
  struct Case {
    double cornea, total;
    int zone;
    double expected;
  } cases[] = {
      {2800, 3000, 5000, 2800}, {3500, 3000, 5000, 3000}, {4000, 4500, 2500, 2500}, {6000, 6500, 7000, 5000},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(AnalysisRadius(c.cornea, c.total, c.zone), c.expected) << c.cornea << " " << c.total << " " << c.zone;
}

TEST(CombinedPair, ResidualTakesTheSmallerTermAndLeavesSecondarySphericalBeyondTwoTenths)
{
  struct Case {
    int term;
    double internal, total, expected;
  } cases[] = {
      {24, 0.15, 0.3, 0.0},    // the smaller, then within 0.2 µm
      {24, 0.25, 0.3, 0.05},   // 0.2 µm taken off
      {24, -0.3, 0.3, 0.0},    // negative: nothing left
      {24, 0.5, -0.3, 0.0},    // the total's −0.3 is the smaller
      {12, 0.1, -0.05, -0.05}, // the total's term is the smaller
      {12, -0.02, 0.4, -0.02},
      {6, 0.3, 0.3, 0.3},      // equal magnitudes keep the internal one
      {27, 0.2, 0.1, 0.1},
  };
  for (const Case& c : cases) {
    const CZernikeSurface internal = wftest::MakeSurface(2800, {{c.term, c.internal}, {30, 0.7}, {4, 1.5}});
    const CZernikeSurface total = wftest::MakeSurface(2800, {{c.term, c.total}, {30, -0.1}, {4, 0.2}});
    CZernikeSurface residual;
    MakeResidualSurface(internal, total, residual);
    EXPECT_NEAR(Microns(residual, c.term), c.expected, 1e-12) << "term " << c.term << " " << c.internal << " " << c.total;
    // Outside 6-27 the internal surface stands.
    EXPECT_NEAR(Microns(residual, 30), 0.7, 1e-12);
    EXPECT_NEAR(Microns(residual, 4), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(residual.m_r, 2800);
  }
}

TEST(CombinedPair, InternalFlatLineMeasuresFromTheCornealSteepAxis)
{
  struct Case {
    int internal, cornea;
    const wchar_t* text;
  } cases[] = {
      {100, 5, L"Internal flat is +5\u00B0 from corneal steep"},
      {95, 5, L"Internal flat is 0\u00B0 from corneal steep"},
      {0, 170, L"Internal flat is -80\u00B0 from corneal steep"},
      {179, 0, L"Internal flat is +89\u00B0 from corneal steep"},
  };
  for (const Case& c : cases) EXPECT_EQ(InternalFlatText(c.internal, c.cornea), CString(c.text)) << c.internal << " " << c.cornea;
}

TEST(CombinedPair, OpacityGradeAndIndexByMeanOpacity)
{
  struct Case {
    double mean;
    const wchar_t* grade;
  } cases[] = {
      {0.95, L"0"}, {0.8, L"0"}, {0.79, L"1"}, {0.7, L"1"}, {0.65, L"2"}, {0.6, L"2"},
      {0.5, L"3"},  {0.3, L"4"}, {0.49, L"4"}, {0.29, L"5"}, {0.0, L"5"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpacityGradeText(c.mean), CString(c.grade)) << c.mean;
  EXPECT_EQ(OpacityIndexText(0.8), CString(L"Index = 0.40"));
  EXPECT_EQ(OpacityIndexText(0.3), CString(L"Index = 1.40"));
}

CMapSettings Record(int type)
{
  CMapSettings r{};
  r.type = type;
  r.normalSize = 1;
  r.zoneRadius = 3000;
  r.letterSize = 40;
  r.ResetColorScales();
  return r;
}

TEST(CombinedPair, RecordsOutsideTheInternalGroupOpenOnTheThreeWavefrontMaps)
{
  for (int type : {31, 10, 0, 35, 5}) {
    CMapSettings r[3] = {Record(type), Record(12), Record(44)};
    SyncGroups(r, 0);
    EXPECT_EQ(r[0].type, 40) << type;
    EXPECT_EQ(r[1].type, 35) << type;
    EXPECT_EQ(r[2].type, 10) << type;
  }
}

TEST(CombinedPair, TheActiveRecordCarriesItsFunctionAndOptionsToTheOtherGroups)
{
  CMapSettings r[3] = {Record(40), Record(37), Record(10)};
  CMapSettings& a = r[1];
  a.zoneRadius = 2500;
  SetMask(a.mask, 4);
  a.pistonFlag = 1;
  a.tiltFlag = 0;
  a.showEnergyCircle = 1;
  a.energyCircleAt = 1;
  a.letterSize = 33;  // not a menu size: forced to 40
  a.normalSize = 0;
  a.showVertex = 1;
  r[0].rmsMode = 1;
  SyncGroups(r, 1);
  EXPECT_EQ(r[0].type, 42);
  EXPECT_EQ(r[2].type, 12);
  for (int i : {0, 2}) {
    EXPECT_EQ(r[i].zoneRadius, 2500) << i;
    EXPECT_EQ(GetMaskType(r[i].mask), 4) << i;
    EXPECT_EQ(r[i].pistonFlag, 1) << i;
    EXPECT_EQ(r[i].tiltFlag, 0) << i;
    EXPECT_EQ(r[i].showEnergyCircle, 1) << i;
    EXPECT_EQ(r[i].energyCircleAt, 1) << i;
    EXPECT_EQ(r[i].letterSize, 40) << i;
    // Size, vertex and RMS details stay with each record.
    EXPECT_EQ(r[i].normalSize, 1) << i;
    EXPECT_EQ(r[i].showVertex, 0) << i;
  }
  EXPECT_EQ(r[1].letterSize, 40);
  EXPECT_EQ(r[0].rmsMode, 1);
  EXPECT_EQ(r[2].rmsMode, 0);

  // An opacity map keeps its type; an opacity map active changes nobody.
  CMapSettings s[3] = {Record(42), Record(37), Record(5)};
  s[1].zoneRadius = 2000;
  SyncGroups(s, 1);
  EXPECT_EQ(s[2].type, 5);
  EXPECT_EQ(s[2].zoneRadius, 3000);
  EXPECT_EQ(s[0].zoneRadius, 2000);
  CMapSettings t[3] = {Record(44), Record(5), Record(15)};
  t[1].zoneRadius = 1000;
  SyncGroups(t, 1);
  EXPECT_EQ(t[0].zoneRadius, 3000);
  EXPECT_EQ(t[0].type, 44);
  // An active index outside the three counts as record 0.
  CMapSettings u[3] = {Record(45), Record(35), Record(10)};
  SyncGroups(u, 3);
  EXPECT_EQ(u[1].type, 50);
  EXPECT_EQ(u[2].type, 14);
}

TEST(CombinedPair, InternalSurfaceIsTotalLessCorneaAtTheCommonRadius)
{
  CWFExam wf;
  CCTExam ct;
  wf.m_wavefront = wftest::MakeSurface(3000, {{4, 2.0}, {7, 0.3}, {12, 0.2}});
  ct.m_cornealWavefront = wftest::MakeSurface(2800, {{4, 1.2}, {5, 0.4}, {12, 0.25}});
  CMapSettings r0 = Record(40);
  r0.zoneRadius = 5000;
  SetMask(r0.mask, 0);
  r0.pistonFlag = r0.tiltFlag = 0;
  CombinedSurfaces s;
  DeriveSurfaces(wf, ct, r0, s);
  EXPECT_DOUBLE_EQ(s.radius, 2800);
  EXPECT_DOUBLE_EQ(s.internal.m_r, 2800);
  // The corneal surface already is at 2,800 µm: its terms stand.
  EXPECT_NEAR(Microns(s.cornea, 5), 0.4, 1e-9);
  // Coma shrinks with the cube of the radius ratio on its own order (order 3 only here).
  const double k = 2800.0 / 3000.0;
  EXPECT_NEAR(Microns(s.total, 7), 0.3 * k * k * k, 1e-9);
  for (int j = 3; j < ZERNIKE_TERMS; ++j)
    EXPECT_NEAR(s.internal.m_c[j], s.total.m_c[j] - s.cornea.m_c[j], 1e-12) << j;
  // Spherical aberration: 0.2 × k⁴ of the total less the corneal 0.25, held to the smaller.
  const double internal12 = Microns(s.internal, 12), total12 = Microns(s.total, 12);
  EXPECT_NEAR(Microns(s.residual, 12), std::fabs(internal12) <= std::fabs(total12) ? internal12 : total12, 1e-12);
  // Plus-cylinder axes: the cornea's term 5 is positive with no term 3 (doubled angle 0, axis 0); the
  // internal optics carry it negated (doubled angle 180°, axis 90); the total eye has no astigmatism.
  EXPECT_EQ(s.axis[kGroupCornea], 0);
  EXPECT_EQ(s.axis[kGroupInternal], 90);
  EXPECT_EQ(s.axis[kGroupTotal], 0);

  // A mask without astigmatism takes term 5 out of both.
  SetMask(r0.mask, 4);
  DeriveSurfaces(wf, ct, r0, s);
  EXPECT_EQ(s.cornea.m_c[5], 0.0);
  EXPECT_EQ(s.total.m_c[4], 0.0);
}

}  // namespace
