// The MTF display: the curve against the exam's sampling along a meridian and as the radial
// average, a matrix that ends early, the tinted low-contrast zone, the slider, the contrast
// layout, printing, the 3-D surface with its angle labels, and a renderer that cannot be had.
#include "display/MtfSampling.h"
#include "exam/Mtf.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/MTFWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>
#include <functional>

namespace {

using namespace korvane::test;

constexpr int W = 500, H = 400;
constexpr COLORREF kYellow = RGB(255, 255, 0), kTintedYellow = RGB(246, 255, 0);
const double x0 = 0.1 * W, sx = (0.9 * W - x0) / 30, y0 = 0.86 * H, sy = 0.68 * H;

// A cone falling from 1 at the centre by 1/40 a cycle per degree, on a grid of one cycle per
// degree a cell whose last column is cpd cycles right of the centre.
void MakeCone(CMtf& mtf, int cpd, double slope = 1.0 / 40, double floorValue = 0.0)
{
  const int N = 2 * cpd + 1;
  mtf.m_frequencyStep = mtf.m_inverseStep = 1.0;
  mtf.m_image.Create(N, N);
  // Cell (r, c) is the frequency (c - N/2, r - N/2) with N/2 rounded down.
  const int half = N / 2;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      mtf.m_image.data[(size_t)r * N + c] = std::max(floorValue, 1.0 - slope * std::hypot(c - half, r - half));
}

void MakeFlat(CMtf& mtf, double value)
{
  MakeCone(mtf, 40, 0.0);
  for (int i = 0; i < mtf.m_image.rows * mtf.m_image.cols; ++i) mtf.m_image.data[i] = value;
}

CZernikeSurface Coma(double microns)
{
  CZernikeSurface surface;
  surface.m_r = 3000;
  surface.m_c[8] = microns * 0.001;
  return surface;
}

class MtfWndTest : public ControlTest {
protected:
  void TearDown() override
  {
    g_Printing = 0;
    SetContextCreationFails(false);
    g_MtfDisplayCreator = nullptr;
  }
  CMTFWnd& Make()
  {
    wnd = std::make_unique<CMTFWnd>(CRect(0, 0, W, H), &host);
    wnd->m_TypeLines[0] = L"Modulation Transfer Function";
    return *wnd;
  }
  // Keeps the texts drawn while f runs.
  void Logged(const std::function<void()>& f)
  {
    log.clear();
    wnd->m_MemDC.SetTextLog(&log);
    f();
    wnd->m_MemDC.SetTextLog(nullptr);
  }
  void Paint()
  {
    Logged([this] { wnd->RepaintMemDC(); });
  }
  bool Drew(const CString& text) const
  {
    for (const DCTextEntry& e : log)
      if (e.text == text) return true;
    return false;
  }
  // The texts in the boxes of the values at the dots: right of the plot's left edge, left-aligned.
  std::vector<CString> DotValues() const
  {
    std::vector<CString> out;
    for (const DCTextEntry& e : log)
      if (e.rect.right - e.rect.left == 995 && e.text.Find(L".") == 1) out.push_back(e.text);
    return out;
  }
  // Rows of column x in the curve colours, the tinted one too.
  std::vector<int> CurveRows(int x) const
  {
    std::vector<int> rows;
    for (int y = 0; y < H; ++y) {
      const COLORREF c = MemPixel(*wnd, x, y);
      if (c == kYellow || c == kTintedYellow) rows.push_back(y);
    }
    return rows;
  }
  static CString Format(const wchar_t* format, double v)
  {
    CString s;
    s.Format(format, v);
    return s;
  }
  std::unique_ptr<CMTFWnd> wnd;
  std::vector<DCTextEntry> log;
};

TEST_F(MtfWndTest, CurveCrossesEveryColumnAtTheExamsSample)
{
  CMTFWnd& w = Make();
  ComputeMtf(Coma(0.3), w.mtf);
  w.angle = 0;
  Paint();
  SaveRender(&w, "mtf-coma-0");
  double sum = 0;
  for (int q = 0; q <= 30; ++q) {
    double v = 0;
    ASSERT_TRUE(SampleMtf(w.mtf, q, 0, v)) << q;
    sum += v;
    const int x = RoundToInt(x0 + q * sx), want = RoundToInt(y0 - v * sy);
    // At the multiples of 5 the dots cover the curve.
    if (q % 5 == 0) {
      // White, its red lowered inside the zone; at 10 the zone's edge is drawn over it.
      if (q > 0 && q != 10) {
        EXPECT_EQ(MemPixel(w, x, want) & 0xFFFF00, 0xFFFF00u) << q;
      }
      continue;
    }
    const std::vector<int> rows = CurveRows(x);
    ASSERT_FALSE(rows.empty()) << q;
    int best = 1000;
    for (int y : rows) best = std::min(best, std::abs(y - want));
    EXPECT_LE(best, 2) << q;
  }
  EXPECT_EQ(w.m_TypeLines[3], Format(L"Avg Height = %.3f", sum / 31));
  double v10 = 0;
  SampleMtf(w.mtf, 10, 0, v10);
  const std::vector<CString> values = DotValues();
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[1], Format(L"%.3f", v10));
  EXPECT_TRUE(Drew(L"0\u00B0"));
  EXPECT_TRUE(Drew(L"cycles / degree"));
  EXPECT_TRUE(Drew(L"100% "));
  EXPECT_TRUE(Drew(L"30"));
}

