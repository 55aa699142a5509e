// The CT summary screen: its layout and picture on default records, the menus and "Return to
// default" of its five screen indexes, the large window, the Okulix route, and a screen opened
// without an exam.
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "display/MemWnd.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "screens/topography/CTChildDisplays.h"
#include "settings/RunState.h"
#include "tests/topography/TopographyFixture.h"

#include <cmath>

namespace {

using namespace korvane::test;

class CTSummaryTest : public TopographyTest {};

std::vector<CRect> ChildRects(CCTSingleSumWnd& ct)
{
  std::vector<CRect> out;
  for (int i = 0; i < 4; ++i) {
    CRect r(0, 0, 0, 0);
    if (ct.m_pDispWnd[i]) {
      ct.m_pDispWnd[i]->GetWindowRect(&r);
      ct.ScreenToClient(&r);
    }
    out.push_back(r);
  }
  return out;
}

TEST_F(CTSummaryTest, ScreenZeroOnDefaultRecords)
{
  DefaultRecords();
  BuildCT(0, exam.get());
  const std::vector<CRect> rects = ChildRects(*ct);
  EXPECT_EQ(rects[0], CRect(10, 100, 530, 540));
  EXPECT_EQ(rects[1], CRect(10, 550, 530, 990));
  EXPECT_EQ(rects[2], CRect(540, 100, 1060, 540));
  EXPECT_EQ(rects[3], CRect(540, 550, 1060, 990));
  EXPECT_EQ(CRect(ct->m_Rect[4]), CRect(1070, 100, 1590, 990));
  EXPECT_EQ(CRect(ct->m_LargeRect), CRect(10, 100, 1060, 990));
  EXPECT_EQ(g_MaxZoneRadius, exam->m_cornealWavefront.m_r);

  auto* axial = dynamic_cast<CEyeWnd*>(Child(0));
  ASSERT_NE(axial, nullptr);
  EXPECT_EQ(axial->m_TypeLines[0], CString(L"Axial Map"));
  EXPECT_EQ(axial->m_Units, CString(L"D"));
  EXPECT_EQ(axial->m_ShowSimKLines, 1);
  ASSERT_NE(Child(1), nullptr);
  EXPECT_EQ(Child(1)->m_TypeLines[0], CString(L"Letter"));
  EXPECT_EQ(Child(1)->m_TypeLines[2], CString(L"4.00 mm"));
  EXPECT_FALSE(Child(1)->m_TypeLines[1].IsEmpty());
  ASSERT_NE(Child(2), nullptr);
  EXPECT_EQ(Child(2)->m_TypeLines[0], CString(L"Root Mean Square"));
  auto* image = dynamic_cast<CEyeWnd*>(Child(3));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->m_ShowImage, 1);
  EXPECT_EQ(image->m_ShowRings, 0);

  const std::vector<DCTextEntry> log = LogTexts(ct->m_MemDC, [&] { ct->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, "CT Summary Display"), nullptr);
  SaveRender(ct, "ct_summary_screen0");

  // The zone powers along a steep or flat meridian stand apart: two of one colour are at least a
  // number and a blank from each other.
  const std::vector<DCTextEntry> marks = LogTexts(axial->m_MemDC, [&] { axial->RepaintMemDC(); });
  std::vector<const DCTextEntry*> powers;
  for (const DCTextEntry& e : marks)
    if ((e.color == 0x0000FF || e.color == 0xFF0000) && e.text.GetLength() == 5 && e.text[2] == L'.') powers.push_back(&e);
  ASSERT_GE(powers.size(), 8u);
  for (size_t a = 0; a < powers.size(); ++a)
    for (size_t b = a + 1; b < powers.size(); ++b) {
      if (powers[a]->color != powers[b]->color) continue;
      CMFont font(powers[a]->fontHeight, 400, L"Arial");
      CFont* old = axial->m_MemDC.SelectObject(&font);
      const int width = axial->m_MemDC.GetTextExtent(powers[a]->text + L" ").cx;
      axial->m_MemDC.SelectObject(old);
      const double apart = std::hypot(powers[a]->rect.left - powers[b]->rect.left, powers[a]->rect.top - powers[b]->rect.top);
      EXPECT_GE(apart, width - 1) << WideToUtf8(powers[a]->text.GetString()) << " and " << WideToUtf8(powers[b]->text.GetString());
    }
}

std::vector<BYTE> Picture(const CMDC& dc) { return {dc.m_RGBData, dc.m_RGBData + (size_t)dc.Stride() * dc.m_h}; }

