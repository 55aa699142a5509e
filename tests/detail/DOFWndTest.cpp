// The depth-of-focus display: peak, offset and depth of focus of a known curve, the switch
// between the absolute and relative scales, clicks that set the level, the cursor, curves that
// have no peak or no spline, print colours and the creator on the summary screens' hook.
#include "display/Btn.h"
#include "display/MFont.h"
#include "exam/VisualStrehl.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DOFWnd.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"
#include "tests/detail/DetailFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using namespace korvane::test;
namespace ui = korvane::ui::test;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0),
                   kCyan = RGB(0, 255, 255), kOrange = RGB(255, 143, 0);

double Gauss(double d) { return 0.6 * std::exp(-std::pow((d - 0.5) / 0.8, 2)); }

// The number a text of the form "<prefix><number><rest>" carries.
double NumberAfter(const CString& text, const wchar_t* prefix)
{
  return std::wcstod(text.GetString() + std::wcslen(prefix), nullptr);
}

class DofWndTest : public ControlTest {
protected:
  void TearDown() override
  {
    g_Printing = 0;
    ui::UseRealScreen();
  }
  CDOFWnd& Make(const std::function<double(double)>& f, int w = 600, int h = 400, int normalSize = 1)
  {
    Matrix<double> x, y;
    ThroughFocusKnots(f, x, y);
    return MakeFrom(x, y, w, h, normalSize);
  }
  CDOFWnd& MakeFrom(Matrix<double>& x, Matrix<double>& y, int w, int h, int normalSize)
  {
    wnd = std::make_unique<CDOFWnd>(CRect(0, 0, w, h), x, y, &host);
    wnd->m_Type = 61;
    wnd->m_SmallButtons = normalSize;
    wnd->m_TypeLines[0] = L"Through-focus VSOTFa";
    wnd->CreateAbsRelButton();
    return *wnd;
  }
  std::vector<DCTextEntry> Texts(const wchar_t* prefix) { return PaintedTexts(*wnd, prefix); }
  int Count(COLORREF c) { return CountPixels(*wnd, [c](COLORREF p) { return p == c; }); }
  // The first and last column holding the colour.
  std::pair<int, int> Columns(COLORREF c)
  {
    int lo = 1 << 30, hi = -1;
    for (int y = 0; y < wnd->m_h; ++y)
      for (int x = 0; x < wnd->m_w; ++x)
        if (MemPixel(*wnd, x, y) == c) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return {lo, hi};
  }
  // The red curve runs from the plot's left to its right edge; the end knots' dots cover a few
  // of its pixels.
  void ExpectPlotSpan(int left, int right)
  {
    const auto [lo, hi] = Columns(RGB(255, 0, 0));
    EXPECT_NEAR(lo, left, 4);
    EXPECT_NEAR(hi, right, 4);
  }
  std::unique_ptr<CDOFWnd> wnd;
};

// A button over a display hides what the display draws under it: the collision check knows the
// buttons' places from their own painting, moved, hidden and gone.
TEST_F(DofWndTest, ATextUnderTheSwitchButtonIsACollision)
{
  CDOFWnd& w = Make(Gauss);
  ASSERT_NE(w.absRelButton, nullptr);
  SaveRender(&w, "dof-button-clean");
  CRect b;
  w.absRelButton->GetWindowRect(&b);
  w.ScreenToClient(&b);
  auto overButton = [] {
    int n = 0;
    for (const auto& f : ui::TextCollisions()) n += f.over == CString(L"[button]");
    return n;
  };
  EXPECT_EQ(overButton(), 0);
  CMFont font(14, 400, L"Arial");
  w.m_MemDC.DrawTextAligned(L"under the button", CRect(b.left - 20, b.top, b.right + 20, b.bottom), &font, RGB(255, 255, 255), 1,
                            (COLORREF)-1);
  EXPECT_EQ(overButton(), 1);
  w.absRelButton->ShowWindow(SW_HIDE);
  EXPECT_EQ(overButton(), 0) << "a hidden button covers nothing";
  w.RepaintMemDC();
  w.absRelButton->ShowWindow(SW_SHOW);
  ui::RunUntilIdle();
  EXPECT_EQ(overButton(), 0) << "the repaint covered the text";
}

