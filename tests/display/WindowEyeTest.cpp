// The eye window: colour scale, layers, cursor, scale buttons, and its 3-D view.
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"
#include "tests/common/DataRootFixture.h"
#include "tests/display/ControlFixture.h"
#include "tests/common/TextFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace korvane::test;
using namespace korvane::ui;

// A left eye: dark pupil in a brown iris on a light sclera, 16 × 12 mm.
void MakeEyeImage(CEyeImage& im)
{
  im.m_width = 640;
  im.m_height = 480;
  im.m_fovW = 16000;
  im.m_fovH = 12000;
  const int stride = CBitmap::Stride(im.m_width);
  im.m_pixels.Create(im.m_height, stride);
  for (int y = 0; y < im.m_height; ++y)
    for (int x = 0; x < im.m_width; ++x) {
      double r = std::hypot((x - 320) * 25.0, (y - 240) * 25.0);
      BYTE* p = im.m_pixels.data + (size_t)y * stride + 3 * x;
      int red = r < 2500 ? 20 : r < 5500 ? 120 : 220, green = r < 2500 ? 20 : r < 5500 ? 70 : 210, blue = r < 2500 ? 20 : r < 5500 ? 40 : 200;
      p[0] = (BYTE)blue, p[1] = (BYTE)green, p[2] = (BYTE)red;
    }
}

// A map of one cell per pixel: a saddle of ±3 over 4 mm radius.
void MakeMap(CSquareMap& map, double k, double radius)
{
  map.m_r = radius;
  map.m_step = 1 / k;
  map.m_n = RoundToInt(radius * k);
  const int side = 2 * map.m_n + 1;
  map.m_values.Create(side, side);
  for (int i = -map.m_n; i <= map.m_n; ++i)
    for (int j = -map.m_n; j <= map.m_n; ++j) {
      double y = i / k, x = j / k, r = std::hypot(x, y);
      map.m_values.data[(size_t)(i + map.m_n) * side + j + map.m_n] = r > radius ? 1e9 : 3 * (x * x - y * y) / (radius * radius);
    }
}

void MakePolarMap(CPolarMap& map, int rings, double step, double (*f)(double r, double a))
{
  map.m_n = rings;
  map.m_step = step;
  map.m_r = rings * step;
  map.m_values.Create(rings + 1, 360);
  for (int t = 0; t <= rings; ++t)
    for (int m = 0; m < 360; ++m) map.m_values.data[(size_t)t * 360 + m] = f(t * step, m * M_PI / 180);
}

// A spectral scale of 15 colours, all different and none grey.
void Spectral(CEyeWnd& w)
{
  for (int i = 0; i < 15; ++i) {
    double t = i / 14.0;
    w.m_Colors[i] = RGB((int)(255 * t), (int)(255 * (1 - std::fabs(2 * t - 1))), (int)(255 * (1 - t)));
  }
}

class EyeWndTest : public ControlTest {};

TEST_F(EyeWndTest, ColourIndexOfTheScaleAndItsDamagedForms)
{
  CEyeWnd w(CRect(0, 0, 300, 200), &host);
  struct Case {
    int count;
    double middle, step, value;
    int index;
  } cases[] = {
      {15, 0, 1, 0, 7},     {15, 0, 1, -7, 0},  {15, 0, 1, -100, 0}, {15, 0, 1, 100, 14},
      {15, 0, 1, 0.49, 7},  {15, 0, 1, 0.5, 8}, {15, 2, 0.5, 2, 7},  {15, 0, 1, 1e300, 14},
      // A damaged settings record: the count held to 1 … 21, a step of 0 on the middle colour.
      {0, 0, 1, 5, 0},      {-4, 0, 1, -5, 0},  {40, 0, 1, 100, 20}, {40, 0, 1, 0, 10},
      {15, 0, 0, 3, 7},     {15, 0, 0, -1e9, 7},
  };
  for (const Case& c : cases) {
    w.m_ColorCount = c.count;
    w.m_Middle = c.middle;
    w.m_Step = c.step;
    EXPECT_EQ(w.ColorIndex(c.value), c.index) << c.count << " " << c.middle << " " << c.step << " " << c.value;
  }
}

