// The RMS display: the term table (full and compact) with its grade colours, bars and scale, the
// panels with their texts and maps, the 3-D columns, the zoom and details buttons and the
// creator reached through the summary screens' hook.
#include "display/Btn.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "foundation/WorkerPool.h"
#include "platform/gl/GL.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/DetailShared.h"
#include "screens/detail/RMSWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"
#include "settings/RunState.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>
#include <cstring>

namespace {

using namespace korvane::test;

// Sets surface terms in microns, paints the RMS display and checks the bitmap against a layout
// worked out again here, so table, bars, panels and columns are tested by position and colour.
// Make fixes the surface radius first, because SetTerm divides by it; a test then sets terms,
// calls RepaintMemDC and samples pixels. TableLayout turns a term and a column into the rectangle
// to sample. Zoom and details presses are read from the messages the host records, once the
// message queue has run. Printing, edition and GL failure are global state that the fixture puts
// back.
constexpr COLORREF kWhite = 0xFFFFFF, kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0),
                   kOrange = RGB(255, 143, 0), kGrid = RGB(64, 64, 64);

// Term i of the surface set to um microns.
void SetTerm(CZernikeSurface& s, int i, double um) { s.m_c[i] = um * g_ZernikeNorm[i] / s.m_r; }

// Where the table puts its columns and rows, as the display lays them out.
struct TableLayout {
  int W, H;
  bool compact;
  std::vector<double> edges;
  TableLayout(int w, int h, bool c) : W(w), H(h), compact(c)
  {
    // Column widths as fractions of W, the bar area last: six columns in full, four in the compact
    // form. At W = 600 the full bar area starts at 0.409 × 600 = 245.4 and is 342 pixels wide.
    const std::vector<double> full{0.044, 0.039, 0.039, 0.175, 0.097, 0.57}, small{0.054, 0.28, 0.15, 0.47};
    edges.push_back(0.015 * W);
    for (double width : compact ? small : full) edges.push_back(edges.back() + width * W);
  }
  int Columns() const { return (int)edges.size() - 1; }
  int BarLeft() const { return RoundToInt(edges[Columns() - 1]); }
  double BarWidth() const { return edges[Columns()] - edges[Columns() - 1]; }
  // Top and bottom (exclusive) of term i's row.
  std::pair<int, int> Row(int term) const
  {
    // The header takes the first row height from 0.05 W on, each term adds a row, and each new
    // order adds a gap of 0.008 W. Full table at W = 600, term 5: 30 + 3 × 14.7 + 4.8 = 78.9, so
    // the row runs from 79 to 95. Compact rows depend on the window's height instead.
    const double h = compact ? H / 14.5 : 0.0245 * W;
    double y = 0.05 * W;
    for (int i = 3; i <= term; ++i) {
      // The compact table has no defocus row, so term 4 must not move the later rows; asking for
      // it there gives term 3's row.
      if (compact && i == 4) continue;
      y += h;
      if (g_ZernikeN[i] != g_ZernikeN[i - 1]) y += 0.008 * W;
    }
    // The extra pixel takes in the bottom border, which the next row of the same order shares as
    // its top.
    return {RoundToInt(y), RoundToInt(y + h + 1)};
  }
  // Term i's row inside the given column (0 z, ... the bar area last), without its borders.
  CRect Cell(int term, int column) const
  {
    const auto [top, bottom] = Row(term);
    return CRect(RoundToInt(edges[column]) + 1, top + 1, RoundToInt(edges[column + 1]), bottom - 1);
  }
};

// Pixels of text (anti-aliased) or lines brighter than mid-grey.
int CountBright(const CMemWnd& w, const CRect& r)
{
  // 384 is 3 × 128 over the summed channels. White and yellow pass; grid grey (192) and pure red
  // (255) do not.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = MemPixel(w, x, y);
      n += GetRValue(c) + GetGValue(c) + GetBValue(c) > 384;
    }
  return n;
}

int CountIn(const CMemWnd& w, const CRect& r, COLORREF color)
{
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += MemPixel(w, x, y) == color;
  return n;
}

// How many pixels long the bar of the row is: up to its last pixel of the colour in the two
// middle lines of the row (one of them is clear of the dotted micron lines).
int BarLength(const CMemWnd& w, const TableLayout& t, int term, COLORREF color)
{
  const auto [top, bottom] = t.Row(term);
  // Gaps are allowed, since dotted lines cross the bar: the last match decides. No match leaves
  // last at left - 1 and gives 0. The scan goes 10 pixels past the bar area, so an arrowhead of
  // the same colour would lengthen the result.
  const int y = (top + bottom) / 2, left = t.BarLeft();
  int last = left - 1;
  for (int x = left; x < left + RoundToInt(t.BarWidth()) + 10; ++x)
    if (MemPixel(w, x, y) == color || MemPixel(w, x, y + 1) == color) last = x;
  return last + 1 - left;
}

