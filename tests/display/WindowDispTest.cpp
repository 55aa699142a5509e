// The display window base: buttons, labels, 3-D drag and its messages; the chart window and
// the chart dialog.
#include "display/Btn.h"
#include "display/ChartDlg.h"
#include "display/ChartWnd.h"
#include "display/DispWnd.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "foundation/Helpers.h"
#include "tests/common/TextFit.h"
#include "tests/display/ControlFixture.h"
#include "platform/ui/TestDriver.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

using namespace korvane::test;
using namespace korvane::ui;

class CLabelWnd : public CDispWnd {
public:
  using CDispWnd::CDispWnd;
  void RepaintMemDC() override
  {
    ClearBackground();
    m_LabelKeepOut = keepOut;  // the picture's own labels, as a map lays them
    DrawLabels();
    ++repaints;
  }
  int repaints = 0;
  std::vector<CRect> keepOut;
};

class DispWndTest : public ControlTest {};

// A picture with no two neighbouring pixels alike, so that a shifted or missing part shows.
class CPatternWnd : public CDispWnd {
public:
  using CDispWnd::CDispWnd;
  void RepaintMemDC() override
  {
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) m_MemDC.SetPixel(x, y, RGB((x * 7 + seed) & 255, (y * 5) & 255, (x + y + seed) & 255));
  }
  int seed = 0;
};

// Where the two pictures differ, as a count and the first place.
std::string Differing(const CBitmap& a, const CBitmap& b)
{
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return "sizes differ";
  const int stride = CBitmap::Stride(a.GetWidth());
  size_t n = 0, first = 0;
  for (size_t i = 0; i < (size_t)stride * a.GetHeight(); ++i)
    if (a.GetBits()[i] != b.GetBits()[i] && n++ == 0) first = i;
  if (!n) return {};
  return std::to_string(n) + " bytes, the first at x " + std::to_string(first % stride / 3) + " y " +
         std::to_string(a.GetHeight() - 1 - (int)(first / stride));
}