TEST_F(EyeWndTest, ColourBarLabelsByDisplayType)
{
  CEyeWnd w(CRect(0, 0, 300, 200), &host);
  struct Case {
    int type;
    double value;
    const wchar_t* label;
  } cases[] = {
      {11, -1.25, L"-1.25 "}, {11, 0.5, L"+0.50 "}, {11, 0.0, L"0.00 "}, {11, -1e-17, L"0.00 "},
      {10, 2.5, L"+2.5 "},   {40, -0.5, L"-0.5 "},  {31, 43.5, L"43.50 "}, {32, -1.0, L"-1.00 "},
      {5, 0.25, L"25% "},     {1, 1.0, L""},
  };
  for (const Case& c : cases) {
    w.m_Type = c.type;
    EXPECT_EQ(w.ScaleLabel(c.value), CString(c.label)) << c.type << " " << c.value;
  }
}

TEST_F(EyeWndTest, ScaleButtonsChangeTheScaleAndTellTheScreen)
{
  CEyeWnd w(CRect(0, 0, 400, 300), &host);
  w.m_Type = 10;
  w.CreateScaleMiddleButtons();
  w.CreateScaleStepButtons();
  w.CreateOkulixButton();
  ASSERT_NE(w.m_StepDownButton, nullptr);
  EXPECT_EQ(w.m_StepDownButton->m_Tip, CString(L"Decrease step size"));
  CRect r;
  w.m_StepDownButton->GetWindowRect(&r);
  w.ScreenToClient(&r);
  // s = 25, c = 40: (c + s + 1, H − s − 2, c + 2s + 1, H − 2)
  EXPECT_EQ(r, CRect(66, 273, 91, 298));
  EXPECT_FALSE(w.m_Rgn.PtInRegion(r.CenterPoint()));

  // Step 1.0 less increment 1.0 would be no step at all: nothing changes, nothing is posted.
  w.SendMessage(WM_COMMAND, IDC_STEP_DOWN, 0);
  test::RunUntilIdle();
  EXPECT_EQ(w.m_Step, 1.0);
  EXPECT_TRUE(host.Of(WM_SCALE_STEP_SET).empty());

  w.m_Increment = 0.5;
  w.SendMessage(WM_COMMAND, IDC_STEP_UP, 0);
  w.SendMessage(WM_COMMAND, IDC_MIDDLE_DOWN, 0);
  w.SendMessage(WM_COMMAND, IDC_MIDDLE_DOWN, 0);
  w.SendMessage(WM_COMMAND, IDC_MIDDLE_DOWN, 0);
  w.SendMessage(WM_COMMAND, IDC_OKULIX, 0);
  test::RunUntilIdle();
  EXPECT_EQ(w.m_Step, 1.5);
  EXPECT_EQ(w.m_Middle, -1.5);
  auto steps = host.Of(WM_SCALE_STEP_SET), middles = host.Of(WM_SCALE_MIDDLE_SET);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].wParam, (WPARAM)&w);
  EXPECT_EQ(steps[0].lParam, 1);  // truncated
  ASSERT_EQ(middles.size(), 3u);
  EXPECT_EQ(middles[2].lParam, -1);
  ASSERT_EQ(host.Of(WM_OKULIX).size(), 1u);
  EXPECT_EQ(host.Of(WM_OKULIX)[0].wParam, 0u);
}

class EyePictureTest : public EyeWndTest {
protected:
  void Fill(CEyeWnd& w, int type)
  {
    exam.m_header.eye = 2;  // left eye, detected
    MakeEyeImage(exam.m_eyeImage);
    exam.m_eyeImage.m_pupilFound = 1;
    for (double& r : exam.m_eyeImage.m_pupilR) r = 2500;
    w.m_pWFExam = &exam;
    w.m_Type = type;
    w.m_ShowImage = 1;
    w.m_ShowMap = 1;
    w.m_BlendMap = 1;
    w.m_ShowPupil = 1;
    w.m_Units = L"D";
    w.m_TypeLines[0] = L"TOTAL Refraction Map";
    Spectral(w);
    MakeMap(w.m_Map, w.m_k, 4000);
  }
  CWFExam exam;
};

