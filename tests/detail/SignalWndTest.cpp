// The detector signal plot: grid, curve, peak and centroid, what it leaves out, and its full
// scale at the start and under the zoom buttons.
#include "display/Btn.h"
#include "exam/WFExam.h"
#include "screens/detail/DetailShared.h"
#include "screens/detail/SignalWnd.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>

namespace {

using namespace korvane::test;

// Each test paints the signal plot into the window's memory bitmap and then judges it pixel by
// pixel. Make builds a 400 by 300 window over an exam with one fitted point, gives it an amplitude
// shift and paints once, so pixels can be read as soon as it returns. Later changes to the exam or
// to the global printing flag are followed by a repaint before the next look; zoom commands go
// straight to the window.
constexpr COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kYellow = RGB(255, 255, 0),
                   kOrange = RGB(255, 143, 0);

// One fitted point whose X reading peaks at 300 on sample 256.
void MakeExam(CWFExam& exam, int invalid)
{
  exam.m_wavefrontFitted = 1;
  CScanPoint p;
  // The bell tops at 20 + 280 = 300 on sample 256 and sinks to 20 on both sides, so the peak and
  // centroid set by hand below agree with the samples.
  for (int i = 0; i < LAD_SAMPLES; ++i)
    p.m_xSignal.m_samples[i] = (uint16_t)(20 + 280 * std::exp(-(i - 256.0) * (i - 256.0) / 200.0));
  p.m_xSignal.m_peak = 300;
  p.m_xSignal.m_centroid = 256.0;
  p.m_xSignal.m_invalid = invalid;
  exam.m_points.AddTail(&p);
  exam.m_currentPoint = 0;
}

class SignalWndTest : public ControlTest {
protected:
  // The printing flag is global. Clearing it here, which also happens after a failed check, keeps
  // the print colours out of the next test.
  void TearDown() override { g_Printing = 0; }
  CSignalWnd& Make(CWFExam& exam, int shift)
  {
    wnd = std::make_unique<CSignalWnd>(CRect(0, 0, 400, 300), &host);
    wnd->m_TypeLines[0] = L"Horizontal Point Profile";
    wnd->exam = &exam;
    wnd->horizontal = 1;
    // The full scale halves with each step of the shift: 7 gives 512 and 8 gives 256.
    wnd->amplitudeShift = shift;
    wnd->CreateZoomButtons();
    wnd->RepaintMemDC();
    return *wnd;
  }
  std::unique_ptr<CSignalWnd> wnd;
};

TEST_F(SignalWndTest, PlotShowsGridCurvePeakAndCentroid)
{
  CWFExam exam;
  MakeExam(exam, 0);
  CSignalWnd& w = Make(exam, 7);
  SaveRender(&w, "signal");
  // Full scale 512: the peak of 300 at 270 - 300 * 240 / 512 = 129.4.
  int dots = 0;
  // Columns 40 to 360 are 321 pixels, and a line dotted at every other pixel fills about 160 of
  // them. The upper bound is what tells it from a solid line.
  for (int x = 40; x <= 360; ++x) dots += MemPixel(w, x, 129) == kBlue;
  EXPECT_GE(dots, 150);
  EXPECT_LE(dots, 165);
  int text = 0;  // " 300" right of the plot, in blue
  for (int y = 120; y < 140; ++y)
    for (int x = 362; x < 400; ++x) {
      const COLORREF c = MemPixel(w, x, y);
      text += GetBValue(c) > 128 && GetRValue(c) < 64 && GetGValue(c) < 64;
    }
  EXPECT_GT(text, 10);
  // Labels left of each of the 17 lines, 15 px apart from 270 up to 30.
  for (int k = 0; k <= 16; ++k) {
    const int y = 270 - 15 * k;
    EXPECT_EQ(MemPixel(w, 100, y), RGB(64, 64, 64)) << k;
    bool text = false;
    // The band of 9 rows is narrower than the 15 px between lines, so a label cannot count for its
    // neighbour.
    for (int x = 0; x < 40 && !text; ++x)
      for (int dy = -4; dy <= 4 && !text; ++dy) text = GetGValue(MemPixel(w, x, y + dy)) > 128;
    EXPECT_TRUE(text) << k;
  }
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return c == kYellow; }), 300);
  // The centroid line at sample 256, x 200, and its number under the plot.
  int red = 0;
  for (int y = 30; y <= 270; ++y) red += MemPixel(w, 200, y) == kRed;
  EXPECT_GE(red, 200);
  EXPECT_TRUE(ColorNear(w, 200, 280, 6, kRed));

  g_Printing = 1;
  w.RepaintMemDC();
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kYellow; }), 0);
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return c == kOrange; }), 300);
  EXPECT_EQ(MemPixel(w, 100, 60), RGB(192, 192, 192));
}

