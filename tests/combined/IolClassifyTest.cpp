// The lens-selection decision on bare surfaces: which limit a value falls on, which surface and
// zone each finding is measured on, and the lens lines the findings and answers lead to.
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "screens/combined/IolClassify.h"
#include "settings/DefaultTasks.h"
#include "settings/IolSelectionThresholds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A coefficient of value µm at the surface's radius.
void SetTerm(CZernikeSurface& s, int term, double microns)
{
  // With the raw coefficient at 1, GetCoefficient tells how many microns one unit gives, and
  // dividing by that yields the raw value. The surface's m_r must be set before the call, because
  // the scale belongs to the radius of that moment.
  s.m_c[term] = 1.0;
  s.m_c[term] = microns / s.GetCoefficient(term);
}

class IolClassifyTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The settings are copied before the defaults are written over them, so TearDown can hand the
    // next test what this one found.
    saved = g_NewSettings;
    SetDefaultIolSelectionMaps();
    wf.m_wavefront.m_r = 4000.0;
    ct.m_cornealWavefront.m_r = 4000.0;
  }
  void TearDown() override { g_NewSettings = saved; }
  IolClassification Classified()
  {
    IolClassification c;
    ClassifyIolPair(wf, ct, IolSelectionThresholds(), c);
    return c;
  }

  CNewSettings saved{};
  CWFExam wf;
  CCTExam ct;
};

TEST_F(IolClassifyTest, EachLimitBelongsToTheClassItsComparisonNames)
{
  const struct {
    double alphaUm;
    int alphaClass;
  } alphas[] = {{650.0, 0}, {649.99, 1}, {500.0, 1}, {499.99, 2}, {-1.0, 2}};
  // A limit belongs to the class of the larger distance: 650 µm is 0.65 mm and still class 0, 500
  // µm is still class 1. A negative distance falls through to class 2.
  for (const auto& a : alphas) {
    wf.m_header.angleAlpha.distance = a.alphaUm;
    const IolClassification c = Classified();
    EXPECT_DOUBLE_EQ(c.alphaDistance, a.alphaUm * 0.001);
    EXPECT_EQ(c.alphaClass, a.alphaClass) << a.alphaUm;
  }
  // The object is const yet its limits are assigned below, and Classified() builds another one
  // that sees the change: it is a view of shared settings and holds no values of its own.
  const IolSelectionThresholds t;
  const struct {
    double sa;
    int saClass;
  } sas[] = {{-0.5, 0}, {0.14, 0}, {0.1401, 1}, {0.20, 1}, {0.25, 2}, {0.30, 3}, {0.3001, 4}};
  // Here a limit belongs to the lower class, the reverse of the alpha distance: 0.14 is class 0
  // and 0.1401 class 1, 0.30 is class 3 and 0.3001 class 4.
  for (const auto& s : sas) EXPECT_EQ(IolSAClass(s.sa, t), s.saClass) << s.sa;

  const struct {
    double cylinder;
    int present;
    double shown;
  } cylinders[] = {{1.0, 1, 1.0}, {0.99, 0, 0.99}, {0.0, 0, 0.0}, {-0.5, 0, 0.0}};
  for (const auto& k : cylinders) {
    ct.m_refractiveCylinder = k.cylinder;
    const IolClassification c = Classified();
    EXPECT_EQ(c.astigPresent, k.present) << k.cylinder;
    EXPECT_DOUBLE_EQ(c.cornealAstig, k.shown) << k.cylinder;
  }
  // A limit of 0 makes a flat cornea count as astigmatic.
  t.Astigmatism() = 0.0;
  // The limit is compared with the measured cylinder, not with the shown one. -0.5 is shown as
  // 0.0, which would reach a limit of 0, yet it must not count as astigmatism.
  ct.m_refractiveCylinder = -0.5;
  EXPECT_EQ(Classified().astigPresent, 0);
  ct.m_refractiveCylinder = 0.0;
  EXPECT_EQ(Classified().astigPresent, 1);
}

TEST_F(IolClassifyTest, HigherOrderFindingsLeaveOutLowOrdersAndTheInternalOneIsTheDifference)
{
  // A large astigmatism term is no higher-order aberration.
  SetTerm(ct.m_cornealWavefront, 5, 3.0);
  // The squares add up to 0.0144 + 0.0256 = 0.04, whose root is 0.2; the 3.0 of term 5 would swamp
  // this if it were counted.
  SetTerm(ct.m_cornealWavefront, 7, 0.12);
  SetTerm(ct.m_cornealWavefront, 8, 0.16);  // RMS 0.2: at the limit
  wf.m_wavefront = ct.m_cornealWavefront;
  IolClassification c = Classified();
  EXPECT_NEAR(c.cornealHoaRms, 0.2, 1e-9);
  EXPECT_EQ(c.cornealHoaPresent, 1);
  EXPECT_EQ(c.cornealHoaMeasured, 1);
  EXPECT_EQ(c.cornealHoaAnswer, 1);
  EXPECT_EQ(c.internalHoaPresent, 0);  // the eye's aberration is all corneal

  // Only the eye's surface gets this term, so the difference from the cornea is 0.25 µm: enough
  // for the default limit, too little for the 0.26 set next.
  SetTerm(wf.m_wavefront, 9, 0.25);
  EXPECT_EQ(Classified().internalHoaPresent, 1);
  IolSelectionThresholds().InternalHoa() = 0.26;
  EXPECT_EQ(Classified().internalHoaPresent, 0);

  // The RMS drops to the root of 0.0144 + 0.0225, about 0.192, and the preset answer follows the
  // finding.
  SetTerm(ct.m_cornealWavefront, 8, 0.15);
  c = Classified();
  EXPECT_EQ(c.cornealHoaPresent, 0);
  EXPECT_EQ(c.cornealHoaAnswer, 0);
}

