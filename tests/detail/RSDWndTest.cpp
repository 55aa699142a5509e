// The retinal spot diagram: scale, grid, spots ring by ring, rejected and current points, the
// added defocus and the cursor cross over the kept picture.
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/RSDWnd.h"
#include "screens/detail/SignalWnd.h"
#include "settings/MapSettings.h"
#include "tests/detail/DetailFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace korvane::test;

const COLORREF kRings[7] = {RGB(255, 0, 255), RGB(255, 0, 0), RGB(255, 143, 0), RGB(255, 255, 0),
                            RGB(0, 255, 0), RGB(0, 255, 255), RGB(0, 0, 255)};

class CCountedRSDWnd : public CRSDWnd {
public:
  using CRSDWnd::CRSDWnd;
  void RepaintMemDC() override
  {
    ++repaints;
    CRSDWnd::RepaintMemDC();
  }
  int repaints = 0;
};

// Eight rings of eight points, 300 µm apart, on a fitted surface of pure defocus.
void MakeExam(CWFExam& exam, double defocus)
{
  exam.m_wavefrontFitted = 1;
  exam.m_wavefront.m_r = 2400;
  exam.m_wavefront.m_c[4] = defocus;
  for (int ring = 1; ring <= 8; ++ring)
    for (int j = 0; j < 8; ++j) {
      CScanPoint p;
      p.m_r = 300.0 * ring;
      p.m_angle = j * M_PI / 4;
      exam.m_points.AddTail(&p);
    }
  exam.m_currentPoint = -1;
}

class RSDWndTest : public ControlTest {
protected:
  CCountedRSDWnd& Make(CWFExam& exam, int w = 400, int h = 400)
  {
    wnd = std::make_unique<CCountedRSDWnd>(CRect(0, 0, w, h), &host);
    wnd->m_TypeLines[0] = L"Retinal Spot Diagram";
    wnd->exam = &exam;
    wnd->surface = exam.m_wavefront;
    wnd->CreateZoomButtons();
    return *wnd;
  }
  std::unique_ptr<CCountedRSDWnd> wnd;
};

TEST_F(RSDWndTest, ScaleAndGridFollowTheZoom)
{
  EXPECT_NEAR(RetinalSpotFactor(), 3544.196, 0.001);
  CWFExam exam;
  MakeExam(exam, 0.0);
  CCountedRSDWnd& w = Make(exam);
  w.SendMessage(WM_COMMAND, 3045, 0);
  w.SendMessage(WM_COMMAND, 3045, 0);
  EXPECT_EQ(w.zoom, 100);
  EXPECT_EQ(w.repaints, 2);
  EXPECT_NEAR(w.PixelsPerArcmin(), 1.3333, 1e-4);
  std::vector<double> columns = RunsInRow(w, 100, RGB(64, 64, 64));
  std::erase_if(columns, [](double x) { return x < 1 || x > 398; });  // the frame
  ASSERT_EQ(columns.size(), 25u);
  EXPECT_NEAR(columns.front(), 200 - 160, 1.0);
  for (size_t i = 1; i < columns.size(); ++i) EXPECT_NEAR(columns[i] - columns[i - 1], 13.33, 1.0);
  SaveRender(&w, "rsd-flat-surface");
  // A perfect surface: every dot on the centre.
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) {
    POINT s = w.Spot(p->m_r, p->m_angle);
    EXPECT_EQ(s.x, 200);
    EXPECT_EQ(s.y, 200);
  }
  // The dot colour of the last ring is the only spot colour drawn, all about the centre.
  EXPECT_EQ(MemPixel(w, 200, 200), kRings[7 % 7]);
  EXPECT_EQ(MemPixel(w, 205, 205), 0u);
}