TEST_F(SignalWndTest, InvalidReadingHasNoCentroidAndNoFitNoPlot)
{
  CWFExam exam;
  MakeExam(exam, 1);
  CSignalWnd& w = Make(exam, 7);
  // The centroid of 256 is still stored in the point, so the invalid flag alone must keep the red
  // line and number away, while the blue peak line stays.
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kRed; }), 0);
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return c == kBlue; }), 100);

  struct Case {
    const char* name;
    int fitted, current;
  } cases[] = {{"no fit", 0, 0}, {"no current point", 1, -1}, {"current point past the list", 1, 1}};
  for (const Case& c : cases) {
    exam.m_wavefrontFitted = c.fitted;
    exam.m_currentPoint = c.current;
    w.RepaintMemDC();
    // Columns 0 and 399 are skipped because the frame is drawn even without a plot, as the check
    // after the loops shows.
    for (int y = 40; y < 290; ++y)
      for (int x = 1; x < 399; ++x) ASSERT_EQ(MemPixel(w, x, y), 0u) << c.name << " " << x << "," << y;
    EXPECT_EQ(MemPixel(w, 0, 150), RGB(64, 64, 64)) << c.name;
  }
}

TEST_F(SignalWndTest, StartValueFollowsTheLargestPeak)
{
  // The rows sit on both sides of the powers of two: 255 still fits the 256 scale, 256 needs 512.
  // The shift stops at 1 however large the peak.
  const int table[][2] = {{0, 8}, {255, 8}, {256, 7}, {300, 7}, {511, 7}, {512, 6}, {16383, 2}, {16384, 1}, {65535, 1}};
  for (const auto& row : table) EXPECT_EQ(SignalAmplitudeShift(row[0]), row[1]) << row[0];
}

TEST_F(SignalWndTest, ZoomMovesTheFullScaleWithinItsRange)
{
  CWFExam exam;
  MakeExam(exam, 0);
  CSignalWnd& w = Make(exam, 1);  // a peak of 16,384 or more
  EXPECT_EQ(w.zoomOutButton->m_Enabled, 0);
  EXPECT_EQ(w.zoomInButton->m_Enabled, 1);
  w.SendMessage(WM_COMMAND, IDC_ZOOM_OUT, 0);
  EXPECT_EQ(w.amplitudeShift, 1);
  w.SendMessage(WM_COMMAND, IDC_ZOOM_IN, 0);
  EXPECT_EQ(w.amplitudeShift, 2);
  EXPECT_EQ(w.zoomOutButton->m_Enabled, 0);
  // Six steps lead from 2 to 8; the other two must change nothing.
  for (int i = 0; i < 8; ++i) w.SendMessage(WM_COMMAND, IDC_ZOOM_IN, 0);
  EXPECT_EQ(w.amplitudeShift, 8);
  EXPECT_EQ(w.zoomInButton->m_Enabled, 0);
  EXPECT_EQ(w.zoomOutButton->m_Enabled, 1);
  // At 256 full scale the curve runs above the plot, unclipped.
  EXPECT_TRUE(ColorNear(w, 200, 20, 3, kYellow) || ColorNear(w, 200, 10, 3, kYellow));
  w.SendMessage(WM_COMMAND, IDC_ZOOM_OUT, 0);
  EXPECT_EQ(w.amplitudeShift, 7);
  EXPECT_EQ(w.zoomInButton->m_Enabled, 1);
}

}  // namespace