class RmsWndTest : public ControlTest {
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // The edition decides whether the full table can appear, so it is fixed at 1 and the previous
    // value is restored in TearDown.
    edition = g_Edition;
    SetEdition(1);
  }
  void TearDown() override
  {
    g_Printing = 0;
    SetContextCreationFails(false);
    SetEdition(edition);
  }
  // Table mode is the default; 0 gives the panels. The default radius of 3000 µm matches the 6.00
  // mm in the text line. A second call destroys the window of the first, so its reference must not
  // be used any more.
  CRMSWnd& Make(int w = 600, int h = 500, double radius = 3000, int table = 1)
  {
    wnd = std::make_unique<CRMSWnd>(CRect(0, 0, w, h), &host);
    wnd->surface.m_r = radius;
    wnd->tableMode = table;
    wnd->m_TypeLines[0] = L"Root Mean Square";
    wnd->m_TypeLines[1] = L"Total";
    wnd->m_TypeLines[2] = L"6.00 mm";
    wnd->CreateZoomButtons();
    return *wnd;
  }
  std::unique_ptr<CRMSWnd> wnd;
  int edition = 1;
};

TEST(RmsRowColorTest, GradesTermsAndPairsAtTheSurfaceRadius)
{
  // The value is put on term, then row is graded. A pair shares one grade, as 7 with 8 or 20 with
  // 15. The same 0.33 µm is yellow at radius 3000 and red at 2500, so the grade depends on the
  // radius. A negative value is graded by its size, and 2 µm of defocus stays white.
  struct Case {
    int term;
    double um, radius;
    int row;
    COLORREF color;
  } cases[] = {
      {7, 0.33, 3000, 7, kYellow}, {7, 0.33, 3000, 8, kYellow}, {7, 0.33, 2500, 7, kRed},
      {7, 0.33, 2500, 8, kRed},    {7, 0.33, 3000, 6, kWhite},  {12, 0.26, 2000, 12, kRed},
      {12, 0.26, 3000, 12, kWhite}, {12, 0.30, 2500, 12, kYellow}, {20, 0.18, 2000, 15, kYellow},
      {27, 0.41, 3000, 21, kRed},   {4, 2.0, 3000, 4, kWhite},     {13, -0.2, 2000, 11, kYellow},
      // A value printed as the threshold counts as reaching it.
      {9, 0.39995, 3000, 6, kRed},
  };
  for (const Case& c : cases) {
    CZernikeSurface s;
    s.m_r = c.radius;
    SetTerm(s, c.term, c.um);
    EXPECT_EQ(RmsRowColor(s, c.row), c.color) << c.term << " " << c.um << " " << c.radius << " row " << c.row;
  }
  CZernikeSurface s;
  s.m_r = 3000;
  SetTerm(s, 7, 0.33);
  g_Printing = 1;
  EXPECT_EQ(RmsRowColor(s, 8), kOrange);
  EXPECT_EQ(RmsRowColor(s, 6), 0u);
  // Reset by hand, as this test has no fixture to do it.
  g_Printing = 0;
}

