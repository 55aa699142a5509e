// The toric check panels on the processed pair: the toric table and the predicted refraction of
// a pre-operative record read as an enhancement, as the picture's text log has them.
#include "planner/PreopToricData.h"
#include "screens/summary/PanelText.h"
#include "settings/RunState.h"
#include "tests/combined/CombinedFixture.h"
#include "tests/exam/WFSynthetic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane::test {
namespace {

class ToricPanelsTest : public CombinedTest {
protected:
  void SetUp() override
  {
    CombinedTest::SetUp();
    Build();
    screen->panel = [this] {
      screen->DrawToricData(wf.get(), ct.get(), 20, 100, 520, 500);
      screen->DrawPredictedRefraction(wf.get(), ct.get(), 540, 100, 1480, 500);
    };
    g_Settings.vertexDistance = 0;
    CPreopToricData fresh;
    ct->m_preopToric = fresh;
  }
  void TearDown() override
  {
    g_Printing = 0;
    CombinedTest::TearDown();
  }

  // The wavefront exam refracts sphere and cylinder x 90 in minus cylinder at 4 mm: the
  // equivalent from defocus alone, the cylinder from the 0/90 astigmatism alone.
  void GiveRefraction(double sphere, double cylinder)
  {
    const int notation = g_Settings.plusCylinder;
    g_Settings.plusCylinder = 0;
    double s = 0, c = 0;
    int a = 0;
    wf->m_wavefront = wftest::MakeSurface(3000.0, {{4, 1.0}});
    WFRefraction(*wf, 2000.0, false, s, c, a);
    const double perDefocus = s + c / 2;
    wf->m_wavefront = wftest::MakeSurface(3000.0, {{5, 1.0}});
    WFRefraction(*wf, 2000.0, false, s, c, a);
    const double perAstigmatism = (a == 90 ? 1.0 : -1.0) * std::fabs(c);
    wf->m_wavefront =
        wftest::MakeSurface(3000.0, {{4, (sphere + cylinder / 2) / perDefocus}, {5, std::fabs(cylinder) / perAstigmatism}});
    g_Settings.plusCylinder = notation;
  }

  std::vector<DCTextEntry> Panels()
  {
    return LogTexts(screen->m_MemDC, [&] { screen->RepaintMemDC(); });
  }