TEST_F(DofWndTest, KnownCurveGivesPeakOffsetAndDepthOfFocus)
{
  CDOFWnd& w = Make(Gauss);
  EXPECT_EQ(w.curve.peakIndex, 250);
  EXPECT_NEAR(w.curve.peakValue, 0.6, 1e-9);
  ASSERT_EQ(Texts(L"Offset = ").size(), 1u);
  EXPECT_EQ(Texts(L"Offset = ")[0].text, CString(L"Offset = 0.50 D"));
  ASSERT_EQ(Texts(L"VSOTF = ").size(), 1u);
  EXPECT_EQ(Texts(L"VSOTF = ")[0].text, CString(L"VSOTF = 0.600"));
  const auto dof = Texts(L"DOF = ");
  ASSERT_EQ(dof.size(), 1u);
  EXPECT_NEAR(NumberAfter(dof[0].text, L"DOF = "), 1.6 * std::sqrt(std::log(2.0)), 0.01);
  EXPECT_EQ(Texts(L"50.0%").size(), 1u);
  EXPECT_GT(Count(kRed), 300);
  EXPECT_GT(Count(kYellow), 100);  // the two crossings
  EXPECT_EQ(Count(kCyan), 0);      // no cursor yet
  SaveRender(&w, "dof-absolute");
}

// Curves built again from the same knots come from those kept; knots that differ in one value, or
// in their shape alone, build their own.
TEST(DofCurveTest, AKeptCurveServesOnlyItsOwnKnots)
{
  Matrix<double> x, y;
  ThroughFocusKnots(Gauss, x, y);
  Matrix<double> other(y), row;
  other[13] *= 1.5;
  row.Create(1, x.GetCount(), x.data);
  auto same = [](const CDofCurve& a, const CDofCurve& b) {
    return a.Built() == b.Built() && a.peakIndex == b.peakIndex && a.peakValue == b.peakValue &&
           std::equal(std::begin(a.samples), std::end(a.samples), std::begin(b.samples));
  };
  auto fresh = [](const Matrix<double>& d, const Matrix<double>& v) {
    auto c = std::make_unique<CDofCurve>();
    c->BuildFromKnots(d, v);
    return c;
  };
  const auto plain = fresh(x, y), changed = fresh(x, other), flat = fresh(row, y);
  for (int round = 0; round < 2; ++round) {
    for (const auto& [d, v, want] : {std::tuple{&x, &y, plain.get()}, std::tuple{&x, &other, changed.get()},
                                     std::tuple{&row, &y, flat.get()}}) {
      auto c = std::make_unique<CDofCurve>();
      c->Build(*d, *v);
      EXPECT_TRUE(same(*c, *want)) << "round " << round;
    }
  }
  EXPECT_FALSE(same(*plain, *changed));
}

TEST_F(DofWndTest, PeakOfAnExamCurveIsTheLargestSample)
{
  CZernikeSurface surface;
  surface.m_r = 2500;
  surface.m_c[12] = 0.00025;  // spherical aberration moves and widens the curve
  surface.m_c[7] = 0.0001;
  Matrix<double> x, y;
  ComputeThroughFocusVisualStrehl(surface, x, y);
  ASSERT_EQ(x.GetCount(), 25);
  CDOFWnd& w = MakeFrom(x, y, 600, 400, 1);
  int best = -1500;
  for (int i = -1500; i <= 1500; ++i)
    if (w.curve.Sample(i) > w.curve.Sample(best)) best = i;
  EXPECT_EQ(w.curve.peakIndex, best);
  EXPECT_EQ(w.curve.peakValue, w.curve.Sample(best));
  EXPECT_DOUBLE_EQ(w.curve.peakDefocus, best * 3.0 / 1500);
  // The caller's knots stay as they were.
  EXPECT_EQ(x[0], -3.0);
  w.RepaintMemDC();
  SaveRender(&w, "dof-exam");
}

