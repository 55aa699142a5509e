// The lens-selection screen on the processed pair: its records, middle trio and zoom, the answer
// boxes and the lens list they drive, new limits, its panels, menus and defaults.
#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/combined/WFCTIolWnd.h"
#include "screens/detail/RMSWnd.h"
#include "settings/IolSelectionThresholds.h"
#include "settings/RunState.h"
#include "tests/combined/CombinedFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvane::test {
namespace {

double g_NewCornealHoaLimit = 0.0;
int g_DialogCalls = 0;

int AcceptNewCornealLimit(CWnd*, double limits[9])
{
  ++g_DialogCalls;
  limits[2] = g_NewCornealHoaLimit;
  return 1;
}
int Cancel(CWnd*, double limits[9])
{
  ++g_DialogCalls;
  limits[2] = 99.0;
  return 0;
}

class IolScreenTest : public CombinedTest {
protected:
  void SetUp() override
  {
    CombinedTest::SetUp();
    savedNew = g_NewSettings;
    previousHook = SetIolThresholdsDialogHook(nullptr);
  }
  void TearDown() override
  {
    delete iol;
    iol = nullptr;
    SetIolThresholdsDialogHook(previousHook);
    g_NewSettings = savedNew;
    CombinedTest::TearDown();
  }
  CWFCTIolWnd* OpenIol(int width = 1500, int height = 900)
  {
    delete iol;
    if (!host.GetSafeHwnd())
      EXPECT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
    else
      host.MoveWindow(CRect(0, 0, width, height));
    iol = new CWFCTIolWnd(&host, CRect(0, 0, width, height), &patient, wf.get(), ct.get(), records());
    return iol;
  }
  static CMapSettings* records() { return g_NewSettings.iolSelectionMaps; }
  std::string IolMenu(int index)
  {
    iol->m_Active = index;
    delete iol->m_pMenu;
    iol->m_pMenu = new CXPMenu;
    iol->BuildContextMenu();
    return Utf8(iol->m_pMenu->Dump());
  }
  void IolCommand(int index, UINT id)
  {
    iol->m_Active = index;
    iol->SendMessage(WM_COMMAND, id, 0);
  }
  CRect BoxRect(UINT id)
  {
    CRect r;
    iol->Box(id)->GetWindowRect(&r);
    iol->ScreenToClient(&r);
    return r;
  }
  // Whether the blue answer square of checklist row (0-2) is drawn on its Yes side.
  bool SquareOnYes(int row)
  {
    const CRect& list = iol->m_Rect[CWFCTIolWnd::kRectChecklist];
    const int L = (list.bottom - list.top - 5) / 30, x1 = list.right - 3, top = list.top + 3 + (2 + 2 * row) * L;
    const COLORREF blue = RGB(0, 0, 255);
    const bool yes = iol->m_MemDC.GetPixel(x1 - 61, top - 1) == blue, no = iol->m_MemDC.GetPixel(x1 - 26, top - 1) == blue;
    EXPECT_NE(yes, no) << row;
    return yes;
  }