TEST_F(RSDWndTest, RingsInSevenColoursJoinedOpenAtTheirEnd)
{
  CWFExam exam;
  MakeExam(exam, 0.005);
  CCountedRSDWnd& w = Make(exam);
  w.zoom = 100;
  w.RepaintMemDC();
  SaveRender(&w, "rsd-defocus");
  for (int ring = 1; ring <= 8; ++ring) {
    const COLORREF colour = kRings[(ring - 1) % 7];
    const double r = 300.0 * ring - 1e-5;
    for (int j = 0; j < 8; ++j) {
      POINT s = w.Spot(r, j * M_PI / 4);
      EXPECT_EQ(MemPixel(w, s.x, s.y), colour) << ring << " " << j;
    }
    POINT between = w.Spot(r, M_PI / 8);
    EXPECT_TRUE(ColorNear(w, between.x, between.y, 1, colour)) << ring;
    if (ring >= 3) {  // inner rings are short enough for their dots to cover the gap
      POINT gap = w.Spot(r, 2 * M_PI - M_PI / 8);
      EXPECT_FALSE(ColorNear(w, gap.x, gap.y, 1, colour)) << ring;
    }
  }
}

TEST_F(RSDWndTest, RejectedOutsideAndCurrentPoints)
{
  CWFExam exam;
  MakeExam(exam, 0.005);
  exam.m_points.GetAt(10)->m_rejected = 1;
  CScanPoint outside;
  outside.m_r = 3000;
  outside.m_angle = 1.0;
  exam.m_points.AddTail(&outside);
  exam.m_currentPoint = exam.m_points.GetCount() - 1;
  CCountedRSDWnd& w = Make(exam);
  w.zoom = 100;
  w.RepaintMemDC();
  const CScanPoint* rejected = exam.m_points.GetAt(10);
  POINT s = w.Spot(rejected->m_r - 1e-5, rejected->m_angle);
  // The ring's arcs run through the dot's centre; the dot shows around it.
  EXPECT_TRUE(ColorNear(w, s.x, s.y, 2, 0xFFFFFF));
  EXPECT_FALSE(ColorNear(w, s.x, s.y, 2, kRings[1]) && !ColorNear(w, s.x, s.y, 2, 0xFFFFFF));
  // The point beyond the fit has no dot but its three rings.
  POINT c = w.Spot(3000, 1.0);
  EXPECT_EQ(MemPixel(w, c.x, c.y), 0u);
  EXPECT_EQ(MemPixel(w, c.x + 3, c.y), 0xFFFFFFu);
  EXPECT_EQ(MemPixel(w, c.x + 4, c.y), 0u);
  EXPECT_EQ(MemPixel(w, c.x + 5, c.y), 0xFFFFFFu);
  SaveRender(&w, "rsd-current-outside");
}

// A cone's rays land far past the grid (here a defocus at the largest zoom): the spots
// and their arcs stay on the plot, none above it where the title is, none below over the spacing.
TEST_F(RSDWndTest, SpotsFarOutStayOnThePlot)
{
  CWFExam exam;
  MakeExam(exam, 0.005);
  CCountedRSDWnd& w = Make(exam);
  ASSERT_EQ(w.zoom, 400);
  w.RepaintMemDC();
  SaveRender(&w, "rsd-spots-far-out");
  // The outer ring lands outside the window's field altogether: the plot is drawn whole anyway.
  const POINT far = w.Spot(2400 - 1e-5, M_PI / 2);
  ASSERT_TRUE(far.y < 0 || far.y >= 400) << "the strong defocus throws the outer spots off the plot: " << far.y;
  const double c = 10 * w.PixelsPerArcmin(), reach = 3 * c;  // three cells each side at 400 %
  const int top = RoundToInt(200 - reach), bottom = RoundToInt(200 + reach) + 1;
  int above = 0, below = 0, on = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 1; x < 399; ++x) {
      const COLORREF px = MemPixel(w, x, y);
      if (std::find(std::begin(kRings), std::end(kRings), px) == std::end(kRings)) continue;
      (y < top ? above : y >= bottom ? below : on) += 1;
    }
  EXPECT_GT(on, 0) << "spots on the plot";
  EXPECT_EQ(above, 0) << "ring colours above the plot (over the title)";
  EXPECT_EQ(below, 0) << "ring colours below the plot";
}