TEST_F(MtfWndTest, MeridianPicksTheSampledFrequencies)
{
  CMTFWnd& w = Make();
  ComputeMtf(Coma(0.3), w.mtf);
  for (int angle : {0, 90, 37, 179}) {
    w.angle = angle;
    Paint();
    const std::vector<CString> values = DotValues();
    ASSERT_EQ(values.size(), 6u) << angle;
    for (int j = 5; j <= 30; j += 5) {
      double v = 0;
      ASSERT_TRUE(SampleMtf(w.mtf, j * g_CosDeg[angle], j * g_SinDeg[angle], v));
      EXPECT_EQ(values[j / 5 - 1], Format(L"%.3f", v)) << angle << " " << j;
    }
    CString meridian;
    meridian.Format(L"%i\u00B0", angle);
    EXPECT_TRUE(Drew(meridian)) << angle;
  }
  // Coma is not round: the two axes differ.
  double h = 0, v = 0;
  SampleMtf(w.mtf, 10, 0, h);
  SampleMtf(w.mtf, 0, 10, v);
  EXPECT_GT(std::fabs(h - v), 0.005);
}

TEST_F(MtfWndTest, RadialAverageHasNoMeridianTextAndAveragesTheRing)
{
  CMTFWnd& w = Make();
  ComputeMtf(Coma(0.3), w.mtf);
  w.radialAverage = 1;
  w.angle = 45;
  Paint();
  SaveRender(&w, "mtf-radial");
  double sum = 0;
  for (int i = 0; i <= 30; ++i) {
    double v = 0;
    ASSERT_TRUE(RadialAverageMtf(w.mtf, i, v));
    sum += v;
  }
  EXPECT_EQ(w.m_TypeLines[3], Format(L"Avg Height = %.3f", sum / 31));
  for (const DCTextEntry& e : log) EXPECT_LT(e.text.Find(L"\u00B0"), 0);
}

TEST_F(MtfWndTest, MatrixEndingAt20CpdEndsTheCurveThere)
{
  CMTFWnd& w = Make();
  MakeCone(w.mtf, 20);
  Paint();
  // 0 .. 20 sampled: the mean of 1 - i / 40.
  EXPECT_EQ(w.m_TypeLines[3], CString(L"Avg Height = 0.750"));
  const std::vector<CString> values = DotValues();
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[3], CString(L"0.500"));
  EXPECT_FALSE(CurveRows(RoundToInt(x0 + 19.5 * sx)).empty());
  for (double q : {20.6, 22.0, 25.0, 29.0}) EXPECT_TRUE(CurveRows(RoundToInt(x0 + q * sx)).empty()) << q;

  // Not even 0 cycles per degree inside: no curve, no dots, an average of 0.
  w.mtf.m_image.Create(0, 0);
  Paint();
  EXPECT_EQ(w.m_TypeLines[3], CString(L"Avg Height = 0.000"));
  EXPECT_TRUE(DotValues().empty());
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kYellow || c == kTintedYellow; }), 0);
}