  CNewSettings savedNew{};
  IolThresholdsDialogHook previousHook = nullptr;
  CWFCTIolWnd* iol = nullptr;
};

TEST_F(IolScreenTest, OpensOnItsOwnRecordsAndStoresNormalisedTypesBack)
{
  records()[0].type = 33;
  records()[1].type = 12;
  records()[3].letterSize = 33;
  records()[4].letterRotation = 45;
  OpenIol();
  EXPECT_EQ(iol->GetTitle(), L"IOL Selection Analysis");
  EXPECT_EQ(iol->m_pMapSettings, g_NewSettings.iolSelectionMaps);
  EXPECT_EQ(iol->m_IndexedRecord, 1);
  EXPECT_EQ(g_MaxZoneRadius, wf->m_wavefront.m_r);
  EXPECT_EQ(records()[0].type, 31);
  EXPECT_EQ(records()[1].type, 11);
  EXPECT_EQ(records()[2].type, 14);
  EXPECT_EQ(records()[3].letterSize, 70);
  EXPECT_EQ(records()[4].letterRotation, 0);
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(iol->m_pDispWnd[i], nullptr) << i;
    EXPECT_EQ(records()[i].splitView, 1) << i;
  }
  EXPECT_EQ(dynamic_cast<CDispWnd*>(iol->m_pDispWnd[0])->m_TypeLines[0], L"Axial Map");
  EXPECT_EQ(dynamic_cast<CDispWnd*>(iol->m_pDispWnd[1])->m_TypeLines[0], L"Refraction Map");
  // The trio's titles name their optics; the lens layout tag makes them larger.
  const wchar_t* names[3] = {L"INTERNAL", L"CORNEA", L"TOTAL EYE"};
  for (int i = 3; i < 6; ++i) {
    auto* d = dynamic_cast<CDispWnd*>(iol->m_pDispWnd[i]);
    EXPECT_EQ(d->m_Title[0], names[i - 3]);
    EXPECT_EQ(d->m_Title[3], L"iol sel");
  }
  // Top to bottom: total eye, internal, cornea, the graph.
  EXPECT_LT(iol->m_Rect[5].bottom, iol->m_Rect[3].top);
  EXPECT_LT(iol->m_Rect[3].bottom, iol->m_Rect[4].top);
  EXPECT_LT(iol->m_Rect[4].bottom, iol->m_Rect[CWFCTIolWnd::kRectSAGraph].top);
  SaveRender(iol, "iol-selection");
}

TEST_F(IolScreenTest, RmsTrioOpensAtTheFirstZoomAndZoomsTogether)
{
  OpenIol();
  for (int i = 3; i < 6; ++i) {
    auto* rms = dynamic_cast<CRMSWnd*>(iol->m_pDispWnd[i]);
    ASSERT_NE(rms, nullptr) << i;
    EXPECT_EQ(rms->range, 1) << i;
    ASSERT_NE(rms->zoomInButton, nullptr);
    EXPECT_EQ(rms->zoomInButton->m_Enabled, 0) << i;
  }
  auto* cornea = dynamic_cast<CRMSWnd*>(iol->m_pDispWnd[4]);
  cornea->SendMessage(WM_COMMAND, cornea->zoomOutButton->GetDlgCtrlID(), 0);
  korvane::ui::test::RunUntilIdle();
  for (int i = 3; i < 6; ++i) {
    auto* rms = dynamic_cast<CRMSWnd*>(iol->m_pDispWnd[i]);
    EXPECT_EQ(rms->range, 2) << i;
    EXPECT_EQ(rms->zoomInButton->m_Enabled, 1) << i;
  }
  // A kind chosen on one of the trio reaches the other two, with the RMS zoom gone.
  IolCommand(4, 5087);
  EXPECT_EQ(records()[3].type, 44);
  EXPECT_EQ(records()[4].type, 39);
  EXPECT_EQ(records()[5].type, 15);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(dynamic_cast<CDispWnd*>(iol->m_pDispWnd[i])->m_Title[1], L"- Modulation Transfer Function");
}

TEST_F(IolScreenTest, BoxesSitInTheAnswerSquaresAndShowTheMeasuredAnswers)
{
  wf->m_comaGrade = 2;  // refraction not normal
  OpenIol();
  const CRect& list = iol->m_Rect[CWFCTIolWnd::kRectChecklist];
  const int R = list.right - 3, q = (list.bottom - list.top - 5) / 30;
  const UINT rows[3][2] = {{374, 375}, {376, 377}, {381, 380}};
  for (int row = 0; row < 3; ++row) {
    const int y = list.top + 2 * q + 3 + row * 2 * q;
    EXPECT_EQ(BoxRect(rows[row][0]), CRect(R - 60, y, R - 47, y + 13)) << row;
    EXPECT_EQ(BoxRect(rows[row][1]), CRect(R - 25, y, R - 12, y + 13)) << row;
  }
  CRect setting;
  iol->m_SettingButton.GetWindowRect(&setting);
  iol->ScreenToClient(&setting);
  EXPECT_EQ(setting, CRect(R - 60, list.bottom - 30, R - 10, list.bottom - 10));
  EXPECT_TRUE(iol->m_SettingButton.IsWindowVisible());

  EXPECT_EQ(iol->refractionNormal, 0);
  const int measured[3] = {iol->refractionNormal, iol->cornealHoaPresent, iol->internalHoaPresent};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(iol->Box(rows[row][0])->GetCheck(), measured[row]) << row;
    EXPECT_EQ(iol->Box(rows[row][1])->GetCheck(), 1 - measured[row]) << row;
    EXPECT_EQ(SquareOnYes(row), measured[row] == 1) << row;
  }
}

