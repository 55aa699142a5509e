// The simulated near vision screen on the known exam: the near point from the slider shifting
// the near exam's defocus, the rebuilds a drag causes, the slider drawn into the saved and
// printed picture, and "Compare" with one exam, a cancelled picker and a chosen exam that does
// not load.
#include "database/SelectExamDlg.h"
#include "exam/Refraction.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MTFWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFNearVisionSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "tests/common/DataRootFixture.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace korvane::test {
namespace {

namespace ui = korvane::ui::test;

// Opens the near vision screen on two copies of one exam and moves its slider to see that the near
// copy changes while the far one does not. The two counters rise when the screen creates a letter
// or an MTF display, which tells a new window from a picture computed again in an existing one.
// Shift, the near exam's equivalent less the far exam's, has to match the near point after each
// move. Slider moves and commands reach the screen as messages, as they would from its controls.
int g_letters = 0;
int g_mtfs = 0;

// Counts the call and hands it to the real creator, so the windows hold genuine pictures that the
// tests can compare value by value.
CDispWnd* CountedLetter(const RECT& rect, CWnd* parent, const CZernikeSurface& s, const CMapSettings& r, double index,
                        CPsf* letter)
{
  ++g_letters;
  return CreateLetterDisplay(rect, parent, s, r, index, letter);
}
CDispWnd* CountedMtf(const RECT& rect, CWnd* parent, const CZernikeSurface& s, const CMapSettings& r)
{
  ++g_mtfs;
  return CreateMtfDisplay(rect, parent, s, r);
}

// The spherical equivalent before the vertex-distance conversion, D.
double Equivalent(const CZernikeSurface& s)
{
  // The refraction function fills these as well; they are needed for the call and then dropped.
  double se = 0.0, sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  ZernikeToRefraction(0, s, 0, se, sphere, cylinder, axis);
  return se;
}

class NearVisionTest : public WavefrontTest {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so this check stops the
    // rest of the setup from running on a half-built fixture.
    ASSERT_FALSE(HasFatalFailure());
    g_letters = g_mtfs = 0;
    g_LetterDisplayCreator = &CountedLetter;
    g_MtfDisplayCreator = &CountedMtf;
    g_NewSettings.vessantZoneOu = 0;
    // The far exam's spherical equivalent becomes -0.50 D.
    exam.m_wavefront.m_c[4] = 0.5 * exam.m_wavefront.m_r * 1e-6 / 4.0;
  }
  void TearDown() override
  {
    nv.reset();
    // One test sets this global to 1, so it is put back for those that follow.
    g_NewSettings.vessantZoneOu = 0;
    WavefrontTest::TearDown();
  }
  CWFNearVisionSumWnd& OpenNearVision(int examCount = 3)
  {
    nv.reset();
    // Far and near are separate heap copies, so shifting the near one leaves the far one and the
    // fixture's exam alone. The default count of 3 is enough for Compare to open its picker; the
    // final 2 matches the number in the picker's caption.
    nv = std::make_unique<CWFNearVisionSumWnd>(&host, CRect(0, 0, 1500, 900), nullptr, new CWFExam(exam),
                                               new CWFExam(exam), examCount, 2);
    return *nv;
  }
  CLtrWnd* Letter(int i) { return dynamic_cast<CLtrWnd*>(nv->m_pDispWnd[i]); }
  CDispWnd* Child(int i) { return dynamic_cast<CDispWnd*>(nv->m_pDispWnd[i]); }
  double Shift() { return Equivalent(nv->m_pNearExam->m_wavefront) - Equivalent(nv->m_pFarExam->m_wavefront); }
  void Slide(double dioptres, UINT message)
  {
    // The position runs from 1 at 0 D to 0 at 3 D, so 1.25 D is (3 - 1.25) / 3 = 7/12. It is set
    // before the message, which carries only the slider's address.
    nv->m_Slider.m_Pos = (3.0 - dioptres) / 3.0;
    nv->SendMessage(message, (WPARAM)&nv->m_Slider, 0);
  }
  // Where the knob's centre lies in the screen's picture.
  CPoint KnobInPicture()
  {
    const CRect r(nv->m_Rect[5]);
    const int W = r.Width(), H = r.Height();
    // The track leaves 15 % of the width free at either end. Rectangle 5 is 985 pixels wide, so
    // the track runs from 147 to 837 inside it, or from 653 to 1343 in the picture.
    const int left = (int)(0.15 * W), right = (int)(W - 0.15 * W);
    // 1 - m_Pos puts 0 D at the left end and 3 D at the right; adding 0.5 before floor rounds to
    // the nearest pixel.
    const int x = left + (int)std::floor((1.0 - nv->m_Slider.m_Pos) * (right - left) + 0.5);
    // The track lies a third of the height above the bottom edge: 570 + 321 - 107 = 784.
    return CPoint(r.left + x, r.top + H - H / 3);
  }