TEST_F(EyePictureTest, AWavefrontMapOverALeftEye)
{
  CEyeWnd w(CRect(0, 0, 600, 450), &host);
  Fill(w, 10);
  w.m_Axis = 30;
  w.m_ShowAxes = 1;
  w.Repaint();
  SaveRender(&w, "eye-type10-left");
  CBitmap shot;
  ASSERT_TRUE(Render(&w, shot));
  const int band = 60, cy = 225;
  // Colour bar: the top cell shows the last colour, the middle cell the middle colour.
  const double cell = (450 - 4) / 16.0;
  EXPECT_EQ(PixelAt(shot, 5, RoundToInt(0.5 * cell) + 2), w.m_Colors[14]);
  EXPECT_EQ(PixelAt(shot, 5, RoundToInt(7.5 * cell) + 2), w.m_Colors[7]);
  // The 5 mm grid circle in the grid colour on the horizontal through the centre, right side.
  const int cx = RoundToInt(band + 270.0), R = RoundToInt(5000 * 450 / 13000.0);
  EXPECT_EQ(PixelAt(shot, cx + R, cy), RGB(64, 64, 64));
  // The map is blended into the eye image: no pure scale colour at its edge (x = y there, value 0).
  COLORREF mid = PixelAt(shot, cx + 60, cy - 60);
  EXPECT_NE(mid, w.m_Colors[7]);
  // "nasal" on the left of a left eye is shorter than "temporal" on the right.
  auto whiteRows = [&](int x0, int x1) {
    int first = -1, last = -1;
    for (int y = 80; y < 370; ++y)
      for (int x = x0; x < x1; ++x)
        if (PixelAt(shot, x, y) == RGB(255, 255, 255)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return last - first;
  };
  int left = whiteRows(band + 2, band + 35), right = whiteRows(600 - 35, 600 - 2);
  EXPECT_GT(left, 20);
  EXPECT_GT(right, left + 15);
}

// The contrast ratio of two sRGB colours, from their relative luminances.
double Contrast(COLORREF a, COLORREF b)
{
  const auto luminance = [](COLORREF c) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    const BYTE channels[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    for (int i = 0; i < 3; ++i) {
      const double x = channels[i] / 255.0;
      sum += weights[i] * (x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Over the eye's light sclera and the map, every label of the window carries its ring: the degree
// scale, the side words, the axes, the type line and the cursor readout; a white label drawn
// there without one is found. Each colour-bar label reads on its own band, dark or light, at 4.5:1.
TEST_F(EyePictureTest, LabelsReadOnThePhotographTheMapAndTheirBands)
{
  CEyeWnd w(CRect(0, 0, 600, 450), &host);
  Fill(w, 11);
  w.m_Axis = 30;
  w.m_ShowAxes = 1;
  w.m_Cursor = CEyeWndCursor{3000.0, 0.5};
  std::vector<DCTextEntry> log;
  w.m_MemDC.SetTextLog(&log);
  w.Repaint();
  w.m_MemDC.SetTextLog(nullptr);
  SaveRender(&w, "eye-labels-over-the-photograph");
  ExpectTextsFit("the eye window's own labels");

  CMFont font(RoundToInt(450 * 0.045), 400, L"Arial");
  const int cx = RoundToInt(w.m_cx), cy = RoundToInt(w.m_cy);
  for (auto [text, at] : {std::pair{L"temporal", CPoint(cx + 200, cy + 150)}, std::pair{L"3.05", CPoint(cx + 40, cy)}}) {
    w.m_MemDC.DrawTextAligned(text, CRect(at.x - 40, at.y - 12, at.x + 40, at.y + 12), &font, RGB(255, 255, 255), 1, (COLORREF)-1);
    int found = 0;
    for (const auto& f : korvane::ui::test::TextCollisions())
      found += f.text == CString(text) && (f.over == CString(L"[photograph]") || f.over == CString(L"[map]"));
    EXPECT_GT(found, 0) << "a white label without its ring on the eye: " << WideToUtf8(text);
    w.Repaint();
  }
  korvane::ui::test::ClearTextFitFindings();

  const int n = w.ColorCount(), band = w.m_LabelIndent;
  const double cell = (w.m_h - 4) / (double)(n + 1);
  int labels = 0;
  for (const DCTextEntry& e : log) {
    if (e.rect.right > band || e.rect.top == e.rect.bottom || e.text.Find(L'.') < 0) continue;
    const int h = (int)std::floor(((e.rect.top + e.rect.bottom) / 2.0 - 2) / cell);
    ASSERT_TRUE(h >= 0 && h < n) << WideToUtf8(e.text.str());
    ++labels;
    EXPECT_GE(Contrast(e.color, w.m_Colors[n - 1 - h]), 4.5)
        << "\"" << WideToUtf8(e.text.str()) << "\" on band " << h;
  }
  EXPECT_GE(labels, 5);
}

TEST_F(EyePictureTest, CursorReadoutFollowsTheMouseAndIsSharedBeyondTheField)
{
  CEyeWnd w(CRect(0, 0, 600, 450), &host);
  Fill(w, 11);
  w.Repaint();
  const double k = w.m_k;
  // 3 mm to the right: the readout and the cross are drawn; 6 mm out only the broadcast goes.
  test::Click(&w, CPoint(RoundToInt(w.m_cx + 3000 * k), RoundToInt(w.m_cy)));
  test::RunUntilIdle();
  auto cursors = host.Of(WM_MAP_CURSOR);
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0].wParam, (WPARAM)&w);
  EXPECT_EQ(cursors[0].lParam, (LPARAM)&g_EyeWndCursor);
  EXPECT_NEAR(g_EyeWndCursor.r, 3000, 1 / k);
  const size_t size = w.m_SavedBits.size();
  EXPECT_NE(std::memcmp(w.m_MemDC.m_RGBData, w.m_SavedBits.data(), size), 0);
  SaveRender(&w, "eye-cursor-3mm");

  test::Click(&w, CPoint(RoundToInt(w.m_cx - 6000 * k), RoundToInt(w.m_cy)));
  test::RunUntilIdle();
  ASSERT_EQ(host.Of(WM_MAP_CURSOR).size(), 2u);
  EXPECT_NEAR(g_EyeWndCursor.r, 6000, 1 / k);
  EXPECT_NEAR(g_EyeWndCursor.a, M_PI, 0.01);
  // The picture is the saved one again: no cross, no readout (the frame aside).
  const int stride = w.m_MemDC.Stride();
  int changed = 0;
  for (int y = 1; y < w.m_h - 1; ++y)
    changed += std::memcmp(w.m_MemDC.m_RGBData + (size_t)y * stride + 3, w.m_SavedBits.data() + (size_t)y * stride + 3,
                           3 * (size_t)(w.m_w - 2)) != 0;
  EXPECT_EQ(changed, 0);

  // A broadcast from a paired display moves this cursor without a message of its own.
  CEyeWndCursor other{1000, M_PI / 2};
  w.SendMessage(WM_MAP_CURSOR, 0, (LPARAM)&other);
  EXPECT_NEAR(w.m_Cursor.r, 1000, 1e-9);
  EXPECT_NE(std::memcmp(w.m_MemDC.m_RGBData, w.m_SavedBits.data(), size), 0);
  test::RunUntilIdle();
  EXPECT_EQ(host.Of(WM_MAP_CURSOR).size(), 2u);
}

TEST_F(EyePictureTest, DoubleClickGivesTheMapStatisticsOnlyWhileTheMapIsShown)
{
  CEyeWnd w(CRect(0, 0, 300, 200), &host);
  Fill(w, 10);
  w.Repaint();
  MessageBoxRecorder boxes;
  w.m_ShowMap = 0;
  test::DoubleClick(&w, CPoint(150, 100));
  test::RunUntilIdle();
  EXPECT_TRUE(boxes.Boxes().empty());
  w.m_ShowMap = 1;
  test::DoubleClick(&w, CPoint(150, 100));
  test::RunUntilIdle();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  double mean, sd;
  w.m_Map.GetMeanAndSD(mean, sd);
  // As the displays show numbers: a mean that rounds to zero reads "0.00", never "-0.00".
  const CString expected = FormatShown(L"Mean = %.2f\nStandard deviation = %.2f", mean, sd);
  EXPECT_EQ(boxes.Boxes()[0].text, expected);
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Information"));
}

// A repaint with nothing changed puts back the picture kept from the last one; every change it
// was drawn from must give a picture that is, byte for byte, that of a window drawn afresh.
TEST_F(EyePictureTest, AKeptPictureGivesWayToEveryChangeItWasDrawnFrom)
{
  CWFExam other;
  other.m_header.eye = 2;
  MakeEyeImage(other.m_eyeImage);
  for (int y = 0; y < 240; ++y) std::memset(other.m_eyeImage.m_pixels.data + (size_t)y * other.m_eyeImage.m_pixels.cols, 90, 3 * 640);
  struct Case {
    const char* what;
    // Applied to the window that kept its picture (kept) and to the one drawn afresh; changes to
    // the exam give the same result when made twice.
    std::function<void(CEyeWnd& w, bool kept)> change;
  } cases[] = {
      {"middle value up by its button",
       [](CEyeWnd& w, bool kept) {
         if (!kept) {
           w.m_Middle = 0.5;
           return;
         }
         test::Click(w.m_MiddleUpButton, CPoint(10, 10));
         test::RunUntilIdle();
       }},
      {"step", [](CEyeWnd& w, bool) { w.m_Step = 0.5; }},
      {"one colour of the scale", [](CEyeWnd& w, bool) { w.m_Colors[9] = RGB(250, 0, 250); }},
      {"fewer colours", [](CEyeWnd& w, bool) { w.m_ColorCount = 9; }},
      {"map values rewritten in place (another map type)",
       [](CEyeWnd& w, bool) {
         Matrix<double>& v = w.m_Map.m_values;
         for (int i = 0; i < v.rows * v.cols; ++i)
           if (v.data[i] != 1e9) v.data[i] = std::fabs(v.data[i]) - 1.5;
       }},
      {"another exam", [&](CEyeWnd& w, bool) { w.m_pWFExam = &other; }},
      {"the exam's picture rewritten in place",
       [&](CEyeWnd&, bool) { std::memset(exam.m_eyeImage.m_pixels.data + 100 * exam.m_eyeImage.m_pixels.cols, 250, 3 * 640); }},
      {"the scan centre moved", [&](CEyeWnd&, bool) { exam.m_scanCentreX = 400, exam.m_scanCentreY = -250; }},
      {"map not blended", [](CEyeWnd& w, bool) { w.m_BlendMap = 0; }},
      {"eye image hidden", [](CEyeWnd& w, bool) { w.m_ShowImage = 0; }},
      {"map hidden", [](CEyeWnd& w, bool) { w.m_ShowMap = 0; }},
      {"print colours", [](CEyeWnd&, bool) { g_Printing = 1; }},
  };
  auto picture = [](CEyeWnd& w) {
    return std::vector<BYTE>(w.m_MemDC.m_RGBData, w.m_MemDC.m_RGBData + (size_t)w.m_h * w.m_MemDC.Stride());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exam.m_scanCentreX = exam.m_scanCentreY = 0;
    CEyeWnd kept(CRect(0, 0, 600, 450), &host);
    Fill(kept, 10);
    kept.CreateScaleMiddleButtons();
    kept.m_Increment = 0.5;
    kept.RepaintMemDC();
    const std::vector<BYTE> before = picture(kept);
    kept.RepaintMemDC();
    EXPECT_TRUE(picture(kept) == before);
    c.change(kept, true);
    kept.RepaintMemDC();
    const std::vector<BYTE> after = picture(kept);
    CEyeWnd fresh(CRect(0, 0, 600, 450), &host);
    Fill(fresh, 10);
    fresh.CreateScaleMiddleButtons();
    c.change(fresh, false);
    fresh.RepaintMemDC();
    g_Printing = 0;
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == picture(fresh));
  }
}

// The 3-D view of a polar map, 50 rings of 100 µm.
class EyeViewTest : public EyeWndTest {
protected:
  void Make(CEyeWnd& w, double (*f)(double, double))
  {
    w.m_Type = 11;
    w.m_Is3D = 1;
    Spectral(w);
    MakePolarMap(w.m_PolarMap, 50, 100, f);
  }
  // Rows of the picture (right of the band) that hold a colour.
  static std::vector<int> RowsWith(CEyeWnd& w, COLORREF c)
  {
    std::vector<int> rows;
    for (int y = 0; y < w.m_h; ++y)
      for (int x = w.m_LabelIndent + 2; x < w.m_w - 2; ++x)
        if (w.m_MemDC.GetPixel(x, y) == c) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  static int Count(CEyeWnd& w, bool (*match)(COLORREF))
  {
    int n = 0;
    for (int y = 1; y < w.m_h - 1; ++y)
      for (int x = w.m_LabelIndent + 2; x < w.m_w - 2; ++x) n += match(w.m_MemDC.GetPixel(x, y));
    return n;
  }
};

TEST_F(EyeViewTest, ThreeQuarterViewOfTheSurface)
{
  CEyeWnd w(CRect(0, 0, 800, 600), &host);
  // A bowl with some astigmatism.
  Make(w, [](double r, double a) {
    double q = (r / 5000) * (r / 5000);
    return 7 * q - 3.5 + 2 * q * std::cos(2 * a);
  });
  w.m_Fill3D = 1;
  w.m_Grid3D = 1;
  w.Repaint();
  SaveRender(&w, "eye-3d-filled");
  // Coloured surface, white axes and digits, translucent grey chords.
  EXPECT_GT(Count(w, [](COLORREF c) { return GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c); }), 20000);
  EXPECT_GT(Count(w, [](COLORREF c) { return c == RGB(255, 255, 255); }), 100);
  // The colour bar is still drawn beside the view.
  EXPECT_EQ(w.m_MemDC.GetPixel(5, 10), w.m_Colors[14]);
}

TEST_F(EyeViewTest, MiddleValueLiesAtZeroInTheMiddleColourAndTheSpanAtOne)
{
  CEyeWnd w(CRect(0, 0, 600, 400), &host);
  // Seen almost edge-on (turned −89° about x): height becomes the screen's vertical and a flat
  // surface a band a few pixels high.
  w.m_RotX = 44;
  w.m_RotZ = 0;
  w.m_Fill3D = 1;
  Make(w, [](double, double) { return 0.0; });
  w.Repaint();
  std::vector<int> rows = RowsWith(w, w.m_Colors[7]);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 196);
  EXPECT_LE(rows.back(), 204);

  // A whole scale span above the middle (7 steps of 1) lies at z = 1: 0.7 of the view's half
  // height (1.15 model units) up.
  Make(w, [](double, double) { return 7.0; });
  w.Repaint();
  rows = RowsWith(w, w.m_Colors[14]);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), 200 - 0.7 / 1.15 * 200, 5);
  EXPECT_NEAR(rows.back(), 200 - 0.7 / 1.15 * 200, 5);
}