TEST_F(RmsWndTest, FullTableColoursGradedRowsAndDrawsSignedBars)
{
  CRMSWnd& w = Make();
  SetTerm(w.surface, 7, 0.33);
  SetTerm(w.surface, 12, -0.5);
  SetTerm(w.surface, 4, 1.0);
  w.RepaintMemDC();
  SaveRender(&w, "rms-table-full");
  const TableLayout t(600, 500, false);
  // Rows 7 and 8 are yellow in every text cell; their neighbours white.
  for (int row : {7, 8}) {
    EXPECT_GT(CountIn(w, t.Cell(row, 3), kYellow), 10) << row;
    EXPECT_GT(CountIn(w, t.Cell(row, 0), kYellow), 3) << row;
    EXPECT_EQ(CountIn(w, t.Cell(row, 3), kWhite), 0) << row;
  }
  EXPECT_EQ(CountIn(w, t.Cell(6, 3), kYellow), 0);
  EXPECT_GT(CountIn(w, t.Cell(6, 3), kWhite), 10);

  // The bars: c7 red, c12 blue, each RoundToInt(|c| × A / 3) + 1 long; c6 only its 1-pixel stub.
  const int left = t.BarLeft();
  struct Bar {
    int term;
    double um;
    COLORREF color;
  } bars[] = {{7, 0.33, kRed}, {12, 0.5, kBlue}, {4, 1.0, kRed}, {5, 0.0, kRed}};
  // At 342 pixels for 3 µm the lengths are 39 for 0.33, 58 for 0.5 and 115 for 1.0, with one pixel
  // of tolerance. A zero term's stub is covered by the 0 line, so its red length is 0.
  for (const Bar& b : bars) {
    const auto [top, bottom] = t.Row(b.term);
    if (b.um == 0) {  // a 1-pixel bar under the scale's 0 line
      EXPECT_EQ(BarLength(w, t, b.term, kRed), 0);
      continue;
    }
    EXPECT_NEAR(BarLength(w, t, b.term, b.color), RoundToInt(b.um * t.BarWidth() / 3) + 1, 1) << b.term;
    // From 2 pixels below the row's top to 2 above its bottom.
    EXPECT_EQ(MemPixel(w, left + 1, top + 2), b.color) << b.term;
    EXPECT_NE(MemPixel(w, left + 1, top + 1), b.color) << b.term;
  }
  // Row scale: solid lines at 0 and 3 µm over the row, dotted lines at 1 and 2.
  const auto [top, bottom] = t.Row(10);
  // The lines fall on x = 245, 359, 473 and 587. A solid one fills the row's inside, with one
  // pixel allowed to be missing; a dotted one has about half of it.
  for (int u = 0; u <= 3; ++u) {
    const int x = RoundToInt(left + u * t.BarWidth() / 3);
    int grid = 0;
    for (int y = top + 1; y < bottom - 1; ++y) grid += MemPixel(w, x, y) == kGrid;
    if (u == 0 || u == 3) { EXPECT_GE(grid, bottom - top - 3) << u; }
    else { EXPECT_NEAR(grid, (bottom - top - 6) / 2 + 1, 1) << u; }
  }
}

TEST_F(RmsWndTest, ValueCellShowsTheMagnitudeWithoutSign)
{
  CRMSWnd& w = Make();
  const TableLayout t(600, 500, false);
  SetTerm(w.surface, 12, 0.456);
  w.RepaintMemDC();
  std::vector<COLORREF> positive;
  const CRect cell = t.Cell(12, 4);
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x) positive.push_back(MemPixel(w, x, y));
  // Only the sign changes between the two paintings, so a minus sign would show as differing
  // pixels in the value cell, while the bar beside it turns blue.
  SetTerm(w.surface, 12, -0.456);
  w.RepaintMemDC();
  size_t k = 0, differ = 0;
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x) differ += positive[k++] != MemPixel(w, x, y);
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(std::count(positive.begin(), positive.end(), kRed), 10);  // 0.456 µm is graded red
  EXPECT_GT(CountIn(w, t.Cell(12, 5), kBlue), 20);
}

TEST_F(RmsWndTest, HeaderScaleLabelsEveryStepOfTheRange)
{
  // Labels thin out as the range grows: each micron up to 3, every second at 12, every third at
  // 25. The loop below stops before the range itself, so a label at the right end is not checked.
  struct Case {
    int range;
    std::vector<int> labelled;
  } cases[] = {{12, {2, 4, 6, 8, 10, 12}}, {1, {1}}, {3, {1, 2, 3}}, {25, {3, 6, 9, 12, 15, 18, 21, 24}}};
  CRMSWnd& w = Make();
  const TableLayout t(600, 500, false);
  // The header row: top 30, bottom 0.0745 × 600 + 1 = 45.7, rounded to 46. The 0.0745 is the 0.05
  // margin plus the row height of 0.0245.
  const int left = t.BarLeft(), top = RoundToInt(0.05 * 600), bottom = RoundToInt(0.0745 * 600 + 1);
  for (const Case& c : cases) {
    w.range = c.range;
    w.RepaintMemDC();
    if (c.range == 12) SaveRender(&w, "rms-table-range12");
    for (int u = 1; u < c.range; ++u) {
      const int x = RoundToInt(left + u * t.BarWidth() / c.range);
      const bool labelled = std::find(c.labelled.begin(), c.labelled.end(), u) != c.labelled.end();
      EXPECT_EQ(MemPixel(w, x, top + 3) == kGrid, labelled) << c.range << " at " << u;
      // The label's digits end just left of its line (narrower steps leave no room to tell).
      if (c.range <= 12) {
        // At range 12 a step is 28.5 pixels wide, enough for the strip examined here; at 25 it is
        // only 13.7.
        EXPECT_EQ(CountBright(w, CRect(x - 12, top + 1, x - 1, bottom - 1)) > 3, labelled) << c.range << " at " << u;
      }
      // Every whole micron has its dotted line in the rows.
      const auto [rowTop, rowBottom] = t.Row(20);
      (void)rowBottom;
      // Two neighbouring pixels are tried because a dotted line has a gap at one of them.
      EXPECT_TRUE(MemPixel(w, x, rowTop + 3) == kGrid || MemPixel(w, x, rowTop + 4) == kGrid) << c.range << " " << u;
    }
  }
}