size_t DifferentBytes(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t k = 0; k < a.size(); ++k) n += a[k] != b[k];
  return n;
}

// The maps and letter images are computed beside the opening screen's drawing and their
// children drawn as they arrive: the picture must be the one a repaint of the whole screen gives,
// whichever cells hold them.
// The screen as an operator sees it on the two screens the program is used on, with the maps
// whose texts crowd most: the keratometry display in its cell and large, the 3-D elevation and
// an axial map of each eye. Every text is held against every other one (the fixture's check).
TEST_F(CTSummaryTest, ScreensReadOnBothScreenSizes)
{
  struct Size {
    int w, h;
    const char* name;
  };
  for (const Size& size : {Size{1500, 900, "1500"}, Size{1920, 1080, "1920"}}) {
    korvane::ui::test::PretendScreen(size.w, size.h, CRect(0, 0, size.w, size.h - 40));
    for (int eye : {1, 2}) {
      exam->m_header.eye = eye;
      DefaultRecords();
      ctRecords[0].type = 51;
      ctRecords[3].type = 34;
      ctRecords[3].view3d = 1;
      // The elevation scale as a fresh installation has it: its palette and a step following the map.
      ctRecords[3].SetDefaultColors(0);
      ctRecords[3].GetColorScale().autoStep = 1;
      BuildCT(0, exam.get(), size.w, size.h);
      SaveRender(ct, (std::string("ct-screens-") + size.name + (eye == 1 ? "-od" : "-os")).c_str());
    }
    for (CMapSettings& r : ctRecords) r.normalSize = 1;
    ctRecords[0].type = 51;
    ctRecords[0].normalSize = 0;
    BuildCT(1, exam.get(), size.w, size.h);
    SaveRender(ct, (std::string("ct-keratometry-large-") + size.name).c_str());
  }
  exam->m_header.eye = 1;
}

TEST_F(CTSummaryTest, OpeningDrawsWhatARepaintDraws)
{
  struct Case {
    const char* name;
    int types[4];
  } cases[] = {
      {"default records", {0, 0, 0, 0}},
      {"maps in three cells, the letter first", {MAP_ACUITY, MAP_Z_ELEVATION, MAP_CORNEA_WAVEFRONT, MAP_REFRACTIVE}},
      {"two letters, a map last", {MAP_ACUITY, MAP_CT_EYE_IMAGE, MAP_ACUITY, MAP_LOCAL_ROC}},
  };
  for (const Case& c : cases) {
    DefaultRecords();
    for (int i = 0; i < 4; ++i)
      if (c.types[i]) ctRecords[i].type = c.types[i];
    BuildCT(0, exam.get());
    ASSERT_EQ(ChildCount(), 4) << c.name;
    const std::vector<BYTE> opened = Picture(ct->m_MemDC);
    ct->RepaintMemDC();
    EXPECT_EQ(DifferentBytes(opened, Picture(ct->m_MemDC)), 0u) << c.name;

    // Back from the large window the four are built the same way.
    ct->m_Active = 0;
    ct->ToggleLargeWindow();
    ct->ToggleLargeWindow();
    ASSERT_EQ(ChildCount(), 4) << c.name;
    const std::vector<BYTE> back = Picture(ct->m_MemDC);
    EXPECT_EQ(DifferentBytes(back, opened), 0u) << c.name;
  }

  // The axial map is the exam's, one cell per pixel of its cell's height.
  DefaultRecords();
  BuildCT(0, exam.get());
  auto* axial = dynamic_cast<CEyeWnd*>(Child(0));
  ASSERT_NE(axial, nullptr);
  CSquareMap direct;
  exam->CreateCurvatureMap(direct, MAP_AXIAL, 0, 13000.0 / 440);
  ASSERT_EQ(axial->m_Map.m_n, direct.m_n);
  ASSERT_TRUE(axial->m_Map.m_values.data && direct.m_values.data);
  const size_t cells = (size_t)direct.m_values.rows * direct.m_values.cols;
  EXPECT_TRUE(std::equal(direct.m_values.data, direct.m_values.data + cells, axial->m_Map.m_values.data));
  EXPECT_EQ(axial->m_Map.m_min, direct.m_min);
  EXPECT_EQ(axial->m_Map.m_max, direct.m_max);
}