  // The right-aligned value written in the row of a label, "" when none is.
  static std::string ValueOf(const std::vector<DCTextEntry>& log, const std::string& label)
  {
    const DCTextEntry* row = FirstText(log, label);
    if (!row) return "<no row>";
    for (const DCTextEntry& e : log)
      if (&e != row && (e.format & DT_RIGHT) && CRect(e.rect) == CRect(row->rect)) return Utf8(e.text);
    return "";
  }
};

TEST_F(ToricPanelsTest, TableRowsComeFromAnEnhancementCopyAndTheExamKeepsItsRecord)
{
  CPreopToricData& r = ct->m_preopToric;
  r.mode = 0;
  r.cornealCyl = 1.0, r.cornealAxis = 90;
  struct Case {
    const char* name;
    double entire;
    int entireAxis;
    const char* corneal;
    const char* lens;
    const char* now;
    const char* after;
    bool rotation;
    bool predicted;
  } cases[] = {
      // Entire eye 0.25 x 90 over a cornea of 1.00 x 90: the lens holds 0.75 x 0 (its axis 90),
      // and turned onto the cornea's axis it leaves 0.25 x 90.
      {"measured", 0.25, 90, "1.00 D x 90\u00b0 ", "0.75 D x 90\u00b0 ", "0.25 D x 90\u00b0 ", "0.25 D x 90\u00b0 ",
       true, true},
      {"no entire eye", kToricUnsetDouble, kToricUnsetInt, "1.00 D x 90\u00b0 ", "", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.entireCyl = c.entire, r.entireAxis = c.entireAxis;
    const CPreopToricData before = r;
    const auto log = Panels();
    EXPECT_EQ(ValueOf(log, "Current Corneal Power && Axis"), c.corneal);
    EXPECT_EQ(ValueOf(log, "TORIC lens Power && Axis*"), c.lens);
    EXPECT_EQ(ValueOf(log, "Current Entire Eye Astigmatism"), c.now);
    EXPECT_EQ(ValueOf(log, "POST ROTATION Entire Eye Astigmatism*"), c.after);
    EXPECT_EQ(FirstText(log, "*estimated") != nullptr, true);
    EXPECT_EQ(!TextsStarting(log, "0\u00b0 rotation").empty(), c.rotation);
    EXPECT_EQ(FirstText(log, "Predicted POST ROTATION") != nullptr, c.predicted);
    EXPECT_EQ(r.mode, 0) << "the exam's record is not the one computed";
    EXPECT_EQ(r.internalCyl, before.internalCyl);
    EXPECT_EQ(r.postEntireCyl, before.postEntireCyl);
  }
  // The labels go through prefix processing: "&&" shows as one "&".
  const auto log = Panels();
  const DCTextEntry* label = FirstText(log, "Current Corneal Power");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->format & DT_NOPREFIX, 0u);
  EXPECT_EQ(Utf8(label->text), "Current Corneal Power && Axis");
}

TEST_F(ToricPanelsTest, RotationIsTheShortWayFromTheLensAxisToTheTarget)
{
  CPreopToricData& r = ct->m_preopToric;
  const struct {
    int cornealAxis;  // the target axis of an enhancement
    int internalAxis;  // the lens sits 90 degrees from it
    const char* text;
  } cases[] = {
      {5, 80, "15\u00b0 rotation "},  // lens at 170
      {100, 170, "20\u00b0 rotation "},  // lens at 80
      {90, 90, "90\u00b0 rotation "},  // lens at 0
      {90, 0, "0\u00b0 rotation "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // An entire eye of cornea plus a lens cylinder at that axis gives the lens back.
    r.cornealCyl = 1.0, r.cornealAxis = c.cornealAxis;
    AddCylinders(&r.entireCyl, &r.entireAxis, 1.0, 0.5, c.cornealAxis, c.internalAxis);
    CPreopToricData check = r;
    check.mode = 1;
    check.Recalculate();
    ASSERT_EQ(check.internalAxis, c.internalAxis);
    CString rotation, change;
    CSumWnd::ToricRotationTexts(*ct, rotation, change);
    EXPECT_EQ(Utf8(rotation), c.text);
    EXPECT_EQ(Utf8(change), Utf8(FormatString(L"%.2f", r.entireCyl - check.postEntireCyl)) + " D change in cylinder power.");
  }
  // Without the corneal astigmatism nothing is derived: both texts stay empty.
  r.cornealCyl = kToricUnsetDouble;
  CString rotation = L"x", change = L"x";
  CSumWnd::ToricRotationTexts(*ct, rotation, change);
  EXPECT_TRUE(rotation.IsEmpty());
  EXPECT_TRUE(change.IsEmpty());
}

TEST_F(ToricPanelsTest, PredictedRefractionKeepsTheSphericalEquivalentInBothNotations)
{
  CPreopToricData& r = ct->m_preopToric;
  // The post-rotation astigmatism equals the entire eye's here: 0.25 at the record's axis.
  r.cornealCyl = 1.0;
  const struct {
    int plusCylinder;
    int axis;
    const char* refraction;
    const char* predicted;
  } cases[] = {
      {0, 90, "Halden Refraction         -1.00 D -0.75 D x 90\u00b0 ",
       "Predicted POST ROTATION Refraction*     -1.25 D  -0.25 D x 180\u00b0"},
      {0, 120, nullptr, "Predicted POST ROTATION Refraction*     -1.25 D  -0.25 D x 30\u00b0"},
      // The same eye written in plus cylinder: -1.75 +0.75; the lens line is unchanged.
      {1, 90, nullptr, "Predicted POST ROTATION Refraction*     -1.50 D +0.25 D x 90\u00b0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.predicted);
    g_Settings.plusCylinder = c.plusCylinder;
    GiveRefraction(-1.0, -0.75);
    r.cornealAxis = c.axis;
    r.entireCyl = 0.25, r.entireAxis = c.axis;
    const auto log = Panels();
    if (c.refraction) {
      const DCTextEntry* line = FirstText(log, "Halden Refraction");
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(Utf8(line->text), c.refraction);
    }
    const DCTextEntry* predicted = FirstText(log, "Predicted POST ROTATION");
    ASSERT_NE(predicted, nullptr);
    EXPECT_EQ(Utf8(predicted->text), c.predicted);
    EXPECT_EQ(predicted->format & DT_CENTER, (UINT)DT_CENTER);
  }
}

TEST_F(ToricPanelsTest, PrintingLightensTheHeaderFrameAndTurnsYellowOrange)
{
  ct->m_preopToric.cornealCyl = 1.0, ct->m_preopToric.cornealAxis = 90;
  ct->m_preopToric.entireCyl = 0.5, ct->m_preopToric.entireAxis = 90;
  wf->m_comaGrade = 2;
  const struct {
    int printing;
    COLORREF frame, text, grade;
  } cases[] = {
      {0, RGB(64, 64, 64), RGB(255, 255, 255), RGB(255, 255, 0)},
      {1, RGB(192, 192, 192), RGB(0, 0, 0), RGB(255, 143, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printing);
    g_Printing = c.printing;
    const auto log = Panels();
    // The header frame's left edge at half the header height (h / 6 of 400).
    EXPECT_EQ(screen->m_MemDC.GetPixel(20, 100 + 33), c.frame);
    EXPECT_EQ(screen->m_MemDC.GetPixel(540, 100 + 33), c.frame);
    const DCTextEntry* title = FirstText(log, "Toric Data");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->color, c.text);
    const DCTextEntry* line = FirstText(log, "Halden Refraction");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->color, c.grade);
  }
  wf->m_comaGrade = 3;
  const auto log = Panels();
  EXPECT_EQ(FirstText(log, "Halden Refraction")->color, RGB(255, 0, 0));
}

}  // namespace
}  // namespace korvane::test