TEST_F(MtfWndTest, LowContrastZoneTintsEveryPixelInIt)
{
  CMTFWnd& w = Make();
  const int xa = (int)std::floor(x0), xb = (int)std::floor(x0 + 10 * sx);
  const int ya = (int)std::floor(y0), yb = (int)std::floor(y0 - 0.4 * sy);
  // A curve at 20 %: tinted inside the zone, plain yellow beyond it.
  MakeFlat(w.mtf, 0.2);
  Paint();
  SaveRender(&w, "mtf-zone-low");
  const int yc = RoundToInt(y0 - 0.2 * sy);
  EXPECT_EQ(MemPixel(w, xa + 20, yc), kTintedYellow);
  EXPECT_EQ(MemPixel(w, xb + 20, yc), kYellow);
  EXPECT_EQ(MemPixel(w, xa + 7, yb + 7), RGB(58, 0, 0));
  EXPECT_EQ(MemPixel(w, xb + 7, yb + 7), RGB(0, 0, 0));
  // The 10 % grid line inside the zone and out of it.
  const int yg = RoundToInt(y0 - 0.1 * sy);
  EXPECT_EQ(MemPixel(w, xa + 7, yg), RGB(107, 64, 64));
  EXPECT_EQ(MemPixel(w, xb + 7, yg), RGB(64, 64, 64));
  // The zone's red edges, tinted with the rest.
  EXPECT_EQ(MemPixel(w, xa + 7, yb), RGB(253, 0, 0));
  EXPECT_EQ(MemPixel(w, xb, yb + 7), RGB(253, 0, 0));
  for (int x = xa; x <= xb; ++x) EXPECT_NE(MemPixel(w, x, ya), RGB(64, 64, 64)) << x;

  // A curve at 90 % passes above the zone untinted.
  MakeFlat(w.mtf, 0.9);
  Paint();
  EXPECT_EQ(MemPixel(w, xa + 20, RoundToInt(y0 - 0.9 * sy)), kYellow);
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kTintedYellow; }), 0);
}

TEST_F(MtfWndTest, PrintedCurveIsOrangeOnWhiteWithTheZoneTinted)
{
  g_Printing = 1;
  CMTFWnd& w = Make();
  MakeFlat(w.mtf, 0.2);
  Paint();
  SaveRender(&w, "mtf-print");
  const int yc = RoundToInt(y0 - 0.2 * sy), xb = (int)std::floor(x0 + 10 * sx);
  EXPECT_EQ(MemPixel(w, 5, 200), RGB(255, 255, 255));
  EXPECT_EQ(MemPixel(w, xb + 20, yc), RGB(255, 143, 0));
  EXPECT_EQ(MemPixel(w, xb - 20, yc), RGB(253, 143, 0));
  EXPECT_EQ(MemPixel(w, xb + 7, RoundToInt(y0 - 0.5 * sy)), RGB(192, 192, 192));
  // White inside the zone: L above 200, the paler red.
  EXPECT_EQ(MemPixel(w, xb - 7, RoundToInt(y0 - 0.35 * sy)), RGB(246, 255, 255));
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kYellow; }), 0);
  // Dots and values in black.
  EXPECT_EQ(MemPixel(w, RoundToInt(x0 + 20 * sx), yc), RGB(0, 0, 0));
}

TEST_F(MtfWndTest, ContrastLayoutMovesThePlotAndTitlesTheAxis)
{
  CMTFWnd& w = Make();
  MakeFlat(w.mtf, 0.2);
  w.contrastLayout = 1;
  w.radialAverage = 1;
  Paint();
  SaveRender(&w, "mtf-contrast");
  const double cx0 = 0.15 * W, csx = (0.9 * W - cx0) / 30;
  // The 0 and 5 cpd grid lines from the wider left margin.
  EXPECT_EQ(MemPixel(w, RoundToInt(cx0), RoundToInt(0.5 * H)), RGB(64, 64, 64));
  EXPECT_EQ(MemPixel(w, RoundToInt(cx0 + 5 * csx), RoundToInt(0.3 * H)), RGB(64, 64, 64));
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == RGB(58, 0, 0) || c == kTintedYellow; }), 0);
  EXPECT_TRUE(Drew(L"contrast"));
  // The title turned upright near the left edge.
  int lit = 0;
  for (int y = 120; y < 300; ++y)
    for (int x = 1; x < 20; ++x) lit += GetRValue(MemPixel(w, x, y)) > 128;
  EXPECT_GT(lit, 30);
}