TEST_F(EyeViewTest, ValuesBeyondTheScaleStandAtItsEnds)
{
  CEyeWnd w(CRect(0, 0, 600, 400), &host);
  w.m_RotX = 44;
  w.m_RotZ = 0;
  w.m_Fill3D = 1;
  // Five scale spans above and below the middle (a fixed step far below the map's heights): the
  // halves stand at z = +1 and -1, 0.7 of the view's half height from the middle, in the end
  // colours.
  Make(w, [](double, double a) { return std::cos(a) >= 0 ? 35.0 : -35.0; });
  w.Repaint();
  SaveRender(&w, "eye-3d-beyond-scale");
  const double up = 0.7 / 1.15 * 200;
  std::vector<int> rows = RowsWith(w, w.m_Colors[14]);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), 200 - up, 5);
  EXPECT_NEAR(rows.back(), 200 - up, 5);
  rows = RowsWith(w, w.m_Colors[0]);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), 200 + up, 5);
  EXPECT_NEAR(rows.back(), 200 + up, 5);
}

// The default three-quarter view of a surface standing at an end of its scale everywhere: a disk
// of radius 0.85 at height ±0.7, turned -45° about z and x. By hand its far rim is at
// (0.85 + 0.7) / √2 = 1.096 from the middle, beyond a view of half height 1: the view holds 1.15,
// so it shows whole, 200 px per 1.15 units about row 200 and column 60 + 540 / 2 = 330.
TEST_F(EyeViewTest, SurfaceAtAnEndOfItsScaleShowsWholeInTheDefaultView)
{
  struct Case {
    const char* what;
    double value;
    int colour;
    double top, bottom;  // model units up from the middle
  };
  const double rim = (0.85 + 0.7) / std::sqrt(2.0), near = (0.85 - 0.7) / std::sqrt(2.0);
  const Case cases[] = {
    {"top of the scale", 7.0, 14, rim, -near},
    {"bottom of the scale", -7.0, 0, near, -rim},
  };
  const double perUnit = 200 / 1.15;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEyeWnd w(CRect(0, 0, 600, 400), &host);
    w.m_Fill3D = 1;
    Make(w, [](double, double) { return 0.0; });
    Matrix<double>& values = w.m_PolarMap.m_values;
    std::fill(values.data, values.data + (size_t)values.rows * values.cols, c.value);
    w.Repaint();
    SaveRender(&w, c.value > 0 ? "eye-3d-at-scale-end-top" : "eye-3d-at-scale-end-bottom");
    std::vector<int> rows = RowsWith(w, w.m_Colors[c.colour]);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.front(), 200 - perUnit * c.top, 2);
    EXPECT_NEAR(rows.back(), 200 - perUnit * c.bottom, 2);
    // The width is the rim's diameter, 1.7, on the same scale.
    int left = w.m_w, right = -1;
    for (int y = 0; y < w.m_h; ++y)
      for (int x = w.m_LabelIndent; x < w.m_w; ++x)
        if (w.m_MemDC.GetPixel(x, y) == w.m_Colors[c.colour]) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(left, 330 - perUnit * 0.85, 2);
    EXPECT_NEAR(right, 330 + perUnit * 0.85, 2);
  }
}