TEST_F(IolClassifyTest, CornealSphericalAberrationIsTakenOverTheSixMillimetreZone)
{
  ct.m_cornealWavefront.m_r = 5000.0;
  SetTerm(ct.m_cornealWavefront, 12, 0.5);
  // The rescaling is done on a copy, so the exam keeps its 5 mm surface and ClassifyIolPair has to
  // reach the 3 mm radius itself.
  CZernikeSurface at3 = ct.m_cornealWavefront;
  at3.RescaleToRadius(3000.0);
  IolClassification c = Classified();
  EXPECT_DOUBLE_EQ(c.cornealSA, at3.GetCoefficient(12));
  EXPECT_LT(c.cornealSA, 0.5);  // the zone is smaller than the surface
  // A surface smaller than the zone gives its spherical aberration at its own radius.
  ct.m_cornealWavefront.m_r = 2500.0;
  // The term is set again because the radius has changed. 0.22 lies between the limits 0.20 and
  // 0.25, hence class 2.
  SetTerm(ct.m_cornealWavefront, 12, 0.22);
  c = Classified();
  EXPECT_NEAR(c.cornealSA, 0.22, 1e-12);
  EXPECT_EQ(c.saClass, 2);
}

TEST_F(IolClassifyTest, RefractionIsNormalUnlessOneOfTheFirstSixComplaintsIsMarked)
{
  int CWFExam::*const grades[7] = {&CWFExam::m_myopicShiftGrade,         &CWFExam::m_hyperopicShiftGrade,
                                   &CWFExam::m_astigmatismChangeGrade,   &CWFExam::m_comaGrade,
                                   &CWFExam::m_sphericalAberrationGrade, &CWFExam::m_secondaryAstigmatismGrade,
                                   &CWFExam::m_trefoilGrade};
  for (auto g : grades) wf.*g = 1;
  EXPECT_EQ(IolRefractionNormal(wf), 1);
  for (int k = 0; k < 7; ++k)
    for (int grade : {2, 3}) {
      // A fresh exam for each grade leaves one complaint marked at a time, so a failure names the
      // grade by its place in the array.
      CWFExam e;
      e.*grades[k] = grade;
      // Starburst, the seventh, is not read.
      EXPECT_EQ(IolRefractionNormal(e), k == 6 ? 1 : 0) << k << " " << grade;
    }
}

TEST(IolLensListTest, TheFirstRuleThatAppliesWritesTheLines)
{
  struct Case {
    const char* name;
    int refractionYes, internalYes, alphaClass, measured, answer, astig, saClass;
    std::wstring lines[4];
  };
  // Each row leaves later conditions switched on to show that the earlier rule wins. Corneal HOAs
  // count when either measured or answer is 1, and they go before astigmatism. Where a last lens
  // line depends on saClass, the rows show 0 giving spherical, 1 the balance curve, 2 a choice of
  // two, and 3 or 4 aspheric.
  const Case cases[] = {
      {"refraction normal", 1, 1, 2, 1, 1, 1, 4, {L"   None", L"", L"", L""}},
      {"no internal HOAs", 0, 0, 2, 1, 1, 1, 4, {L"   None", L"", L"", L""}},
      {"alpha large", 0, 1, 0, 1, 1, 1, 4, {L"   Spherical IOL", L"", L"", L""}},
      {"alpha between", 0, 1, 1, 1, 1, 1, 4, {L"1. Advanced Balance Curve IOL", L"2. Spherical IOL", L"", L""}},
      {"corneal HOAs measured, answered No", 0, 1, 2, 1, 0, 1, 1,
       {L"1. MonoFocal Non-Toric IOL", L"2. Advanced Balance Curve IOL", L"", L""}},
      {"corneal HOAs answered Yes", 0, 1, 2, 0, 1, 0, 0, {L"1. MonoFocal Non-Toric IOL", L"2. Spherical IOL", L"", L""}},
      {"astigmatism", 0, 1, 2, 0, 0, 1, 2,
       {L"1. Toric Premium IOL", L"2. Toric IOL", L"4. Advanced Balance Curve IOL or Aspheric IOL", L""}},
      {"astigmatism, SA above the last limit", 0, 1, 2, 0, 0, 1, 4,
       {L"1. Toric Premium IOL", L"2. Toric IOL", L"4. Aspheric IOL", L""}},
      {"neither", 0, 1, 2, 0, 0, 0, 3, {L"1. Premium IOL", L"2. MonoFocal Non-Toric IOL", L"3. Aspheric IOL", L""}},
  };
  for (const Case& k : cases) {
    IolClassification c;
    // Lines of an earlier, longer list do not linger.
    for (CString& l : c.lensLines) l = L"stale";
    // The fourth line starts empty and every row expects it empty, so the stale text tests the
    // first three lines only.
    c.lensLines[3] = CString();
    c.alphaClass = k.alphaClass;
    c.cornealHoaMeasured = k.measured;
    c.cornealHoaAnswer = k.answer;
    c.astigPresent = k.astig;
    c.saClass = k.saClass;
    UpdateIolLensLines(c, k.refractionYes, k.internalYes);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.lensLines[i].str(), k.lines[i]) << k.name << " line " << i + 1;
  }
}

}  // namespace