TEST_F(RmsWndTest, TermBeyondTheRangeFillsTheBarAndGetsAnArrowhead)
{
  CRMSWnd& w = Make();
  SetTerm(w.surface, 8, 1.5);
  SetTerm(w.surface, 9, 0.9);
  w.SetRange(1);
  EXPECT_EQ(w.zoomInButton->m_Enabled, 0);
  w.RepaintMemDC();
  SaveRender(&w, "rms-table-range1");
  const TableLayout t(600, 500, false);
  const int end = t.BarLeft() + RoundToInt(t.BarWidth()) + 1;
  const auto [top, bottom] = t.Row(8);
  // Half way down the bar, which keeps 2 pixels clear of the row at top and bottom. The arrowhead
  // shows here at end + 3 but not at the bar's top edge, which tells it from a bar drawn too long.
  const int mid = top + 2 + (bottom - top - 4) / 2;
  EXPECT_EQ(MemPixel(w, end - 2, mid), kRed);
  EXPECT_EQ(MemPixel(w, end + 3, mid), kRed);  // the arrowhead beyond the bar area
  EXPECT_NE(MemPixel(w, end + 3, top + 2), kRed);
  const auto [top9, bottom9] = t.Row(9);
  EXPECT_NE(MemPixel(w, end + 3, (top9 + bottom9) / 2), kRed);
}

TEST_F(RmsWndTest, CompactTableLeavesOutDefocusAndTheOrderColumns)
{
  // Lines expected: 2 for the frame, 2 for the header, and for each order its rows plus one. Full,
  // orders 2 to 6: 4 + (3 + 4 + 5 + 6 + 7) + 5 = 34. Compact, orders 2 to 4 without defocus: 4 +
  // (2 + 4 + 5) + 3 = 18. Edition 0 gets the compact table even when details are not hidden.
  struct Case {
    int detailsHidden, edition, lines;
  } cases[] = {{0, 1, 34}, {1, 1, 18}, {0, 0, 18}};
  for (const Case& c : cases) {
    SetEdition(c.edition);
    CRMSWnd& w = Make();
    w.detailsHidden = c.detailsHidden;
    SetTerm(w.surface, 4, 0.8);
    SetTerm(w.surface, 5, 0.4);
    w.RepaintMemDC();
    if (c.lines == 18 && c.edition == 1) SaveRender(&w, "rms-table-compact");
    // Horizontal borders down the z column: the frame, the header, then each order's rows.
    const int x = RoundToInt(0.015 * 600) + 2;
    EXPECT_EQ((int)RunsInColumn(w, x, kGrid).size(), c.lines) << c.detailsHidden << " " << c.edition;
    const bool compact = c.lines == 18;
    const TableLayout t(600, 500, compact);
    // The second row is defocus in the full table, astigmatism in the compact one.
    const int term = compact ? 5 : 4;
    EXPECT_NEAR(BarLength(w, t, term, kRed), RoundToInt((compact ? 0.4 : 0.8) * t.BarWidth() / 3) + 1, 1)
        << c.detailsHidden << " " << c.edition;
  }
}

TEST_F(RmsWndTest, ZoomStepsTheRangeAndTellsTheScreen)
{
  CRMSWnd& w = Make();
  EXPECT_EQ(w.range, 3);
  EXPECT_EQ(w.zoomInButton->m_Enabled, 1);
  EXPECT_EQ(w.zoomOutButton->m_Enabled, 1);
  // Zooming out widens the range by one micron. The display tells the host with its own address
  // and the new range, and the queue has to run before the host's list is read.
  w.SendMessage(WM_COMMAND, IDC_ZOOM_OUT, 0);
  w.SendMessage(WM_COMMAND, IDC_ZOOM_OUT, 0);
  korvane::ui::test::RunUntilIdle();
  std::vector<HostMessage> zoom = host.Of(WM_ZOOM_CHANGED);
  ASSERT_EQ(zoom.size(), 2u);
  EXPECT_EQ(zoom[0].wParam, (WPARAM)&w);
  EXPECT_EQ(zoom[0].lParam, 4);
  EXPECT_EQ(zoom[1].lParam, 5);

  // Starts from 5. The last press finds the range at 1 already and changes nothing; zoom out stays
  // enabled throughout.
  struct Step {
    int range, inEnabled;
  } steps[] = {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {1, 0}};
  for (const Step& s : steps) {
    w.SendMessage(WM_COMMAND, IDC_ZOOM_IN, 0);
    EXPECT_EQ(w.range, s.range);
    EXPECT_EQ(w.zoomInButton->m_Enabled, s.inEnabled) << s.range;
    EXPECT_EQ(w.zoomOutButton->m_Enabled, 1);
  }
  korvane::ui::test::RunUntilIdle();
  zoom = host.Of(WM_ZOOM_CHANGED);
  // The list still holds the two messages from zooming out; four more come on the way from 5 to 1.
  ASSERT_EQ(zoom.size(), 6u);  // the press at 1 tells nothing
  EXPECT_EQ(zoom.back().lParam, 1);
  // Zoom out from 1 enables "Zoom in" again; a click reaches the display through the button.
  korvane::ui::test::Click(w.zoomOutButton, CPoint(5, 5));
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(w.range, 2);
  EXPECT_EQ(w.zoomInButton->m_Enabled, 1);
}