TEST_F(RSDWndTest, AddedDefocusLabelAndReset)
{
  CWFExam exam;
  MakeExam(exam, 0.005);
  CCountedRSDWnd& w = Make(exam);
  w.AddDefocus(0.1);
  EXPECT_NEAR(w.surface.m_c[4], 0.005 - 2400 * 1e-6 * 0.1 * 0.25, 1e-12);
  w.RepaintMemDC();
  EXPECT_EQ(w.m_TypeLines[1], CString(L"Added defocus = 0.1 dpt "));
  SaveRender(&w, "rsd-added-defocus");
  w.AddDefocus(-0.1);
  w.RepaintMemDC();
  EXPECT_TRUE(w.m_TypeLines[1].IsEmpty());
  w.AddDefocus(0.3);
  w.ResetDefocus();
  EXPECT_EQ(w.addedDefocus, 0.0);
  EXPECT_EQ(w.surface.m_c[4], 0.005);
}

TEST_F(RSDWndTest, CursorCrossOnlyAfterACursorAndRestoredBeyondTheSurface)
{
  CWFExam exam;
  MakeExam(exam, 0.005);
  CCountedRSDWnd& w = Make(exam);
  w.RepaintMemDC();
  const size_t size = (size_t)w.m_h * w.m_MemDC.Stride();
  ASSERT_EQ(w.m_SavedBits.size(), size);
  EXPECT_EQ(std::memcmp(w.m_MemDC.m_RGBData, w.m_SavedBits.data(), size), 0);  // no stray cross

  double inside[2] = {1000, 0.3};
  w.SendMessage(WM_MAP_CURSOR, 0, (LPARAM)inside);
  POINT c = w.Spot(1000, 0.3);
  EXPECT_EQ(MemPixel(w, c.x, c.y), 0u);
  EXPECT_EQ(MemPixel(w, c.x - 4, c.y), 0u);
  EXPECT_EQ(MemPixel(w, c.x - 5, c.y), 0xFFFFFFu);
  EXPECT_EQ(MemPixel(w, c.x + 5, c.y), 0xFFFFFFu);
  EXPECT_EQ(MemPixel(w, c.x + 3, c.y - 1), 0xFFFFFFu);
  EXPECT_EQ(MemPixel(w, c.x, c.y + 5), 0xFFFFFFu);
  EXPECT_NE(std::memcmp(w.m_MemDC.m_RGBData, w.m_SavedBits.data(), size), 0);
  SaveRender(&w, "rsd-cursor");

  const int repaints = w.repaints;
  double beyond[2] = {5000, 0.3};
  w.SendMessage(WM_MAP_CURSOR, 0, (LPARAM)beyond);
  EXPECT_EQ(std::memcmp(w.m_MemDC.m_RGBData, w.m_SavedBits.data(), size), 0);
  EXPECT_EQ(w.repaints, repaints);
  // A repaint keeps the stored cursor.
  w.SendMessage(WM_MAP_CURSOR, 0, (LPARAM)inside);
  w.RepaintMemDC();
  EXPECT_EQ(MemPixel(w, c.x - 5, c.y), 0xFFFFFFu);
}

TEST_F(RSDWndTest, CreatorsSetTypeTitleSurfaceAndScale)
{
  CWFExam exam;
  MakeExam(exam, 0.005);
  exam.m_highestPeak = 300;
  CMapSettings record{};
  record.normalSize = 1;
  std::unique_ptr<CRSDWnd> rsd(CreateSpotDiagram(CRect(0, 0, 400, 300), &host, exam, record));
  EXPECT_EQ(rsd->m_Type, 4);
  EXPECT_EQ(rsd->m_TypeLines[0], CString(L"Retinal Spot Diagram"));
  EXPECT_EQ(rsd->surface.m_r, 2400);
  EXPECT_EQ(rsd->surface.m_c[4], 0.005);
  EXPECT_EQ(rsd->zoom, 400);
  EXPECT_EQ(rsd->cursorRadius, 1e9);
  std::unique_ptr<CSignalWnd> y(CreateSignalPlot(CRect(0, 0, 400, 300), &host, exam, record, 0));
  EXPECT_EQ(y->m_Type, 3);
  EXPECT_EQ(y->m_TypeLines[0], CString(L"Vertical Point Profile"));
  EXPECT_EQ(y->amplitudeShift, 7);
  EXPECT_EQ(y->horizontal, 0);
}

}  // namespace