TEST_F(CTSummaryTest, WithoutAnExamOnlyTheHeaderAndTitle)
{
  DefaultRecords();
  BuildCT(0, nullptr);
  EXPECT_EQ(ChildCount(), 0);
  const std::vector<DCTextEntry> log = LogTexts(ct->m_MemDC, [&] { ct->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, "CT Summary Display"), nullptr);
  // The exam panel's first words never come.
  EXPECT_EQ(FirstText(log, "Sim K"), nullptr);
  ct->ToggleLargeWindow();
  EXPECT_EQ(ChildCount(), 0);
  CTMenuOf(0);
}

TEST_F(CTSummaryTest, LargeWindowTwice)
{
  DefaultRecords();
  BuildCT(0, exam.get());
  ct->m_Active = 2;
  ct->SendMessage(WM_COMMAND, 5100, 0);
  EXPECT_EQ(ChildCount(), 1);
  ASSERT_NE(Child(2), nullptr);
  EXPECT_EQ(ChildRects(*ct)[2], CRect(10, 100, 1060, 990));
  EXPECT_EQ(ctRecords[2].normalSize, 0);
  // Reopened on the same records, the screen comes back enlarged.
  BuildCT(0, exam.get());
  EXPECT_EQ(ChildCount(), 1);
  EXPECT_EQ(ct->m_Active, 2);
  ct->SendMessage(WM_COMMAND, 5100, 0);
  EXPECT_EQ(ChildCount(), 4);
  EXPECT_EQ(ChildRects(*ct)[2], CRect(540, 100, 1060, 540));
}

TEST_F(CTSummaryTest, ReturnToDefaultByScreenIndex)
{
  // Screen 1: a large keratometry map offers none; an axial map does, and it brings the
  // keratometry map back enlarged.
  ctRecords[0].type = 51;
  ctRecords[0].normalSize = 0;
  BuildCT(1, exam.get());
  EXPECT_EQ(Line(CTMenuOf(0), 351), "");
  ct->m_Active = 0;
  ct->SendMessage(WM_COMMAND, 5071, 0);
  EXPECT_EQ(ctRecords[0].type, 31);
  EXPECT_NE(Line(CTMenuOf(0), 351), "");
  ct->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(ctRecords[0].type, 51);
  EXPECT_EQ(ctRecords[0].normalSize, 0);
  EXPECT_EQ(ChildCount(), 1);
  EXPECT_EQ(Child(0)->m_TypeLines[0], CString(L"Keratometry Map"));

  // Screen 2: one large 3-D elevation map on the best-fit sphere.
  for (CMapSettings& r : ctRecords) r.normalSize = 1, r.type = 31, r.refSurface = 2;
  BuildCT(2, exam.get());
  EXPECT_NE(Line(CTMenuOf(1), 351), "");
  ct->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(ChildCount(), 1);
  const CMapSettings& r = ctRecords[1];
  EXPECT_EQ(r.type, 34);
  EXPECT_EQ(r.view3d, 1);
  EXPECT_EQ(r.normalSize, 0);
  EXPECT_EQ(r.refSurface, 0);
  EXPECT_TRUE(ct->IsElevationDisplayAtDefault());
  EXPECT_EQ(Line(CTMenuOf(1), 351), "");
  ASSERT_NE(Child(1), nullptr);
  EXPECT_EQ(Child(1)->m_Is3D, 1);
  CString expected;
  expected.Format(L"R0 = %.2f mm, Q = 0.00", exam->m_bestSphere.m_R0 * 0.001);
  EXPECT_EQ(Child(1)->m_BottomRight[5], expected);

  // Screen 3 goes to the iris imaging; screen 4 never offers the command.
  BuildCT(3, exam.get());
  host.posted.clear();
  EXPECT_NE(Line(CTMenuOf(0), 351), "");
  ct->SendMessage(WM_COMMAND, 351, 0);
  korvane::ui::test::RunUntilIdle();
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].msg, (UINT)WM_OPEN_IRIS_VIEW);
  BuildCT(4, exam.get());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Line(CTMenuOf(i), 351), "") << i;
}