TEST_F(DofWndTest, SwitchButtonMarginsAndPictures)
{
  ui::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  CDOFWnd& w = Make(Gauss, 1000, 500);
  ASSERT_NE(w.absRelButton, nullptr);
  EXPECT_EQ(w.absRelButton->m_Tip, CString(L"Switch between Absolute and Relative"));
  // The globe of the 1,920 screen's small set.
  CBasicImage globe;
  ASSERT_TRUE(globe.LoadFromResource(434));
  EXPECT_EQ(globe.m_width, 24);
  w.RepaintMemDC();
  ExpectPlotSpan(200, 950);  // 20 % .. 95 %
  auto showsGlobe = [&] {
    const Matrix<unsigned char>& shown = w.absRelButton->m_Image.m_pixels;
    return shown.GetCount() == globe.m_pixels.GetCount() &&
           std::equal(globe.m_pixels.data, globe.m_pixels.data + globe.m_pixels.GetCount(), shown.data);
  };
  EXPECT_TRUE(showsGlobe());

  struct Step {
    int absolute, left, right;
  } steps[] = {{0, 200, 950}, {1, 100, 900}, {0, 200, 950}};
  for (const Step& s : steps) {
    ui::Click(w.absRelButton, CPoint(5, 5));
    ui::RunUntilIdle();
    EXPECT_EQ(w.absoluteMode, s.absolute);
    ExpectPlotSpan(s.left, s.right);
    EXPECT_EQ(w.absRelButton->m_Image.m_width, 24);
    EXPECT_EQ(showsGlobe(), s.absolute == 1);
    EXPECT_EQ(Texts(L"Through-focus")[0].text, CString(s.absolute ? L"Through-focus VSOTFa  - Absolute"
                                                                 : L"Through-focus VSOTFa  - Relative [%]"));
  }
  SaveRender(&w, "dof-relative-1920");
  EXPECT_EQ(CDOFWnd::AbsRelPictureId(1, 0, 1600), 436);
  EXPECT_EQ(CDOFWnd::AbsRelPictureId(0, 1, 1280), 426);
}

TEST_F(DofWndTest, ClicksSetTheLevel)
{
  CDOFWnd& w = Make(Gauss);
  w.OnAbsRelButton();  // relative
  w.RepaintMemDC();
  const int top = w.top, bottom = w.bottom;

  // On the top line: 100 %, both crossings at the peak.
  ui::Click(&w, CPoint(300, top));
  ui::RunUntilIdle();
  ASSERT_FALSE(host.Of(WM_CHILD_LBUTTONDOWN).empty());
  EXPECT_EQ(host.Of(WM_CHILD_LBUTTONDOWN)[0].wParam, (WPARAM)&w);
  EXPECT_EQ(w.level, 1.0);
  ASSERT_EQ(Texts(L"DOF = ").size(), 1u);
  EXPECT_EQ(Texts(L"DOF = ")[0].text, CString(L"DOF = 0.00 D"));
  EXPECT_EQ(Texts(L"100.0%").size(), 1u);

  struct Case {
    int absolute, y;
    double level;  // 1e9: none
  } cases[] = {{0, top - 1, 1e9},
               {0, bottom + 1, 1e9},
               {0, (top + bottom) / 2, (bottom - (top + bottom) / 2) / double(bottom - top)},
               {1, top, 1e9},  // 0.8 is above a peak of 0.6
               {1, bottom, 0.0},
               {1, bottom - (bottom - top) * 3 / 8, 0.8 * ((bottom - top) * 3 / 8) / double(bottom - top) / 0.6}};
  for (const Case& c : cases) {
    if (w.absoluteMode != c.absolute) w.OnAbsRelButton();
    ui::Click(&w, CPoint(300, c.y));
    ui::RunUntilIdle();
    EXPECT_NEAR(w.level, c.level, 1e-12) << c.absolute << " " << c.y;
    if (c.level == 1e9) {
      EXPECT_EQ(Count(kGreen), 0) << c.y;
      EXPECT_TRUE(Texts(L"DOF = ").empty());
    }
  }
  // A drag keeps following y.
  w.OnMouseMove(MK_LBUTTON, CPoint(100, (top + bottom) / 2));
  EXPECT_NEAR(w.level, 0.8 * 0.5 / 0.6, 0.01);
}