TEST_F(MtfWndTest, CreatorMakesTheSliderOnlyForOneFlatMeridian)
{
  RegisterDetailDisplays();
  ASSERT_NE(g_MtfDisplayCreator, nullptr);
  CMapSettings record{};
  record.type = 15;
  record.normalSize = 1;
  record.mtfMeridian = 30;
  struct Case {
    int view3d, radial, meridian;
    bool slider;
    int angle;
  } cases[] = {{0, 0, 30, true, 30}, {1, 0, 30, false, 30}, {0, 1, 30, false, 30}, {0, 0, 200, true, 20}, {0, 0, -1, true, 179}};
  for (const Case& c : cases) {
    record.view3d = c.view3d;
    record.showRadialAverage = c.radial;
    record.mtfMeridian = c.meridian;
    std::unique_ptr<CDispWnd> d(CreateMtfDisplayThroughHook(CRect(0, 0, W, H), &host, Coma(0.3), record));
    auto* m = dynamic_cast<CMTFWnd*>(d.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_Type, 15);
    EXPECT_EQ(m->m_Is3D, c.view3d);
    EXPECT_EQ(m->radialAverage, c.radial);
    EXPECT_EQ(m->angle, c.angle);
    EXPECT_EQ(m->m_TypeLines[0], CString(L"Modulation Transfer Function"));
    EXPECT_GT(m->mtf.m_image.rows, 0);
    EXPECT_EQ(m->angleSlider.GetSafeHwnd() != nullptr, c.slider) << c.view3d << c.radial;
    if (!c.slider) continue;
    CRect r;
    m->angleSlider.GetWindowRect(&r);
    m->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(50, 380, RoundToInt(0.767 * W), 396));
    EXPECT_DOUBLE_EQ(m->angleSlider.m_Pos, c.angle / 179.0);
    EXPECT_FALSE(m->m_Rgn.PtInRegion(100, 388));
    EXPECT_TRUE(m->m_Rgn.PtInRegion(100, 370));
  }
}

// Nothing drawn goes under the meridian slider, which is cut out of the window, and the axis title
// keeps clear of the frequency numbers above it: at the test size and at the cells, normal and
// enlarged, of a 1500 × 900 screen and of the display area of a 1920 × 1080 one.
TEST_F(MtfWndTest, SliderCoversNoTextAtTheScreensSizes)
{
  struct Size {
    int w, h;
    const char* name;
  } sizes[] = {{W, H, "mtf-slider-test-size"},  {488, 396, "mtf-slider-1500-cell"}, {985, 801, "mtf-slider-1500-large"},
               {571, 458, "mtf-slider-1920-cell"}, {1153, 926, "mtf-slider-1920-large"}};
  CMapSettings record{};
  record.type = 15;
  record.normalSize = 1;
  record.mtfMeridian = 179;  // the widest meridian text
  auto lit = [](COLORREF c) { return GetRValue(c) > 128 && GetGValue(c) > 128 && GetBValue(c) > 128; };
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.name);
    wnd.reset(CreateMtfDisplay(CRect(0, 0, size.w, size.h), &host, Coma(0.3), record));
    CMTFWnd& w = *wnd;
    ASSERT_NE(w.angleSlider.GetSafeHwnd(), nullptr);
    Paint();
    SaveRender(&w, size.name);
    ASSERT_TRUE(Drew(L"cycles / degree"));
    CRect slider;
    w.angleSlider.GetWindowRect(&slider);
    w.ScreenToClient(&slider);
    int hidden = 0;
    for (int y = slider.top; y < slider.bottom; ++y)
      for (int x = slider.left; x < slider.right; ++x) hidden += lit(MemPixel(w, x, y));
    EXPECT_EQ(hidden, 0) << "text pixels under the slider";
    // Down the middle third, below the plot's foot: the numbers' rows, a free row, the title's rows.
    const int foot = RoundToInt(0.86 * size.h) + 2;
    std::vector<int> inked;
    for (int y = foot; y < slider.top; ++y) {
      bool any = false;
      for (int x = size.w / 3; x < 2 * size.w / 3 && !any; ++x) any = lit(MemPixel(w, x, y));
      inked.push_back(any ? 1 : 0);
    }
    int runs = 0;
    for (size_t k = 0; k < inked.size(); ++k) runs += inked[k] && (k == 0 || !inked[k - 1]);
    EXPECT_EQ(runs, 2) << "the frequency numbers and the title, apart";
    EXPECT_EQ(inked.back(), 0) << "a free row above the slider";
  }
}