TEST_F(IolScreenTest, BoxClicksOverrideTheMeasurementAndACheckedBoxChangesNothing)
{
  wf->m_comaGrade = 2;
  OpenIol();
  iol->alphaClass = 2;
  iol->cornealHoaMeasured = iol->cornealHoaAnswer = 1;
  // Internal HOAs answered Yes, refraction No: the lens advice is given.
  iol->Box(380)->Click();
  korvane::ui::test::RunUntilIdle();
  iol->Box(381)->Click();
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(iol->Box(381)->GetCheck(), 1);
  EXPECT_EQ(iol->Box(380)->GetCheck(), 0);
  EXPECT_EQ(iol->lensLines[0], L"1. MonoFocal Non-Toric IOL");
  // A measured corneal finding stays with a No answer.
  iol->Box(376)->Click();
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(iol->cornealHoaAnswer, 1);
  iol->Box(377)->Click();
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(iol->cornealHoaAnswer, 0);
  EXPECT_EQ(iol->lensLines[0], L"1. MonoFocal Non-Toric IOL");

  // Clicking the box already checked leaves box and list as they were.
  iol->lensLines[1] = L"kept";
  iol->Box(377)->Click();
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(iol->Box(377)->GetCheck(), 1);
  EXPECT_EQ(iol->Box(376)->GetCheck(), 0);
  EXPECT_EQ(iol->lensLines[1], L"kept");

  iol->Box(374)->Click();
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(iol->lensLines[0], L"   None");
  EXPECT_EQ(iol->lensLines[1], L"");
  // The measured answer stays marked in the checklist.
  EXPECT_FALSE(SquareOnYes(0));
  const auto log = LogTexts(iol->m_MemDC, [&] { iol->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, "   None"), nullptr);
}

// A wavefront exam aligned on the pupil with an alpha of 0.45 mm beside a topography exam of
// 0.70 mm: the screen classifies and advises on the wavefront exam's own.
TEST_F(IolScreenTest, PupilAlignedWavefrontExamKeepsItsOwnAngleAlpha)
{
  AlignOnThePupilApart(*wf, *ct, 450.0, 700.0);
  wf->m_comaGrade = 2;  // refraction not normal
  // Limits 0.65 and 0.50 mm: 0.45 is class 2, 0.70 class 0.
  ASSERT_EQ(g_NewSettings.iolThresholds[0], 0.65);
  ASSERT_EQ(g_NewSettings.iolThresholds[1], 0.5);
  OpenIol();
  EXPECT_NEAR(iol->alphaDistance, 0.45, 1e-9);
  EXPECT_EQ(iol->alphaClass, 2);
  EXPECT_NEAR(wf->m_header.angleAlpha.distance, 450.0, 1e-9);
  // The advice of class 2 once internal and corneal HOAs are answered Yes.
  for (UINT id : {380u, 381u, 377u, 376u}) {
    iol->Box(id)->Click();
    korvane::ui::test::RunUntilIdle();
  }
  EXPECT_EQ(iol->lensLines[0], L"1. MonoFocal Non-Toric IOL");
  const auto log = LogTexts(iol->m_MemDC, [&] { iol->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, "0.450mm"), nullptr);
  EXPECT_EQ(FirstText(log, "0.700mm"), nullptr);
  EXPECT_NE(FirstText(log, "1. MonoFocal Non-Toric IOL"), nullptr);
  EXPECT_EQ(FirstText(log, "   Spherical IOL"), nullptr);
}