TEST_F(DofWndTest, CursorFollowsTheMouseInsideThePlotOnly)
{
  CDOFWnd& w = Make(Gauss);
  w.RepaintMemDC();
  const int x = (w.left + w.right) / 2 + 37, y = (w.top + w.bottom) / 2;
  ui::MoveMouse(&w, CPoint(x, y));
  ui::RunUntilIdle();
  EXPECT_EQ(w.cursorX, x);
  EXPECT_GT(Count(kCyan), 50);
  CString expected;
  expected.Format(L"%.2f D", -3.0 + (x - w.left) * 6.0 / (w.right - w.left));
  std::vector<CString> cyanTexts;
  for (const DCTextEntry& e : Texts(L""))
    if (e.color == kCyan) cyanTexts.push_back(e.text);
  ASSERT_EQ(cyanTexts.size(), 1u);
  EXPECT_EQ(cyanTexts[0], expected);

  for (CPoint outside : {CPoint(w.left - 3, y), CPoint(x, w.top - 3), CPoint(x, w.bottom + 3)}) {
    ui::MoveMouse(&w, outside);
    ui::RunUntilIdle();
    EXPECT_EQ(w.cursorX, 1000000000);
    EXPECT_EQ(Count(kCyan), 0);
  }
}

TEST_F(DofWndTest, CurvesWithoutAPeakOrSplineKeepGridAndLabels)
{
  // A flat zero curve on the relative scale: nothing to scale by, no curve, peak line or level.
  CDOFWnd& flat = Make([](double) { return 0.0; });
  flat.OnAbsRelButton();
  EXPECT_EQ(flat.curve.peakValue, 0.0);
  EXPECT_EQ(Count(kRed), 0);
  EXPECT_EQ(Count(kGreen), 0);
  EXPECT_TRUE(Texts(L"VSOTF = ").empty());
  EXPECT_EQ(Texts(L"50%").size(), 1u);  // grid labels stay
  // On the absolute scale a click names no level without a peak.
  flat.OnAbsRelButton();
  ui::Click(&flat, CPoint(300, (flat.top + flat.bottom) / 2));
  ui::RunUntilIdle();
  EXPECT_EQ(flat.level, 1e9);

  // Two equal knot abscissae: no spline, peak 0, no level.
  Matrix<double> x, y;
  ThroughFocusKnots(Gauss, x, y);
  x[7] = x[6];
  CDOFWnd& broken = MakeFrom(x, y, 600, 400, 1);
  EXPECT_FALSE(broken.curve.Built());
  EXPECT_EQ(broken.curve.peakValue, 0.0);
  EXPECT_EQ(broken.level, 1e9);
  for (int absolute : {1, 0}) {
    if (broken.absoluteMode != absolute) broken.OnAbsRelButton();
    EXPECT_EQ(Count(kRed), 0);
    EXPECT_TRUE(Texts(L"Offset = ").empty());
    EXPECT_EQ(Texts(L"0.00").size(), 1u);
    EXPECT_GT(Count(RGB(64, 64, 64)), 500);
  }
  ui::MoveMouse(&broken, CPoint(300, 200));
  ui::RunUntilIdle();
  EXPECT_GT(Count(kCyan), 0);
}