CRect ClientRectOf(CWnd* parent, CWnd* child)
{
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

TEST_F(DispWndTest, ButtonSideAndLayoutFollowTheWidth)
{
  CLabelWnd narrow(CRect(0, 0, 300, 200), &host);
  EXPECT_EQ(narrow.ButtonSide(), 25);  // 5.8 % would be 17
  CLabelWnd wide(CRect(0, 0, 1000, 500), &host);
  EXPECT_EQ(wide.ButtonSide(), 58);
  wide.CreateZoneButtons();
  wide.CreateDetailsButton(1);
  wide.CreateCorrectionButton(4, 2);
  EXPECT_EQ(ClientRectOf(&wide, wide.m_ZoneLargerButton), CRect(940, 440, 998, 498));
  EXPECT_EQ(ClientRectOf(&wide, wide.m_ZoneSmallerButton), CRect(882, 440, 940, 498));
  EXPECT_EQ(ClientRectOf(&wide, wide.m_DetailsButton), CRect(440, 440, 498, 498));
  EXPECT_EQ(ClientRectOf(&wide, wide.m_CorrectionButton), CRect(911, 380, 998, 438));
  EXPECT_EQ(wide.m_ZoneLargerButton->m_Tip, CString(L"Increase zone size"));
  EXPECT_EQ(wide.m_ZoneSmallerButton->m_Tip, CString(L"Decrease zone size"));
  EXPECT_EQ(wide.m_DetailsButton->m_Tip, CString(L"Hide Details"));
  EXPECT_EQ(wide.m_CorrectionButton->m_Tip, CString(L"Displayed with spectacle correction"));
  for (CBtn* b : {wide.m_ZoneLargerButton, wide.m_ZoneSmallerButton, wide.m_DetailsButton}) {
    EXPECT_EQ(b->m_Themed, 0);
    EXPECT_EQ(b->m_BkColor, 0u);
    EXPECT_FALSE(wide.m_Rgn.PtInRegion(ClientRectOf(&wide, b).CenterPoint()));
  }
  EXPECT_TRUE(wide.m_Rgn.PtInRegion(500, 100));

  CLabelWnd lens(CRect(0, 0, 400, 300), &host);
  lens.CreateSmallZoneButtons();
  EXPECT_EQ(ClientRectOf(&lens, lens.m_ZoneLargerButton), CRect(378, 3, 393, 18));
  EXPECT_EQ(ClientRectOf(&lens, lens.m_ZoneSmallerButton), CRect(358, 3, 373, 18));
  CLabelWnd other(CRect(0, 0, 400, 300), &host);
  other.CreateCorrectionButton(7, 0);
  EXPECT_TRUE(other.m_CorrectionButton->m_Tip.IsEmpty());
  EXPECT_FALSE(other.m_CorrectionButton->m_Image.HasPixels());
}

TEST_F(DispWndTest, PicturesFollowTheScreenWidthAndTheSet)
{
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
  CLabelWnd w(CRect(0, 0, 600, 400), &host);
  w.m_SmallButtons = 0;
  w.CreateZoneButtons();
  CBasicImage larger, smaller;
  ASSERT_TRUE(larger.LoadFromResource(266));
  ASSERT_TRUE(smaller.LoadFromResource(272));
  auto same = [](const CBasicImage& a, const CBasicImage& b) {
    return a.m_width == b.m_width && a.m_height == b.m_height && a.m_pixels.rows == b.m_pixels.rows &&
           std::memcmp(a.m_pixels.data, b.m_pixels.data, (size_t)a.m_pixels.rows * a.m_pixels.cols) == 0;
  };
  EXPECT_TRUE(same(w.m_ZoneLargerButton->m_Image, larger));
  EXPECT_TRUE(same(w.m_ZoneSmallerButton->m_Image, smaller));
  EXPECT_FALSE(same(larger, smaller));

  const int ids[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ButtonPictureId(ids, 1, 1280), 1);
  EXPECT_EQ(ButtonPictureId(ids, 1, 1600), 2);
  EXPECT_EQ(ButtonPictureId(ids, 1, 1920), 3);
  EXPECT_EQ(ButtonPictureId(ids, 0, 1024), 4);
  EXPECT_EQ(ButtonPictureId(ids, 0, 1920), 6);
  // Every picture of the artwork exists, in three sizes growing with the screen.
  const int sets[][6] = {{262, 263, 264, 265, 266, 267}, {268, 269, 270, 271, 272, 273}, {390, 391, 392, 396, 397, 398},
                         {387, 388, 389, 393, 394, 395}, {345, 346, 347, 348, 349, 350}, {339, 341, 342, 340, 343, 344},
                         {439, 440, 441, 442, 443, 444}, {169, 170, 171, 253, 254, 255}, {166, 167, 168, 250, 251, 252},
                         {175, 176, 177, 259, 260, 261}, {172, 173, 174, 256, 257, 258}, {361, 362, 368, 369, 370, 371}};
  for (const auto& set : sets) {
    int last = 0;
    for (int i = 0; i < 6; ++i) {
      CBasicImage im;
      ASSERT_TRUE(im.LoadFromResource(set[i])) << set[i];
      if (i % 3) {
        EXPECT_GT(im.m_width, last) << set[i];
      }
      last = im.m_width;
    }
  }
}

TEST_F(DispWndTest, ButtonsAndDragsPostToTheScreen)
{
  CLabelWnd w(CRect(0, 0, 600, 400), &host);
  w.CreateZoneButtons();
  w.CreateCorrectionButton(0, 1);
  test::Click(w.m_ZoneLargerButton, CPoint(10, 10));
  test::Click(w.m_ZoneSmallerButton, CPoint(10, 10));
  test::Click(w.m_CorrectionButton, CPoint(10, 10));
  test::RunUntilIdle();
  for (UINT msg : {(UINT)WM_ZONE_INCREASE, (UINT)WM_ZONE_DECREASE, (UINT)WM_CORRECTION_CYCLE}) {
    auto got = host.Of(msg);
    ASSERT_EQ(got.size(), 1u) << msg;
    EXPECT_EQ(got[0].wParam, (WPARAM)&w);
    EXPECT_EQ(got[0].lParam, 0);
  }

  // The first move only arms the leave notification, even with the button down.
  w.m_Is3D = 1;
  test::Drag(&w, CPoint(30, 200));
  test::RunUntilIdle();
  EXPECT_EQ(w.m_RotZ, 0);
  EXPECT_EQ(w.m_LastMouse, CPoint(30, 200));
  EXPECT_TRUE(host.Of(WM_VIEW_ROTATED).empty());
  const int before = w.repaints;
  test::Drag(&w, CPoint(400, 190));  // 370 pixels to the right, 10 up
  test::RunUntilIdle();
  EXPECT_EQ(w.m_RotZ, 350);  // (0 − 370) mod 360
  EXPECT_EQ(w.m_RotX, 10);
  EXPECT_EQ(w.repaints, before + 1);
  ASSERT_EQ(host.Of(WM_VIEW_ROTATED).size(), 1u);
  EXPECT_EQ(host.Of(WM_VIEW_ROTATED)[0].wParam, (WPARAM)&w);
  // Moves without the button, or on a flat display, turn nothing.
  test::MoveMouse(&w, CPoint(100, 100));
  w.m_Is3D = 0;
  test::Drag(&w, CPoint(200, 300));
  test::RunUntilIdle();
  EXPECT_EQ(w.m_RotZ, 350);
  EXPECT_EQ(host.Of(WM_VIEW_ROTATED).size(), 1u);
  test::LeaveWindow(&w);
  test::RunUntilIdle();
  EXPECT_EQ(w.m_LastMouse, CPoint(1000000000, 1000000000));
}

// The label area of two windows: the same pixels or not.
bool SamePicture(CDispWnd& a, CDispWnd& b)
{
  return std::memcmp(a.m_MemDC.m_RGBData, b.m_MemDC.m_RGBData, (size_t)a.m_h * a.m_MemDC.Stride()) == 0;
}

TEST_F(DispWndTest, TypeLinesJoinedOrStackedAndTitleRow)
{
  CLabelWnd joined(CRect(0, 0, 400, 300), &host), written(CRect(0, 0, 400, 300), &host);
  joined.m_StackTypeLines = 0;
  joined.m_TypeLines[0] = L"A";
  joined.m_TypeLines[2] = L"C";
  joined.Repaint();
  written.m_TypeLines[0] = L"A   C";
  written.Repaint();
  EXPECT_TRUE(SamePicture(joined, written));
  written.m_TypeLines[0] = L"A C";
  written.Repaint();
  EXPECT_FALSE(SamePicture(joined, written));

  // A title row replaces the type lines.
  CLabelWnd titled(CRect(0, 0, 400, 300), &host), plain(CRect(0, 0, 400, 300), &host);
  titled.m_TypeLines[0] = L"TOTAL Wavefront Map";
  titled.m_Title[0] = L"OD";
  titled.m_Title[2] = L"Right";
  titled.Repaint();
  plain.m_Title[0] = L"OD";
  plain.m_Title[2] = L"Right";
  plain.Repaint();
  EXPECT_TRUE(SamePicture(titled, plain));
  // Only the titled one is kept: the others, stacked over the same place, go from sight.
  for (CLabelWnd* other : {&joined, &written, &plain}) other->ShowWindow(SW_HIDE);
  SaveRender(&titled, "disp-title");
}

// A value block is one box: a label of the picture that slips between its rows lies on it as
// surely as one over its texts, and its own rows never collide with it.
TEST_F(DispWndTest, ValueBlocksAreBoxesThatThePicturesLabelsKeepOff)
{
  class CPictureWnd : public CDispWnd {
  public:
    using CDispWnd::CDispWnd;
    void RepaintMemDC() override
    {
      ClearBackground();
      CMFont small(8, 400, L"Arial");
      m_MemDC.DrawTextAligned(L"30", CRect(labelX, 232, labelX + 40, 243), &small, 0xFFFFFF, 0, (COLORREF)-1);
      DrawLabels();
    }
    int labelX = 0;
  };
  // 400 x 300: the lower right block's rows take the least type, 13 px high, and end at 296, so
  // rows 0 and 2 (no descenders) leave row 1, from 231 to 244, empty between them.
  const struct {
    int labelX;
    bool onBlock;
  } cases[] = {{350, true}, {100, false}};
  for (const auto& c : cases) {
    korvane::ui::test::CheckTextCollisions(true);
    CPictureWnd w(CRect(0, 0, 400, 300), &host);
    w.labelX = c.labelX;
    w.m_BottomRight[0] = L"SE -1.25 D";
    w.m_BottomRight[2] = L"CYL -0.50 D";
    w.Repaint();
    std::vector<std::string> found;
    for (const auto& f : korvane::ui::test::TextCollisions()) found.push_back(DescribeTextFinding(f));
    ASSERT_EQ(found.size(), c.onBlock ? 1u : 0u) << c.labelX << (found.empty() ? "" : ": " + found[0]);
    if (c.onBlock) { EXPECT_NE(found[0].find("\"30\" at"), std::string::npos) << found[0]; }
    if (c.onBlock) { EXPECT_NE(found[0].find("[value block]"), std::string::npos) << found[0]; }
  }
}

TEST_F(DispWndTest, LabelsInPrintColoursAndTheSubtitleTurnsOrangeOnlyWhilePrinting)
{
  CLabelWnd w(CRect(0, 0, 500, 300), &host);
  w.m_Subtitle = L"Subtitle";
  w.m_TypeLines[0] = L"TOTAL Wavefront Map";
  w.m_TypeLines[1] = L"Second line";
  w.m_TopRight[0] = L"Orlith Index";
  w.m_BottomRight[5] = L"Bottom right";
  w.m_BottomLeft[10] = L"Bottom left";
  w.m_BottomLeftColors[10] = RGB(0, 255, 0);
  w.Repaint();
  SaveRender(&w, "disp-labels");
  auto colours = [&] {
    std::set<COLORREF> seen;
    for (int y = 0; y < w.m_h; ++y)
      for (int x = 0; x < w.m_w; ++x) seen.insert(w.m_MemDC.GetPixel(x, y));
    return seen;
  };
  std::set<COLORREF> screen = colours();
  EXPECT_TRUE(screen.count(RGB(255, 255, 0)));  // 0x00FFFF, yellow
  EXPECT_FALSE(screen.count(RGB(255, 143, 0)));
  EXPECT_TRUE(screen.count(RGB(255, 255, 255)));
  EXPECT_TRUE(screen.count(RGB(0, 255, 0)));
  g_Printing = 1;
  w.Repaint();
  g_Printing = 0;
  std::set<COLORREF> printed = colours();
  EXPECT_TRUE(printed.count(RGB(255, 143, 0)));  // 0x008FFF, orange
  EXPECT_FALSE(printed.count(RGB(255, 255, 0)));
  EXPECT_TRUE(printed.count(RGB(0, 0, 0)));
  w.Repaint();
  EXPECT_TRUE(colours().count(RGB(255, 255, 0)));
}

// Two bottom-right lines (the last two of the six rows) beside a label of the picture: a line
// gives way only to a label that reaches it in its own row, and never below the least type.
// Window 400 x 500: font R(500 × 0.045 × 0.9) = 20, rows of R(0.9 × 20) = 18 from 496 up, so the
// short line fills 460..478, the long one 478..496, both end at 395.
TEST_F(DispWndTest, BottomRightLinesGiveWayOnlyToALabelThatReachesThem)
{
  const CString shortLine = L"Ref Surface", longLine = L"R0 = 6.85 mm, Q = 0.00";
  int shortStart = 0, longStart = 0;
  {
    CLabelWnd probe(CRect(0, 0, 400, 500), &host);
    CMFont font(20, 400, L"Arial");
    CFont* old = probe.m_MemDC.SelectObject(&font);
    shortStart = 395 - probe.m_MemDC.GetTextExtent(shortLine).cx;
    longStart = 395 - probe.m_MemDC.GetTextExtent(longLine).cx;
    probe.m_MemDC.SelectObject(old);
  }
  ASSERT_LT(longStart + 40, shortStart);
  struct Case {
    const char* what;
    CRect label;
    bool smaller;
  };
  const Case cases[] = {
    {"a label in the empty rows above", CRect(longStart, 400, 390, 420), false},
    {"a label in the short line's row, short of its start", CRect(200, 462, shortStart - 10, 476), false},
    {"a label reaching the short line", CRect(200, 462, shortStart + 20, 476), true},
    {"a label reaching the long line", CRect(100, 480, longStart + 40, 494), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLabelWnd w(CRect(0, 0, 400, 500), &host);
    w.m_BottomRight[4] = shortLine;
    w.m_BottomRight[5] = longLine;
    w.keepOut = {c.label};
    std::vector<DCTextEntry> log;
    w.m_MemDC.SetTextLog(&log);
    w.Repaint();
    w.m_MemDC.SetTextLog(nullptr);
    int font = 0;
    for (const DCTextEntry& e : log)
      if (e.text == longLine) font = e.fontHeight;
    if (c.smaller) {
      EXPECT_GE(font, LeastTypeHeight());
      EXPECT_LT(font, 20);
    } else {
      EXPECT_EQ(font, 20);
    }
  }
}

// A small window's lower right block (the angle lines) keeps the least type, on rows no lower
// than its type; its pure blue on the black ground is lightened to (94, 94, 255) or so, the
// luminance 0.175 that 4.5:1 on black takes, with its hue kept.
TEST_F(DispWndTest, BottomRightLinesKeepTheLeastTypeInASmallWindow)
{
  CLabelWnd w(CRect(0, 0, 300, 200), &host);
  w.m_BottomRight[0] = L"Angle Alpha";
  w.m_BottomRight[1] = L"(X, Y) = (0.100, -0.200)";
  w.m_BottomRight[2] = L"(R, A) = (0.224, 297)";
  for (int i = 0; i < 3; ++i) w.m_BottomRightColors[i] = RGB(0, 0, 255);
  w.m_BottomBkColor = RGB(0, 0, 0);
  std::vector<DCTextEntry> log;
  w.m_MemDC.SetTextLog(&log);
  w.Repaint();
  w.m_MemDC.SetTextLog(nullptr);
  std::vector<DCTextEntry> lines;
  for (const DCTextEntry& e : log)
    if (e.text == w.m_BottomRight[0] || e.text == w.m_BottomRight[1] || e.text == w.m_BottomRight[2]) lines.push_back(e);
  ASSERT_EQ(lines.size(), 3u);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_GE(TypeSizeOf(lines[k].fontHeight), kLeastTypeSize) << WideToUtf8(lines[k].text.str());
    if (k > 0) { EXPECT_GE(lines[k].rect.top - lines[k - 1].rect.top, TypeSizeOf(lines[k].fontHeight)) << WideToUtf8(lines[k].text.str()); }
    const COLORREF c = lines[k].color;
    EXPECT_EQ(GetBValue(c), 255);
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_NEAR(GetRValue(c), 94, 3) << "lightened just to 4.5:1";
  }
}

class ChartTest : public ControlTest {
protected:
  static Matrix<CString> Texts(std::initializer_list<const wchar_t*> list)
  {
    Matrix<CString> m;
    m.Create((int)list.size());
    int i = 0;
    for (const wchar_t* t : list) m.data[i++] = t;
    return m;
  }
  // Rows where the column at x holds the colour.
  static std::vector<int> Rows(CChartWnd& w, int x, COLORREF c)
  {
    std::vector<int> rows;
    for (int y = 1; y < w.m_h - 1; ++y)  // inside the frame
      if (w.m_MemDC.GetPixel(x, y) == c) rows.push_back(y);
    return rows;
  }
};

TEST_F(ChartTest, SeriesLegendAndGrids)
{
  CChartWnd w(CRect(0, 0, 600, 400), &host);
  w.m_Legend = Texts({L"SE", L"Sphere", L"Cylinder"});
  unsigned long colours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  w.m_Colors.Create(6, 1, colours);
  w.m_XTitle = L"Exam";
  w.m_YTitle = L"D";
  w.m_XLabelsBottom = Texts({L"1", L"2", L"3", L"4"});
  w.m_XLabelsTop = Texts({L"03/01", L"03/02", L"03/05", L"03/09"});
  w.m_YLabels = Texts({L"-2", L"-1", L"0", L"1", L"2"});
  w.m_YMin = -2;
  w.m_YMax = 2;
  w.m_Data.Create(4, 3);
  const double data[4][3] = {{-1, 0.5, -1.5}, {-0.75, 0.25, -1.25}, {-0.5, 0.5, -1.5}, {-1.25, 0, -1}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) w.m_Data(i, k) = data[i][k];
  w.Repaint();
  SaveRender(&w, "chart");
  // Five horizontal lines between yt = 72 and yb = 344, the one of 0 in the text colour.
  const int x = 150;
  std::vector<int> grey = Rows(w, x, RGB(64, 64, 64)), white = Rows(w, x, RGB(255, 255, 255));
  EXPECT_EQ(grey, (std::vector<int>{72, 140, 276, 344}));
  EXPECT_NE(std::find(white.begin(), white.end(), 208), white.end());
  // The series are drawn in their colours.
  std::set<COLORREF> seen;
  for (int y = 0; y < w.m_h; ++y)
    for (int xx = 0; xx < w.m_w; ++xx) seen.insert(w.m_MemDC.GetPixel(xx, y));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(seen.count((COLORREF)colours[k])) << k;
}

TEST_F(ChartTest, EqualLimitsGiveTwoGridLinesAndTooFewPointsNoSeries)
{
  for (int points : {0, 1, 2}) {
    CChartWnd w(CRect(0, 0, 500, 300), &host);
    unsigned long colour = 0x0000FF;
    w.m_Colors.Create(1, 1, &colour);
    w.m_Legend = Texts({L"Series"});
    w.m_YMin = w.m_YMax = 3;
    if (points) {
      w.m_Data.Create(points, 1);
      for (int i = 0; i < points; ++i) w.m_Data(i, 0) = 3.5;
      w.m_XLabelsBottom = Texts({L"1", L"2"});
    }
    w.Repaint();
    EXPECT_EQ(w.m_YMax, 4) << points;
    EXPECT_EQ(Rows(w, 250, RGB(64, 64, 64)), (std::vector<int>{54, 258})) << points;
    // The legend is red; the series adds red inside the plot only from two points on.
    int red = 0;
    for (int y = 60; y < 250; ++y)
      for (int x = 60; x < 440; ++x) red += w.m_MemDC.GetPixel(x, y) == RGB(255, 0, 0);
    EXPECT_EQ(red > 0, points >= 2) << points;
  }
}

TEST_F(ChartTest, DialogGridsByIndexAndByLabels)
{
  struct Case {
    std::vector<double> x, y;
    int verticals;
  } cases[] = {
      {{}, std::vector<double>(21, 0.0), 11},
      {{-10, -5, 0, 5, 10}, {0.1, 0.2, 0.3}, 5},
      {{}, {2.0}, 1},  // one value: no spacing to divide, the index lines all at 0, no series
      {{7}, {1.0, 2.0}, 1},
  };
  for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n) {
    const Case& c = cases[n];
    CChartDlg dlg(&host);
    if (!c.x.empty()) dlg.m_XValues.Create((int)c.x.size(), 1, c.x.data());
    dlg.m_YValues.Create((int)c.y.size(), 1, c.y.data());
    CBitmap shot;
    test::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      test::RunUntilIdle(200);
      Render(&d, shot);
      if (n == 0) SaveRender(&d, "chart-dialog");
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_GT(shot.GetWidth(), 0);
    // Vertical grid lines: grey columns along a row between the horizontal lines.
    CRect client;
    const int W = shot.GetWidth(), H = shot.GetHeight();
    const int y = RoundToInt(0.9 * H) - 3;
    int lines = 0;
    bool in = false;
    for (int x = 0; x < W; ++x) {
      bool grey = PixelAt(shot, x, y) == RGB(64, 64, 64);
      lines += grey && !in;
      in = grey;
    }
    EXPECT_EQ(lines, c.verticals) << n;
    int orange = 0;
    for (int yy = 0; yy < H; ++yy)
      for (int x = 0; x < W; ++x) orange += PixelAt(shot, x, yy) == RGB(255, 143, 0);
    EXPECT_EQ(orange > 0, c.y.size() >= 2) << n;
  }
}