TEST_F(MtfWndTest, SliderDraggedToItsEndsTurnsTheMeridian)
{
  CMapSettings record{};
  record.type = 15;
  record.normalSize = 1;
  record.mtfMeridian = 30;
  wnd.reset(CreateMtfDisplay(CRect(0, 0, W, H), &host, Coma(0.3), record));
  CMTFWnd& w = *wnd;
  Paint();
  CRect c;
  w.angleSlider.GetClientRect(&c);
  const int r = (c.Height() + 1) / 2;
  using namespace korvane::ui::test;
  Press(&w.angleSlider, CPoint(c.left + r + 40, c.CenterPoint().y));
  Drag(&w.angleSlider, CPoint(c.right - r, c.CenterPoint().y));
  Release(&w.angleSlider, CPoint(c.right - r, c.CenterPoint().y));
  Logged([] { RunUntilIdle(); });
  EXPECT_EQ(w.angle, 179);
  EXPECT_TRUE(Drew(L"179\u00B0"));
  SaveRender(&w, "mtf-slider-179");
  double v = 0;
  SampleMtf(w.mtf, 10 * g_CosDeg[179], 10 * g_SinDeg[179], v);
  // Each move repainted; the last picture is of the right end.
  const std::vector<CString> values = DotValues();
  ASSERT_GE(values.size(), 6u);
  EXPECT_EQ(values[values.size() - 5], Format(L"%.3f", v));
  // Not reported to the screen.
  for (const HostMessage& msg : host.messages) EXPECT_NE(msg.msg, (UINT)WM_SLIDER_MOVING);

  Press(&w.angleSlider, CPoint(c.left + r, c.CenterPoint().y));
  RunUntilIdle();
  EXPECT_EQ(w.angle, 0);
}

// Where a point of the plane at height 0 lands, looked at from straight above (tilt and spin -45).
CPoint TopView(double x, double y) { return CPoint(RoundToInt(W / 2.0 + 0.8 * x * H / 2), RoundToInt(H / 2.0 - 0.8 * y * H / 2)); }

int WhiteNear(const CMTFWnd& w, CPoint p, int d)
{
  int n = 0;
  for (int y = p.y - d; y <= p.y + d; ++y)
    for (int x = p.x - d; x <= p.x + d; ++x) {
      const COLORREF c = MemPixel(w, x, y);
      n += c != (COLORREF)-1 && GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
    }
  return n;
}

TEST_F(MtfWndTest, SurfaceWithCircleTicksAndAngleLabels)
{
  CMTFWnd& w = Make();
  ComputeMtf(Coma(0.3), w.mtf);
  w.m_Is3D = 1;
  Paint();
  SaveRender(&w, "mtf-3d");
  EXPECT_TRUE(Drew(L" Radial spacing:  5 cycles / degree"));
  // The surface: its amber shades, brightest near the centre.
  EXPECT_GT(CountPixels(w, [](COLORREF c) { return GetRValue(c) > 60 && GetBValue(c) == 0 && GetGValue(c) < GetRValue(c); }),
            5000);

  w.m_RotX = w.m_RotZ = -45;
  Paint();
  SaveRender(&w, "mtf-3d-top");
  // The labels' glyphs just outside the circle: turned by their angle less 90 degrees, they
  // stand outwards from radius 1.05 and run clockwise from a degree or three past their angle.
  for (int a : {0, 90, 180}) {
    const double p = (a == 0 ? 1 : a < 100 ? a + 2 : a + 3) * M_PI / 180 - 0.025, q = 1.08;
    EXPECT_GT(WhiteNear(w, TopView(q * std::cos(p), q * std::sin(p)), 6), 8) << a;
  }
  // Nothing white half-way between two labels, outside the ticks.
  EXPECT_EQ(WhiteNear(w, TopView(1.09 * std::cos(M_PI / 12 + 0.1), 1.09 * std::sin(M_PI / 12 + 0.1)), 4), 0);
  // The translucent circle at radius 1 and the tick at 0 degrees.
  const CPoint rim = TopView(std::cos(0.75), std::sin(0.75));
  // Only the circle puts blue into a pixel that is not white.
  bool grey = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int b = GetBValue(MemPixel(w, rim.x + dx, rim.y + dy));
      grey |= b > 40 && b < 200;
    }
  EXPECT_TRUE(grey);
  EXPECT_GT(WhiteNear(w, TopView(1.025, 0), 2), 0);
}

TEST_F(MtfWndTest, WithoutARendererTheSurfaceAndItsSpacingAreLeftOut)
{
  CMTFWnd& w = Make();
  ComputeMtf(Coma(0.3), w.mtf);
  w.m_Is3D = 1;
  SetContextCreationFails(true);
  Paint();
  SaveRender(&w, "mtf-3d-no-gl");
  EXPECT_FALSE(Drew(L" Radial spacing:  5 cycles / degree"));
  EXPECT_TRUE(Drew(L"Modulation Transfer Function"));
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return GetBValue(c) == 0 && GetRValue(c) > 0 && GetGValue(c) > 0; }), 0);
  EXPECT_EQ(MemPixel(w, 0, 200), RGB(64, 64, 64));
  EXPECT_EQ(MemPixel(w, 250, 200), RGB(0, 0, 0));
}

}  // namespace