TEST_F(DofWndTest, OffsetLabelMovesLeftFromTwoPointSevenFive)
{
  struct Case {
    double peak;
    bool leftOfLine;
  } cases[] = {{2.5, false}, {2.75, true}, {3.0, true}};
  for (const Case& c : cases) {
    CDOFWnd& w = Make([&](double d) { return 0.5 * std::exp(-std::pow((d - c.peak) / 0.7, 2)); });
    w.RepaintMemDC();
    const auto offset = Texts(L"Offset = ");
    ASSERT_EQ(offset.size(), 1u);
    const int xP = w.left + RoundToInt((w.curve.peakDefocus + 3) * (w.right - w.left) / 6.0);
    EXPECT_EQ(offset[0].rect.right == xP, c.leftOfLine) << c.peak;
    EXPECT_EQ(offset[0].rect.left == xP - 70, !c.leftOfLine) << c.peak;
  }
}

TEST_F(DofWndTest, LargeWindowFontsAndPrintColours)
{
  CDOFWnd& w = Make(Gauss, 900, 600, 0);
  const auto labels = Texts(L"0.");
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(Texts(L"-0.25").size(), 0u);  // odd lines are drawn, not labelled
  EXPECT_EQ(Texts(L"-0.50")[0].fontHeight, 15);
  EXPECT_EQ(Texts(L"DOF = ")[0].fontHeight, 30);
  EXPECT_EQ(w.top, 90);

  g_Printing = 1;
  w.RepaintMemDC();
  SaveRender(&w, "dof-print");
  EXPECT_EQ(MemPixel(w, 5, w.m_h / 2), RGB(255, 255, 255));
  EXPECT_EQ(Count(kYellow), 0);
  EXPECT_GT(Count(kOrange), 100);
  for (const DCTextEntry& e : Texts(L""))
    EXPECT_TRUE(e.color == kGreen || e.color == kOrange || e.color == RGB(0, 0, 0)) << e.text.GetString();
}

TEST_F(DofWndTest, CreatorComputesTheCurveOnceAndTheHookShowsAKeptCurve)
{
  CZernikeSurface surface;
  surface.m_r = 2500;
  surface.m_c[12] = 0.0002;
  CMapSettings record{};
  record.type = 61;
  record.normalSize = 0;
  Matrix<double> cx, cy;
  std::unique_ptr<CDOFWnd> w(CreateDofDisplay(CRect(0, 0, 600, 400), &host, surface, record, cx, cy));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->m_Type, 61);
  EXPECT_EQ(w->m_SmallButtons, 0);
  EXPECT_EQ(w->m_TypeLines[0], CString(L"Through-focus VSOTFa"));
  EXPECT_NE(w->absRelButton, nullptr);
  ASSERT_EQ(cx.GetCount(), 25);
  EXPECT_TRUE(w->curve.Built());

  // Kept curves are used as they are: another surface changes nothing.
  const double kept = cy[12];
  CZernikeSurface other = surface;
  other.m_c[12] = 0.0006;
  std::unique_ptr<CDOFWnd> again(CreateDofDisplay(CRect(0, 0, 600, 400), &host, other, record, cx, cy));
  EXPECT_EQ(cy[12], kept);
  EXPECT_EQ(again->curve.peakValue, w->curve.peakValue);

  // The summary screens reach the same window through their hook with the curve they keep.
  RegisterDetailDisplays();
  ASSERT_NE(g_DofDisplayCreator, nullptr);
  std::unique_ptr<CDispWnd> hooked(g_DofDisplayCreator(CRect(0, 0, 600, 400), &host, cx, cy, record));
  auto* h = dynamic_cast<CDOFWnd*>(hooked.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->curve.peakValue, w->curve.peakValue);
  EXPECT_NE(h->absRelButton, nullptr);
  g_DofDisplayCreator = nullptr;
}

}  // namespace