  std::unique_ptr<CWFNearVisionSumWnd> nv;
};

TEST_F(NearVisionTest, OpensAtOneAndAQuarterDioptresWithTheFarExamUnchanged)
{
  CWFNearVisionSumWnd& w = OpenNearVision();
  EXPECT_EQ(Utf8(w.GetTitle()), "Simulated Near Vision Display");
  EXPECT_EQ(Utf8(w.m_Slider.m_Title), "NEAR POINT   1.25D");
  EXPECT_DOUBLE_EQ(w.m_Slider.m_Pos, 7.0 / 12);
  // Twelve intervals over 3 D are 0.25 D each, so label 4 is 1 D or 100 cm, label 8 is 2 D, and
  // label 12 is 3 D or 33 cm. Label 6, at 1.50 D, stays empty.
  EXPECT_EQ(w.m_Slider.m_Intervals, 12);
  EXPECT_EQ(Utf8(w.m_Slider.m_TopLabels[0]), "\u221E");
  EXPECT_EQ(Utf8(w.m_Slider.m_TopLabels[4]), "100cm");
  EXPECT_EQ(Utf8(w.m_Slider.m_TopLabels[12]), "33cm");
  EXPECT_EQ(Utf8(w.m_Slider.m_TopLabels[6]), "");
  EXPECT_EQ(Utf8(w.m_Slider.m_BottomLabels[8]), "2.00D");
  EXPECT_EQ(w.m_Slider.m_TickKinds[2], 1);
  EXPECT_EQ(w.m_Slider.m_TickKinds[3], 0);

  // Far -0.50 D is +0.75 D at 80 cm; the far exam keeps its value.
  EXPECT_NEAR(Equivalent(w.m_pFarExam->m_wavefront), -0.50, 1e-9);
  EXPECT_NEAR(Equivalent(w.m_pNearExam->m_wavefront), 0.75, 1e-9);
  EXPECT_NEAR(Equivalent(w.m_Surfaces[1]), 0.75, 1e-9) << "the near letter's and MTF's surface";
  // One letter for far and one for near, but an MTF for near alone.
  EXPECT_EQ(g_letters, 2);
  EXPECT_EQ(g_mtfs, 1);

  const int zone = (int)exam.m_wavefront.m_r;
  const CMapSettings& r = w.m_PrivateMapSettings;
  EXPECT_EQ(w.GetActiveMapSettings(), &w.m_PrivateMapSettings);
  EXPECT_EQ(r.zoneRadius, zone);
  EXPECT_EQ(g_MaxZoneRadius, zone);
  EXPECT_EQ(r.mask[2], 0);
  EXPECT_EQ(r.mask[3], 1);
  EXPECT_EQ(r.pistonFlag, 1);
  EXPECT_EQ(r.letterSize, 70);
  EXPECT_EQ(r.showRadialAverage, 1);

  const char* sides[3] = {"FAR", "NEAR", "NEAR"};
  const char* titles[3] = {"TOTAL EYE - Letter", "TOTAL EYE - Letter", "TOTAL EYE - MTF"};
  for (int i = 0; i < 3; ++i) {
    CDispWnd* c = Child(i);
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(Utf8(c->m_TopRight[0]), sides[i]) << i;
    EXPECT_EQ(Utf8(c->m_TypeLines[0]), titles[i]) << i;
    EXPECT_EQ(Utf8(c->m_TypeLines[2]), "6.00 mm") << i;
    ASSERT_NE(c->m_ZoneLargerButton, nullptr) << i;
    EXPECT_EQ(c->m_ZoneLargerButton->m_Enabled, 0) << "the exams' whole zone is shown";
    EXPECT_EQ(c->m_ZoneSmallerButton->m_Enabled, 1) << i;
  }
  ASSERT_NE(Letter(0), nullptr);
  EXPECT_EQ(Letter(0)->indexValue, -1.0);
  ASSERT_NE(dynamic_cast<CMTFWnd*>(w.m_pDispWnd[2]), nullptr);
  EXPECT_EQ(dynamic_cast<CMTFWnd*>(w.m_pDispWnd[2])->radialAverage, 1);

  EXPECT_EQ(CRect(w.m_Rect[5]), CRect(506, 570, 1491, 891));
  EXPECT_EQ(WindowRectIn(&w, &w.m_CompareButton), CRect(380, 854, 492, 886));
  const auto log = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
  EXPECT_NE(FirstText(log, " FAR"), nullptr);
  EXPECT_NE(FirstText(log, " SIMULATED NEAR"), nullptr);
  EXPECT_NE(FirstText(log, " Halden Refraction FAR"), nullptr);
  SaveRender(&host, "near-vision");
}