TEST_F(CTSummaryTest, ScreenZeroDefaultTestAndMenus)
{
  DefaultRecords();
  BuildCT(0, exam.get());
  for (int i = 0; i < 4; ++i) {
    ct->m_Active = i;
    EXPECT_TRUE(ct->IsSummaryDisplayAtDefault()) << i;
    EXPECT_EQ(Line(CTMenuOf(i), 351), "") << i;
  }
  ct->m_Active = 3;
  ct->SendMessage(WM_COMMAND, 5131, 0);  // "Show rings"
  EXPECT_EQ(ctRecords[3].showRings, 1);
  EXPECT_NE(Line(CTMenuOf(3), 351), "");
  ct->SendMessage(WM_COMMAND, 351, 0);
  EXPECT_EQ(ctRecords[3].showRings, 0);
  EXPECT_EQ(ChildCount(), 4);

  // A keratometry map: no separator after "Large window", no show items.
  ctRecords[0].type = 51;
  const std::string menu = CTMenuOf(0);
  const size_t large = menu.find("5100\t");
  ASSERT_NE(large, std::string::npos);
  const std::string after = menu.substr(menu.find('\n', large) + 1);
  // Only the separator of "Return to default" follows it.
  EXPECT_EQ(after.rfind("---\n351\t", 0), 0u) << menu;
  EXPECT_EQ(Line(menu, 5134), "");
  EXPECT_EQ(Line(menu, 5131), "");
  // The axial map offers its units and its keratometry item.
  ctRecords[0].type = 31;
  const std::string axial = CTMenuOf(0);
  EXPECT_NE(Line(axial, 5160), "");
  EXPECT_NE(Line(axial, 5135), "");
  EXPECT_EQ(Line(axial, 5099).empty(), false);
}

int g_okulixCalls = 0;
const CCTExam* g_okulixExam = nullptr;
void CountOkulix(const CPatient*, const CCTExam* e)
{
  ++g_okulixCalls;
  g_okulixExam = e;
}

TEST_F(CTSummaryTest, OkulixButtonCallsTheRegisteredHookOnce)
{
  DefaultRecords();
  ctRecords[0].type = 32;
  BuildCT(0, exam.get());
  auto* local = dynamic_cast<CEyeWnd*>(Child(0));
  ASSERT_NE(local, nullptr);
  ASSERT_NE(local->m_OkulixButton, nullptr);
  EXPECT_EQ(dynamic_cast<CEyeWnd*>(Child(3))->m_OkulixButton, nullptr);
  const OkulixExportHook previous = SetOkulixExportHook(&CountOkulix);
  g_okulixCalls = 0;
  local->SendMessage(WM_COMMAND, IDC_OKULIX, 0);
  korvane::ui::test::RunUntilIdle();
  SetOkulixExportHook(previous);
  EXPECT_EQ(g_okulixCalls, 1);
  EXPECT_EQ(g_okulixExam, exam.get());
}

bool SamePicture(const CBasicImage& a, const CBasicImage& b)
{
  if (a.m_width != b.m_width || a.m_height != b.m_height || !a.HasPixels()) return false;
  for (int y = 0; y < a.m_height; ++y)
    for (int x = 0; x < a.m_width; ++x)
      if (a.GetR(x, y) != b.GetR(x, y) || a.GetG(x, y) != b.GetG(x, y) || a.GetB(x, y) != b.GetB(x, y)) return false;
  return true;
}

TEST_F(CTSummaryTest, RmsDetailsButtonTogglesTheRecordAndItsPicture)
{
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  DefaultRecords();
  ctRecords[2].type = 36;
  ctRecords[2].view3d = 0;
  ctRecords[2].splitView = 1;
  ctRecords[2].rmsMode = 0;
  BuildCT(0, exam.get());
  CDispWnd* rms = Child(2);
  ASSERT_NE(rms, nullptr);
  ASSERT_NE(rms->m_DetailsButton, nullptr);
  CBasicImage hidden, shown;
  ASSERT_TRUE(hidden.LoadFromResource(389) && shown.LoadFromResource(392));

  EXPECT_EQ(ct->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)rms, 0), 0);
  EXPECT_EQ(ctRecords[2].rmsMode, 1);
  EXPECT_EQ(rms->m_DetailsButton->m_Tip, CString(L"Show Details"));
  EXPECT_TRUE(SamePicture(rms->m_DetailsButton->m_Image, hidden));
  ct->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)rms, 0);
  EXPECT_EQ(ctRecords[2].rmsMode, 0);
  EXPECT_EQ(rms->m_DetailsButton->m_Tip, CString(L"Hide Details"));
  EXPECT_TRUE(SamePicture(rms->m_DetailsButton->m_Image, shown));
  // Anything but a child of the screen changes nothing.
  ct->SendMessage(WM_TOGGLE_DETAILS, (WPARAM)&host, 0);
  EXPECT_EQ(ctRecords[2].rmsMode, 0);
  korvane::ui::test::UseRealScreen();
}

}  // namespace