TEST_F(IolScreenTest, NewLimitsMoveTheMarksButNotTheBoxes)
{
  OpenIol();
  const int before = iol->cornealHoaPresent;
  const int box376 = iol->Box(376)->GetCheck();
  // Cancel keeps the limits.
  SetIolThresholdsDialogHook(&Cancel);
  g_DialogCalls = 0;
  iol->SendMessage(WM_COMMAND, CWFCTIolWnd::kSetting, 0);
  EXPECT_EQ(g_DialogCalls, 1);
  EXPECT_NE(IolSelectionThresholds().CornealHoa(), 99.0);

  // A limit on the other side of the measured RMS turns the finding round.
  SetIolThresholdsDialogHook(&AcceptNewCornealLimit);
  g_NewCornealHoaLimit = before ? iol->cornealHoaRms + 1.0 : iol->cornealHoaRms / 2;
  iol->SendMessage(WM_COMMAND, CWFCTIolWnd::kSetting, 0);
  EXPECT_EQ(g_DialogCalls, 2);
  EXPECT_EQ(IolSelectionThresholds().CornealHoa(), g_NewCornealHoaLimit);
  EXPECT_EQ(iol->cornealHoaPresent, 1 - before);
  EXPECT_EQ(iol->cornealHoaAnswer, iol->cornealHoaPresent);
  EXPECT_EQ(SquareOnYes(1), before == 0);
  EXPECT_EQ(iol->Box(376)->GetCheck(), box376);
}

TEST_F(IolScreenTest, SphericalAberrationGraphCoversTheScannedZonesOnly)
{
  OpenIol();
  const RECT graph = iol->m_Rect[CWFCTIolWnd::kRectSAGraph];
  auto labels = [&](double dataRadius) {
    ct->m_maxDataRadius = dataRadius;
    return LogTexts(iol->m_MemDC, [&] { iol->DrawCornealSAGraph(5.0, ct.get(), graph); });
  };
  auto log = labels(4380.0);
  EXPECT_NE(FirstText(log, "Corneal Spherical Aberration Function"), nullptr);
  for (int mm = 1; mm <= 9; ++mm) EXPECT_NE(FirstText(log, Utf8(FormatString(L"%i.00mm", mm))), nullptr) << mm;
  EXPECT_EQ(FirstText(log, "10.00mm"), nullptr);
  EXPECT_EQ(FirstText(log, "No scan data available."), nullptr);
  // No interval at all on the zone axis: nothing to divide by.
  for (double r : {0.0, 400.0, 500.0}) {
    log = labels(r);
    EXPECT_NE(FirstText(log, "No scan data available."), nullptr) << r;
    EXPECT_EQ(FirstText(log, "1.00mm"), nullptr) << r;
  }
  // A cornea without spherical aberration draws its curve on the zero line.
  for (double& c : ct->m_cornealWavefront.m_c) c = 0.0;
  log = labels(5000.0);
  int values = 0;
  for (const DCTextEntry& e : log)
    if (e.text.Find(L"mm") < 0 && e.text.Find(L".") > 0) {
      EXPECT_EQ(Utf8(e.text), "0.00");
      ++values;
    }
  EXPECT_EQ(values, 11);
  // The curve (2 pixels, warning colour) lies along the plot's bottom line.
  const int W = graph.right - graph.left, H = graph.bottom - graph.top;
  const int bottom = graph.bottom - RoundToInt(0.12 * H), x = graph.left + RoundToInt(0.1 * W) + W / 4;
  const COLORREF yellow = RGB(255, 255, 0);
  EXPECT_TRUE(iol->m_MemDC.GetPixel(x, bottom - 1) == yellow || iol->m_MemDC.GetPixel(x, bottom + 1) == yellow);
}

TEST_F(IolScreenTest, LensListShrinksALongLineToTheSmallestFontAndEnds)
{
  OpenIol();
  const CString longLine(std::wstring(400, L'W').c_str());
  const auto log = LogTexts(iol->m_MemDC, [&] {
    iol->DrawLensesToConsider(CRect(10, 10, 60, 90), L"1. Premium IOL", longLine, L"", L"");
  });
  const DCTextEntry* line = FirstText(log, "WWW");
  ASSERT_NE(line, nullptr);
  EXPECT_LE(line->fontHeight, 5);
  EXPECT_GT(line->fontHeight, 0);
  const DCTextEntry* title = FirstText(log, "Lenses to Consider :");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->fontHeight, RoundToInt((90 - 15) / 8.0));
  // An empty first line leaves only the outline.
  EXPECT_TRUE(LogTexts(iol->m_MemDC, [&] { iol->DrawLensesToConsider(CRect(10, 10, 200, 200), L"", L"x", L"", L""); }).empty());
}