// A window's paint goes into what the screen shows as the window's own render of the same
// picture draws it: in its place in the top-level window, under its buttons, and an update of
// part of it leaves the rest as it was.
TEST_F(DispWndTest, APaintShowsOnTheScreenAsTheWindowRendersIt)
{
  CPatternWnd w(CRect(37, 21, 437, 321), &host);
  w.CreateZoneButtons();
  w.Repaint();
  test::RunUntilIdle();
  CBitmap shown, rendered;
  ASSERT_TRUE(test::ShownOnScreen(&w, shown));
  ASSERT_TRUE(test::RenderToBitmap(&w, rendered));
  EXPECT_EQ(Differing(shown, rendered), "") << "a whole paint";

  // A new picture, shown in two rectangles only: there the new one, elsewhere (between them
  // too) the old.
  w.seed = 91;
  w.RepaintMemDC();
  const CRect parts[2] = {CRect(50, 40, 170, 130), CRect(210, 150, 330, 230)};
  for (const CRect& part : parts) w.InvalidateRect(&part, FALSE);
  w.UpdateWindow();
  CBitmap after, renderedAfter;
  ASSERT_TRUE(test::ShownOnScreen(&w, after));
  ASSERT_TRUE(test::RenderToBitmap(&w, renderedAfter));
  CBitmap expected;
  ASSERT_TRUE(expected.CreateDIBSection(shown.GetWidth(), shown.GetHeight()));
  const int stride = CBitmap::Stride(shown.GetWidth());
  for (int y = 0; y < shown.GetHeight(); ++y)
    for (int x = 0; x < shown.GetWidth(); ++x) {
      const size_t at = (size_t)(shown.GetHeight() - 1 - y) * stride + 3 * (size_t)x;
      const bool updated = parts[0].PtInRect(CPoint(x, y)) || parts[1].PtInRect(CPoint(x, y));
      const CBitmap& from = updated ? renderedAfter : shown;
      std::copy(from.GetBits() + at, from.GetBits() + at + 3, expected.GetBits() + at);
    }
  EXPECT_EQ(Differing(after, expected), "") << "an update of two parts";
}

}  // namespace