TEST_F(NearVisionTest, ADragRebuildsOnlyForATenthOfADioptreAndNeverDrifts)
{
  OpenNearVision();
  // A step is measured from the last near point that was taken over, not from the last slider
  // position: 1.30 and 1.34 are 0.05 and 0.09 from 1.25 and change nothing, 1.45 is 0.20 away and
  // does, and 1.40 is then only 0.05 from 1.45.
  struct Step {
    double to;
    bool rebuilds;
    double nearPoint;
  } steps[] = {{1.30, false, 1.25}, {1.34, false, 1.25}, {1.45, true, 1.45},
               {1.40, false, 1.45}, {1.20, true, 1.20}, {2.50, true, 2.50}};
  // Copies the numbers out, because a step computes new values in the windows that already exist
  // and a reference would follow them.
  auto values = [](const Matrix<double>& m) { return std::vector<double>(m.data, m.data + m.GetCount()); };
  auto mtfWnd = [&] { return dynamic_cast<CMTFWnd*>(nv->m_pDispWnd[2]); };
  for (const Step& s : steps) {
    const int letters = g_letters, mtfs = g_mtfs;
    CMemWnd* const windows[3] = {nv->m_pDispWnd[0], nv->m_pDispWnd[1], nv->m_pDispWnd[2]};
    ASSERT_NE(Letter(0), nullptr);
    ASSERT_NE(Letter(1), nullptr);
    ASSERT_NE(mtfWnd(), nullptr);
    const std::vector<double> farLetter = values(Letter(0)->psf.m_image), nearLetter = values(Letter(1)->psf.m_image),
                              mtf = values(mtfWnd()->mtf.m_image);
    Slide(s.to, WM_SLIDER_MOVING);
    // The far letter does not see the near point: a step computes the near letter and MTF again,
    // in the windows they had.
    EXPECT_EQ(g_letters, letters) << s.to;
    EXPECT_EQ(g_mtfs, mtfs) << s.to;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nv->m_pDispWnd[i], windows[i]) << s.to << " " << i;
    EXPECT_EQ(values(Letter(0)->psf.m_image), farLetter) << s.to;
    EXPECT_EQ(values(Letter(1)->psf.m_image) != nearLetter, s.rebuilds) << s.to;
    EXPECT_EQ(values(mtfWnd()->mtf.m_image) != mtf, s.rebuilds) << s.to;
    EXPECT_NEAR(nv->m_NearPointD, s.nearPoint, 1e-12) << s.to;
    // The near exam has to be derived from the far one at each step; adding one small change to
    // the next would let rounding errors build up.
    EXPECT_NEAR(Shift(), s.nearPoint, 1e-9) << s.to;
  }

  // Released at either end: infinity gives the far letter at near too, 33 cm three dioptres.
  Slide(0.0, WM_SLIDER_RELEASED);
  EXPECT_EQ(nv->m_NearPointD, 0.0);
  ASSERT_NE(Letter(0), nullptr);
  ASSERT_NE(Letter(1), nullptr);
  const Matrix<double>& farImage = Letter(0)->psf.m_image;
  const Matrix<double>& nearImage = Letter(1)->psf.m_image;
  ASSERT_EQ(farImage.GetCount(), nearImage.GetCount());
  ASSERT_GT(farImage.GetCount(), 0);
  // At 0 D both letters come from equal surfaces, so the images have to agree exactly and no
  // tolerance is allowed.
  int differing = 0;
  for (int k = 0; k < farImage.GetCount(); ++k) differing += farImage.data[k] != nearImage.data[k];
  EXPECT_EQ(differing, 0);
  Slide(1.0, WM_SLIDER_MOVING);
  Slide(3.0, WM_SLIDER_RELEASED);
  EXPECT_NEAR(Shift(), 3.0, 1e-9);

  // A zone step rebuilds at the same near point and frees the larger zone again.
  CDispWnd* mtf = Child(2);
  ASSERT_NE(mtf, nullptr);
  ASSERT_NE(mtf->m_ZoneSmallerButton, nullptr);
  // The click passes through the button and the message queue, so the result is read only once the
  // queue is idle, and the children are fetched again.
  ui::Click(mtf->m_ZoneSmallerButton, CPoint(3, 3));
  ui::RunUntilIdle();
  EXPECT_EQ(nv->m_PrivateMapSettings.zoneRadius, 2500);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Child(i), nullptr) << i;
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[2]), "5.00 mm") << i;
    EXPECT_EQ(Child(i)->m_ZoneLargerButton->m_Enabled, 1) << i;
  }
  EXPECT_NEAR(Shift(), 3.0, 1e-9);
  // The surfaces for the 2,500 µm zone have to differ by the same 3 D as the whole exams.
  EXPECT_NEAR(Equivalent(nv->m_Surfaces[1]) - Equivalent(nv->m_Surfaces[0]), 3.0, 1e-6) << "at the smaller zone too";
}