TEST_F(IolScreenTest, ReturnToDefaultIsOfferedOffDefaultsAndResetsTheActiveRecord)
{
  OpenIol();
  EXPECT_EQ(SummaryTest::Line(IolMenu(3), CWFCTIolWnd::kReturnToDefault), "");
  IolCommand(3, 5099);  // 3-D
  EXPECT_EQ(records()[3].view3d, 1);
  const std::string menu = IolMenu(3);
  EXPECT_NE(SummaryTest::Line(menu, CWFCTIolWnd::kReturnToDefault), "");
  EXPECT_NE(SummaryTest::Line(menu, 5450), "");
  IolCommand(3, CWFCTIolWnd::kReturnToDefault);
  EXPECT_EQ(records()[3].view3d, 0);
  EXPECT_EQ(records()[3].type, 41);
  EXPECT_EQ(SummaryTest::Line(IolMenu(3), CWFCTIolWnd::kReturnToDefault), "");

  // On the letter, the masks of all six records go back to higher-order total.
  IolCommand(2, 5113);  // mask type 0
  EXPECT_NE(GetMaskType(records()[2].mask), 4);
  IolCommand(2, CWFCTIolWnd::kReturnToDefault);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMaskType(records()[i].mask), 4) << i;
}

TEST_F(IolScreenTest, FullHdRender)
{
  korvane::ui::test::PretendScreen(1920, 1200, CRect(0, 0, 1920, 1160));
  OpenIol(1920, 1080);
  for (int i = 0; i < 6; ++i) EXPECT_NE(iol->m_pDispWnd[i], nullptr) << i;
  SaveRender(iol, "iol-selection-full-hd");
}

// The compact zoom and zone buttons at the top of the middle trio hide what lies under them: the
// table's header line and its scale label "1" must start below them, on both screen sizes.
TEST_F(IolScreenTest, MiddleColumnButtonsCoverNothingOfTheTable)
{
  struct Size {
    int w, h;
  };
  for (const Size& size : {Size{1500, 900}, Size{1920, 1080}}) {
    korvane::ui::test::PretendScreen(size.w, size.h, CRect(0, 0, size.w, size.h - 40));
    OpenIol(size.w, size.h);
    for (int i = 3; i <= 5; ++i) {
      auto* rms = dynamic_cast<CRMSWnd*>(iol->m_pDispWnd[i]);
      ASSERT_NE(rms, nullptr) << i;
      const COLORREF back = rms->m_MemDC.GetPixel(rms->m_w / 2, 1);
      for (CBtn* b : {rms->zoomInButton, rms->zoomOutButton, rms->m_ZoneLargerButton, rms->m_ZoneSmallerButton}) {
        ASSERT_NE(b, nullptr) << i;
        CRect r;
        b->GetWindowRect(&r);
        rms->ScreenToClient(&r);
        int drawn = 0;
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) drawn += rms->m_MemDC.GetPixel(x, y) != back;
        EXPECT_EQ(drawn, 0) << size.w << " display " << i << " button at " << r.left << "," << r.top;
      }
      // The last row still ends inside the display.
      int last = -1;
      for (int y = 0; y < rms->m_h - 1; ++y)
        if (rms->m_MemDC.GetPixel(rms->m_w / 2, y) != back) last = y;
      EXPECT_LE(last, rms->m_h - 2) << size.w << " display " << i;
    }
  }
}

TEST(IolColumnRecordTest, BothEyeDisplaysShareTheirColumnsRecord)
{
  CMapSettings r[3]{};
  for (int d = 0; d < 6; ++d) EXPECT_EQ(RecordOfColumn(r, d), &r[d % 3]) << d;
  EXPECT_EQ(RecordOfColumn(r, -1), nullptr);
  EXPECT_EQ(RecordOfColumn(r, 6), nullptr);
  EXPECT_EQ(RecordOfColumn(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace korvane::test