TEST_F(EyeViewTest, DamagedScaleDrawsEverythingFlatInTheMiddleColour)
{
  CEyeWnd w(CRect(0, 0, 600, 400), &host);
  w.m_RotX = 44;
  w.m_Fill3D = 1;
  Make(w, [](double r, double) { return r / 1000; });
  w.m_Step = 0;
  w.Repaint();
  std::vector<int> rows = RowsWith(w, w.m_Colors[7]);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 196);
  EXPECT_LE(rows.back(), 204);
}

TEST_F(EyeViewTest, WithoutFillOrGridOnlyTheFrameworkAndInPrintColours)
{
  CEyeWnd w(CRect(0, 0, 600, 400), &host);
  Make(w, [](double r, double) { return r / 1000; });
  w.Repaint();
  SaveRender(&w, "eye-3d-framework");
  auto coloured = [](COLORREF c) { return GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c); };
  EXPECT_EQ(Count(w, coloured), 0);
  EXPECT_GT(Count(w, [](COLORREF c) { return c == RGB(255, 255, 255); }), 100);
  EXPECT_GT(Count(w, [](COLORREF c) { return c != 0 && GetRValue(c) < 160 && GetRValue(c) == GetBValue(c); }), 300);

  g_Printing = 1;
  w.Repaint();
  g_Printing = 0;
  SaveRender(&w, "eye-3d-printed");
  EXPECT_EQ(w.m_MemDC.GetPixel(w.m_LabelIndent + 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(Count(w, coloured), 0);
  EXPECT_GT(Count(w, [](COLORREF c) { return c == 0; }), 100);
}

}  // namespace

// The screens of this program are held to the whole text check.
static const bool g_screenTextCheck = (korvane::test::ScreenTextCheckOn() = true);