TEST_F(RmsWndTest, ZoomButtonFormsSitWhereTheFamilyPutsThem)
{
  CRMSWnd& w = Make(400, 300);
  auto rectOf = [&](CWnd* b) {
    CRect r;
    b->GetWindowRect(&r);
    w.ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(rectOf(w.zoomOutButton), CRect(2, 273, 27, 298));
  EXPECT_EQ(rectOf(w.zoomInButton), CRect(27, 273, 52, 298));
  CRMSWnd small(CRect(0, 0, 400, 300), &host);
  // The range must be set before the buttons are created, which is when zoom in gets its first
  // enabled state.
  small.range = 1;
  small.CreateSmallZoomButtons();
  CRect out, in;
  small.zoomOutButton->GetWindowRect(&out);
  small.zoomInButton->GetWindowRect(&in);
  small.ScreenToClient(&out);
  small.ScreenToClient(&in);
  EXPECT_EQ(out, CRect(280, 3, 295, 18));
  EXPECT_EQ(in, CRect(300, 3, 315, 18));
  EXPECT_EQ(small.zoomInButton->m_Enabled, 0);
  EXPECT_EQ(small.zoomOutButton->m_Tip, CString(L"Zoom out"));
  EXPECT_FALSE(small.m_Rgn.PtInRegion(out.CenterPoint()));
}

TEST(RmsPanelTest, TextsNameSignAndAxisOfEachGroup)
{
  // One term alone is set in each case and one group's panel is asked for. Astigmatism, coma and
  // trefoil show a size and an axis, so a negative term 5 turns the axis from 0 to 90°. Defocus
  // and spherical show a sign, totals neither. A term outside the group gives 0.000, and term 1, a
  // tilt, does not enter the total.
  struct Case {
    int term;
    double um;
    int mask;
    const wchar_t* name;
    const wchar_t* value;
  } cases[] = {
      {3, 0.3, SettingsMask::Astigmatism, L" Astigmatism", L" 0.300 \u00b5 x 45\u00b0"},
      {5, 0.3, SettingsMask::Astigmatism, L" Astigmatism", L" 0.300 \u00b5 x 0\u00b0"},
      {5, -0.3, SettingsMask::Astigmatism, L" Astigmatism", L" 0.300 \u00b5 x 90\u00b0"},
      {4, 1.25, SettingsMask::Defocus, L" Defocus", L" +1.250 \u00b5"},
      {4, -1.25, SettingsMask::Defocus, L" Defocus", L" -1.250 \u00b5"},
      {12, -0.2, SettingsMask::Spherical, L" Spherical", L" -0.200 \u00b5"},
      {12, 0.2, SettingsMask::Spherical, L" Spherical", L" +0.200 \u00b5"},
      {8, 0.1, SettingsMask::Coma, L" Coma", L" 0.100 \u00b5 x 0\u00b0"},
      {7, -0.1, SettingsMask::Coma, L" Coma", L" 0.100 \u00b5 x 270\u00b0"},
      {9, 0.1, SettingsMask::Trefoil, L" Trefoil", L" 0.100 \u00b5 x 0\u00b0"},
      {6, 0.1, SettingsMask::Trefoil, L" Trefoil", L" 0.100 \u00b5 x 30\u00b0"},
      {11, 0.1, SettingsMask::SecondaryAstigmatism, L" Secondary Astigmatism", L" 0.100 \u00b5 x 45\u00b0"},
      {4, 0.5, SettingsMask::Astigmatism, L" Astigmatism", L" 0.000 \u00b5 x 0\u00b0"},
      {4, 0.5, SettingsMask::Total, L" Total", L" 0.500 \u00b5"},
      {1, 5.0, SettingsMask::Total, L" Total", L" 0.000 \u00b5"},
      {20, 0.5, SettingsMask::HoTotal, L" HO Total", L" 0.500 \u00b5"},
      {20, 0.5, SettingsMask::LoTotal, L" LO Total", L" 0.000 \u00b5"},
      // Parts that round to nothing show a bare zero, whatever the sign of the term.
      {4, -0.0004, SettingsMask::Defocus, L" Defocus", L" 0.000 \u00b5"},
      {4, 0.0004, SettingsMask::Defocus, L" Defocus", L" 0.000 \u00b5"},
      {12, -0.0004, SettingsMask::Spherical, L" Spherical", L" 0.000 \u00b5"},
  };
  for (const Case& c : cases) {
    CZernikeSurface s;
    s.m_r = 2500;
    SetTerm(s, c.term, c.um);
    const RmsPanel p = MakeRmsPanel(s, c.mask);
    EXPECT_EQ(p.name, CString(c.name)) << c.term << " " << c.mask;
    EXPECT_EQ(p.value, CString(c.value)) << c.term << " " << c.mask;
  }
  // Only the group's terms stay, without piston and tilts.
  CZernikeSurface s;
  s.m_r = 2500;
  for (int i = 0; i < ZERNIKE_TERMS; ++i) SetTerm(s, i, 0.1);
  const RmsPanel coma = MakeRmsPanel(s, SettingsMask::Coma);
  for (int i = 0; i < ZERNIKE_TERMS; ++i) EXPECT_EQ(coma.part.m_c[i] != 0, i == 7 || i == 8) << i;
  // Two terms of 0.1 µm each: the root of 0.01 + 0.01.
  EXPECT_NEAR(coma.rms, std::sqrt(0.02), 1e-12);
}

TEST_F(RmsWndTest, PanelMapsTakeThePaletteColourOfTheValue)
{
  const int W = 1000, H = 800;
  // The palette step changes with the range, so the same surface must give other colours: 0.5 µm a
  // step at range 3, 0.2 at range 1.
  for (int range : {3, 1}) {
    CRMSWnd& w = Make(W, H, 2500, 0);
    SetTerm(w.surface, 4, 0.4);  // W(centre) = -0.4·√3, W(edge) = +0.4·√3
    SetTerm(w.surface, 3, 0.1);
    w.range = range;
    w.RepaintMemDC();
    SaveRender(&w, range == 3 ? "rms-panels-range3" : "rms-panels-range1");
    const double step = range == 3 ? 0.5 : 0.2;
    EXPECT_DOUBLE_EQ(RmsMapStep(range), step);
    // The total cell (row 1, column 1) and the defocus cell (row 2, column 2).
    const int f = RoundToInt(0.036 * H);
    struct Cell {
      int row, col, mask;
    } cells[] = {{0, 0, SettingsMask::Total}, {1, 1, SettingsMask::Defocus}, {2, 1, SettingsMask::Astigmatism}};
    for (const Cell& c : cells) {
      const double left = 0.014 * W + c.col * 0.243 * W, top = 0.05 * W + c.row * 0.233 * W;
      const int L = RoundToInt(left), R = RoundToInt(left + 0.235 * W), T = RoundToInt(top),
                B = RoundToInt(top + 0.225 * W);
      // The disc's centre moves left to leave 0.036 W for the bar slot, and down to leave two text
      // lines of height f above it.
      const int cx = RoundToInt((L + R - 0.036 * W) / 2), cy = RoundToInt((T + B + 2.0 * f) / 2);
      const int radius = RoundToInt(0.07 * W);
      const RmsPanel p = MakeRmsPanel(w.surface, c.mask);
      // The centre, a point 2 pixels inside the right edge and one half way to the left, so that a
      // wrong scale shows as well as a wrong value.
      for (int dx : {0, radius - 2, -(radius / 2)}) {
        // Pixels per micron of radius, 70 / 2500 = 0.028; dividing by it turns the pixel offset
        // into a position on the surface. With y = 0 the samples keep to the horizontal diameter.
        const double k = radius / 2500.0, x = dx / k, y = 0;
        double v = 0;
        ASSERT_TRUE(p.part.Evaluate(std::hypot(x, y), PolarAngle(y, x), &v, nullptr, nullptr, nullptr, nullptr, nullptr));
        // Fifteen colours, with index 7 starting at zero. Defocus at its centre is -0.4·√3 =
        // -0.693: at step 0.5 that is (-0.693 + 3.5) / 0.5 = 5.6, index 5; at step 0.2 it is 3.5,
        // index 3. Values beyond either end take the end colour.
        const int index = std::clamp((int)std::floor((v + 7 * step) / step), 0, 14);
        EXPECT_EQ(MemPixel(w, cx + dx, cy), g_RmsMapPalette[index]) << range << " cell " << c.mask << " at " << dx;
      }
      // Outside the disc the background stays.
      EXPECT_EQ(MemPixel(w, cx + radius + 1, cy), 0u);
    }
  }
}

TEST_F(RmsWndTest, PanelMapsDrawnOnTheWorkerPoolMatchTheSerialDrawing)
{
  CRMSWnd& w = Make(800, 640, 3000, 0);
  for (int i = 3; i < ZERNIKE_TERMS; ++i) SetTerm(w.surface, i, (i % 3 - 1) * 0.15);
  w.RepaintMemDC();
  const std::vector<BYTE> pooled(w.m_MemDC.m_RGBData, w.m_MemDC.m_RGBData + (size_t)w.m_h * w.m_MemDC.Stride());
  // The call returns the previous setting, which is put back before the comparison, so a failed
  // check cannot leave the pool off.
  const bool before = UseWorkerPool(false);
  w.RepaintMemDC();
  UseWorkerPool(before);
  EXPECT_EQ(0, std::memcmp(pooled.data(), w.m_MemDC.m_RGBData, pooled.size()));
}

TEST_F(RmsWndTest, PanelBarsRiseWithTheRmsAndEmptyCellsStayBlank)
{
  const int W = 1000, H = 800;
  CRMSWnd& w = Make(W, H, 2500, 0);
  SetTerm(w.surface, 7, 0.9);
  SetTerm(w.surface, 12, 4.0);
  w.RepaintMemDC();
  const int bw = RoundToInt(0.15 * 0.235 * W);
  auto barHeight = [&](int row, int col) {
    const double left = 0.014 * W + col * 0.243 * W, top = 0.05 * W + row * 0.233 * W;
    // A column between the slot's dotted lines.
    const int R = RoundToInt(left + 0.235 * W), B = RoundToInt(top + 0.225 * W), x = R - bw + 1 + 2 * (bw / 4);
    // Climbs from the cell's bottom while the column is white; the first other pixel ends the bar.
    int y = B - 2;
    while (MemPixel(w, x, y) == kWhite) --y;
    return B - 1 - y;
  };
  // Coma 0.9 of 3 µm; spherical 4 µm is cut at the range, with its arrowhead above.
  EXPECT_NEAR(barHeight(1, 2), RoundToInt(0.9 * 0.169 * W / 3) + 1, 2);
  EXPECT_NEAR(barHeight(1, 3), RoundToInt(0.169 * W) + 1, 2);
  const double left = 0.014 * W + 3 * 0.243 * W, top = 0.05 * W + 0.233 * W;
  const int R = RoundToInt(left + 0.235 * W), B = RoundToInt(top + 0.225 * W);
  const int barTop = B - RoundToInt(0.169 * W) - 1;
  // Three pixels above a full-height bar, in the middle of the slot, where white can only be the
  // arrowhead.
  EXPECT_EQ(MemPixel(w, R - bw / 2, barTop - 3), kWhite);
  // The empty cells of rows 2 and 3, column 1: nothing drawn.
  for (int row : {1, 2}) {
    const int L = RoundToInt(0.014 * W), T = RoundToInt(0.05 * W + row * 0.233 * W);
    EXPECT_EQ(CountIn(w, CRect(L, T, L + RoundToInt(0.235 * W), T + RoundToInt(0.225 * W)), kGrid), 0) << row;
  }
}

TEST_F(RmsWndTest, ColumnsAreRedForPositiveAndBlueForNegativeTerms)
{
  auto count = [](const CMemWnd& w, auto test) { return CountPixels(w, test); };
  // Colour ranges instead of exact values, as the columns come from a GL picture and not from flat
  // fills.
  auto reddish = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 40 && GetBValue(c) < 40; };
  auto bluish = [](COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 40 && GetGValue(c) < 40; };
  CRMSWnd& w = Make(600, 500);
  w.m_Is3D = 1;
  SetTerm(w.surface, 7, 0.8);
  w.RepaintMemDC();
  SaveRender(&w, "rms-columns-c7");
  EXPECT_GT(count(w, reddish), 100);
  EXPECT_EQ(count(w, bluish), 0);
  EXPECT_EQ(w.m_StackTypeLines, 1);

  // Term 7 is cleared so that the red still found can only come from term 24.
  SetTerm(w.surface, 7, 0.0);
  SetTerm(w.surface, 12, -1.2);
  SetTerm(w.surface, 24, 0.5);
  w.RepaintMemDC();
  SaveRender(&w, "rms-columns-c12");
  EXPECT_GT(count(w, bluish), 100);
  EXPECT_GT(count(w, reddish), 20);

  // A larger term makes a taller column: more of its colour.
  const int before = count(w, bluish);
  SetTerm(w.surface, 12, -2.5);
  w.RepaintMemDC();
  EXPECT_GT(count(w, bluish), before);

  // Without GL: no columns, but the labels and the frame.
  SetContextCreationFails(true);
  w.RepaintMemDC();
  SaveRender(&w, "rms-columns-no-gl");
  EXPECT_EQ(count(w, reddish), 0);
  EXPECT_EQ(count(w, bluish), 0);
  EXPECT_EQ(MemPixel(w, 0, 250), kGrid);
  // The labels sit in the upper left; the middle, where the columns would stand, must have no
  // white.
  EXPECT_GT(CountIn(w, CRect(0, 0, 300, 40), kWhite), 50);
  EXPECT_EQ(CountIn(w, CRect(100, 100, 500, 400), kWhite), 0);
}