TEST_F(NearVisionTest, TheSliderIsDrawnIntoTheSavedAndThePrintedPicture)
{
  struct Case {
    int printing;
    COLORREF lines;
  } cases[] = {{0, RGB(255, 255, 255)}, {1, RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    g_Printing = c.printing;
    OpenNearVision();
    const CPoint knob = KnobInPicture();
    // This repaint is checked before DrawOverlay runs, because the overlay paints the slider into
    // the same picture and would turn the knob's pixel yellow in both cases.
    const auto painted = LogTexts(nv->m_MemDC, [&] { nv->RepaintMemDC(); });
    // The picture of the screen alone has the slider only while printing.
    EXPECT_EQ(FirstText(painted, "NEAR POINT") != nullptr, c.printing == 1) << c.printing;
    EXPECT_EQ(nv->m_MemDC.GetPixel(knob.x, knob.y) == RGB(255, 255, 0), c.printing == 1) << c.printing;
    const auto overlay = LogTexts(nv->m_MemDC, [&] { nv->DrawOverlay(); });
    const DCTextEntry* title = FirstText(overlay, "NEAR POINT");
    ASSERT_NE(title, nullptr) << c.printing;
    EXPECT_EQ(Utf8(title->text), "NEAR POINT   1.25D");
    EXPECT_EQ(title->color, c.lines);
    EXPECT_NE(FirstText(overlay, "100cm"), nullptr);
    EXPECT_NE(FirstText(overlay, "3.00D"), nullptr);
    EXPECT_EQ(nv->m_MemDC.GetPixel(knob.x, knob.y), RGB(255, 255, 0)) << c.printing;
    const CRect r(nv->m_Rect[5]);
    // The middle of the track is 1.5 D, some 57 pixels to the right of the knob at 1.25 D, so this
    // pixel shows the line and not the knob.
    EXPECT_EQ(nv->m_MemDC.GetPixel(r.left + r.Width() / 2, knob.y), c.lines) << "the track";
    // The pictures go to the folder named by the environment variable if it is set, and otherwise
    // to a temporary folder.
    const char* keep = getenv("KORVANE_RENDER_DIR");
    const std::string folder = keep ? keep : MakeTempFolder("korvane-near-");
    const std::string path = folder + "/near-vision-overlay-" + std::to_string(c.printing) + ".png";
    EXPECT_TRUE(ui::SavePictureToPng(&nv->m_MemDC, CString(AnsiToWide(path).c_str())));
  }
}

TEST_F(NearVisionTest, CompareKeepsTheFarExamUnlessAnotherOneLoads)
{
  struct Case {
    const char* name;
    int examCount;
    int answer;  // 0 no picker expected
    GUID chosen;
    const char* box;
  } cases[] = {
      {"one exam", 1, 0, GUID_NULL, "There is only one wavefront exam under wavefront list."},
      {"cancelled", 3, IDCANCEL, GUID_NULL, nullptr},
      {"chosen exam missing", 3, IDOK, GUID{0x77, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}}, "Failed to load exams."},
  };
  for (const Case& c : cases) {
    OpenNearVision(c.examCount);
    // Moves off the opening 1.25 D, so that a screen that fell back to its first state would fail
    // the Shift check at the end.
    Slide(2.0, WM_SLIDER_RELEASED);
    CWFExam* farBefore = nv->m_pFarExam;
    const GUID farId = farBefore->m_header.examId;
    // Read after the slider has moved, so that the count covers the Compare command alone.
    const int letters = g_letters;
    MessageBoxRecorder boxes;
    // The recorder and the script have to exist before the command is sent: the picker is modal,
    // and SendMessage returns only after it has closed.
    ui::UiScript script;
    if (c.answer) {
      const GUID chosen = c.chosen;
      const int answer = c.answer;
      script.AnswerDialog([chosen, answer](CDialog& d) {
        if (auto* pick = dynamic_cast<CSelectExamDlg*>(&d)) pick->m_selectedId = chosen;
        d.EndDialog(answer);
      });
    }
    nv->SendMessage(WM_COMMAND, CWFNearVisionSumWnd::kCompareId, 0);
    EXPECT_EQ(script.DialogsSeen(), c.answer ? 1 : 0) << c.name;
    if (c.answer) {
      ASSERT_EQ(script.DialogCaptions().size(), 1u) << c.name;
      EXPECT_EQ(Utf8(script.DialogCaptions()[0]), "Please select a second WF exam (Current selected is #2)");
    }
    if (c.box) {
      ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
      EXPECT_EQ(Utf8(boxes.Boxes()[0].text), c.box);
    } else {
      EXPECT_TRUE(boxes.Boxes().empty()) << c.name;
    }
    // Pointer and id are both compared, because the current far exam has to stay in place, with
    // its content, until another one has really loaded.
    EXPECT_EQ(nv->m_pFarExam, farBefore) << c.name;
    EXPECT_EQ(nv->m_pFarExam->m_header.examId, farId) << c.name;
    EXPECT_EQ(g_letters, letters) << c.name << ": nothing rebuilt";
    EXPECT_NEAR(Shift(), 2.0, 1e-9) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_NE(nv->m_pDispWnd[i], nullptr) << c.name << " " << i;
  }
}

TEST_F(NearVisionTest, TheInlayZoneOfTheVisualFunctionAnalysisReplacesTheZoneButtons)
{
  // Set before opening, since the zone labels and buttons are made with the children. The fixed
  // inlay zone takes the place of the 6.00 mm label seen in the other tests.
  g_NewSettings.vessantZoneOu = 1;
  OpenNearVision();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Child(i), nullptr) << i;
    EXPECT_EQ(nv->m_InlayZone[i], 1);
    EXPECT_EQ(Utf8(Child(i)->m_TypeLines[2]), "Vessant 2.4mm") << i;
    EXPECT_EQ(Child(i)->m_ZoneLargerButton, nullptr) << i;
  }
  EXPECT_EQ(g_NewSettings.vessantZoneOu, 1) << "read, never changed";
  EXPECT_NEAR(Shift(), 1.25, 1e-9);
}

}  // namespace
}  // namespace korvane::test