TEST_F(RmsWndTest, PrintingDrawsOnWhiteWithOrangeForYellow)
{
  CRMSWnd& w = Make();
  SetTerm(w.surface, 7, 0.33);
  g_Printing = 1;
  w.RepaintMemDC();
  SaveRender(&w, "rms-table-print");
  const TableLayout t(600, 500, false);
  // Below the table, whose last row ends near y = 437, so this is the bare page.
  EXPECT_EQ(MemPixel(w, 300, 490), kWhite);
  EXPECT_GT(CountIn(w, t.Cell(7, 3), kOrange), 10);
  EXPECT_GT(CountIn(w, t.Cell(6, 3), 0u), 10);
  // Borders and scale lines in light grey.
  const auto [top, bottom] = t.Row(10);
  EXPECT_EQ(MemPixel(w, t.BarLeft(), (top + bottom) / 2), RGB(192, 192, 192));
  EXPECT_EQ(MemPixel(w, RoundToInt(0.015 * 600), (top + bottom) / 2), RGB(192, 192, 192));
}

TEST_F(RmsWndTest, CreatorTakesTheRecordAndTheHookStartsAtOneMicron)
{
  RegisterDetailDisplays();
  ASSERT_NE(g_RmsDisplayCreator, nullptr);
  CZernikeSurface surface;
  surface.m_r = 2500;
  SetTerm(surface, 7, 0.3);
  CMapSettings record{};
  record.type = 16;
  record.normalSize = 1;
  record.splitView = 1;
  record.rmsMode = 0;

  // Called directly, the creator starts at a range of 3 µm; through the hook below the display
  // starts at 1, where zoom in is disabled from the first.
  std::unique_ptr<CRMSWnd> direct(CreateRmsDisplay(CRect(0, 0, 600, 500), &host, surface, record));
  EXPECT_EQ(direct->range, 3);
  EXPECT_EQ(direct->zoomInButton->m_Enabled, 1);
  EXPECT_EQ(direct->m_Type, 16);
  EXPECT_EQ(direct->tableMode, 1);
  EXPECT_EQ(direct->detailsHidden, 0);
  EXPECT_EQ(direct->m_TypeLines[0], CString(L"Root Mean Square"));
  EXPECT_DOUBLE_EQ(direct->surface.m_c[7], surface.m_c[7]);
  ASSERT_NE(direct->m_DetailsButton, nullptr);
  EXPECT_EQ(direct->m_DetailsButton->m_Tip, CString(L"Hide Details"));

  // The details button asks the screen to toggle, with the range.
  korvane::ui::test::Click(direct->m_DetailsButton, CPoint(5, 5));
  korvane::ui::test::RunUntilIdle();
  std::vector<HostMessage> toggles = host.Of(WM_TOGGLE_DETAILS);
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0].wParam, (WPARAM)direct.get());
  EXPECT_EQ(toggles[0].lParam, 3);

  record.rmsMode = 1;
  std::unique_ptr<CDispWnd> hooked(CreateRmsDisplayThroughHook(CRect(0, 0, 600, 500), &host, surface, record));
  auto* w = dynamic_cast<CRMSWnd*>(hooked.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->range, 1);
  EXPECT_EQ(w->zoomInButton->m_Enabled, 0);
  EXPECT_EQ(w->detailsHidden, 1);
  ASSERT_NE(w->m_DetailsButton, nullptr);
  EXPECT_EQ(w->m_DetailsButton->m_Tip, CString(L"Show Details"));
  w->m_TypeLines[1] = L"Total";
  w->m_TypeLines[2] = L"5.00 mm";
  w->RepaintMemDC();
  SaveRender(w, "rms-created-compact");

  // Panels and the 3-D chart have no details button.
  for (int view3d : {0, 1}) {
    record.splitView = view3d;
    record.view3d = view3d;
    std::unique_ptr<CRMSWnd> other(CreateRmsDisplay(CRect(0, 0, 600, 500), &host, surface, record));
    EXPECT_EQ(other->m_DetailsButton, nullptr) << view3d;
    EXPECT_EQ(other->m_Is3D, view3d);
  }
  // Leaves the global unset for later tests, and shows that an empty hook yields null.
  g_RmsDisplayCreator = nullptr;
  EXPECT_EQ(CreateRmsDisplayThroughHook(CRect(0, 0, 600, 500), &host, surface, record), nullptr);
}

}  // namespace
