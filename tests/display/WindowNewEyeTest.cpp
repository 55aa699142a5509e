// The zoned eye window at 520 × 440 on a topography exam: the colour picture's rulers and disk
// measured from that picture's own vertex (in the plain eye window too), the Placido rings in
// their colours, and the zone powers beside their segments at a size that still reads. Expected
// pixels are worked from the window's geometry by hand: the colour strip is round(0.1 · 520) = 52
// pixels wide, the centre is (52 + 468 / 2, 440 / 2) = (286, 220), and the 5 mm zone spans
// 440 / 13000 pixels per µm, in the plain window as in the zoned one.
#include "display/MFont.h"
#include "display/EyeWnd.h"
#include "display/NewEyeWnd.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "tests/display/ControlFixture.h"
#include "tests/exam/EyePictures.h"
#include "tests/exam/PlacidoPictures.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace korvane::test;

constexpr int kW = 520, kH = 440;
constexpr double kCx = 286.0, kCy = 220.0;

COLORREF PixelOf(const CMDC& dc, int x, int y)
{
  const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

// The bounding box of the pixels of one colour.
CRect BoxOf(const CMDC& dc, const std::function<bool(COLORREF)>& is)
{
  CRect box(dc.m_w, dc.m_h, -1, -1);
  for (int y = 0; y < dc.m_h; ++y)
    for (int x = 0; x < dc.m_w; ++x)
      if (is(PixelOf(dc, x, y))) {
        box.left = std::min<int>(box.left, x), box.right = std::max<int>(box.right, x);
        box.top = std::min<int>(box.top, y), box.bottom = std::max<int>(box.bottom, y);
      }
  return box;
}

// What a drawing writes, and the first text of it that reads so.
std::vector<DCTextEntry> LogTexts(CDC& dc, const std::function<void()>& draw)
{
  std::vector<DCTextEntry> log;
  dc.SetTextLog(&log);
  draw();
  dc.SetTextLog(nullptr);
  return log;
}
const DCTextEntry* FirstText(const std::vector<DCTextEntry>& log, const char* text)
{
  const CString wanted(Utf8ToWide(text).c_str());
  for (const DCTextEntry& e : log)
    if (e.text == wanted) return &e;
  return nullptr;
}

class NewEyeWndTest : public ControlTest {
protected:
  CNewEyeWnd& Make(int type, CCTExam* exam, int zone = 5000, int height = kH, int width = kW)
  {
    eye = std::make_unique<CNewEyeWnd>(CRect(0, 0, width, height), &host, zone);
    eye->m_Type = type;
    eye->m_pCTExam = exam;
    return *eye;
  }
  std::unique_ptr<CNewEyeWnd> eye;
};

TEST_F(NewEyeWndTest, ColourPictureMarksAreMeasuredFromItsOwnVertex)
{
  // The infrared picture's vertex 10 µm left of its centre, the colour picture's 500 µm right of
  // its own: the eye lies 510 µm apart in the two pictures. The colour picture is of another size.
  CCTExam exam;
  exam.m_eyeImage = eyetest::MakePicture(100);
  exam.m_eyeImage.m_vertexFound = 1;
  exam.m_eyeImage.m_vertexX = -10.0;
  exam.m_colorImage = eyetest::MakePicture(60, 640, 480, 12000.0, 9000.0);
  CEyeImage& c = exam.m_colorImage;
  c.m_vertexFound = 1;
  c.m_vertexX = 500.0;
  c.m_radialRulerSet = 1;
  c.m_radialRulerX = 500.0 + 1500.0, c.m_radialRulerY = 1500.0, c.m_radialRulerR = 1200.0;
  c.m_linearRulerSet = 1;
  c.m_linearRulerX1 = 500.0 - 2500.0, c.m_linearRulerY1 = -1500.0;
  c.m_linearRulerX2 = 500.0 + 500.0, c.m_linearRulerY2 = -2500.0;
  c.m_diskSet = 1;
  c.m_diskX = 500.0 - 2000.0, c.m_diskY = 1800.0, c.m_diskR = 900.0, c.m_diskInnerR = 400.0;

  // The eye lies 510 µm apart in the two pictures: 17 pixels.
  const struct {
    const char* name;
    bool zoned;
  } windows[] = {{"zoned", true}, {"plain", false}};
  CEyeWnd* earlier = nullptr;
  for (const auto& kind : windows) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<CEyeWnd> plain;
    CEyeWnd* shown = nullptr;
    // Each window is kept alone: the one before goes from sight under the next one's place.
    if (earlier) earlier->ShowWindow(SW_HIDE);
    if (kind.zoned) {
      shown = &Make(30, &exam);
    } else {
      plain = std::make_unique<CEyeWnd>(CRect(0, 0, kW, kH), &host);
      plain->m_Type = 30;
      plain->m_pCTExam = &exam;
      shown = plain.get();
    }
    CEyeWnd& w = *shown;
    w.m_ShowImage = w.m_ShowRadialRuler = w.m_ShowLinearRuler = w.m_ShowDisk = 1;
    w.RepaintMemDC();
    const double k = kH / 13000.0;
    // A point (x, y) µm from the eye's vertex, on the window.
    auto px = [&](double x) { return kCx + x * k; };
    auto py = [&](double y) { return kCy - y * k; };

    // Radial ruler: a yellow circle of 1200 µm (3-pixel pen) round (1500, 1500) µm from the vertex.
    const CRect ruler = BoxOf(w.m_MemDC, [](COLORREF p) { return p == RGB(255, 255, 0); });
    EXPECT_NEAR((ruler.left + ruler.right) / 2.0, px(1500.0), 1.0);
    EXPECT_NEAR((ruler.top + ruler.bottom) / 2.0, py(1500.0), 1.0);
    EXPECT_NEAR((ruler.right - ruler.left) / 2.0, 1200.0 * k + 1.0, 1.0);

    // Linear ruler: orange from (−2500, −1500) to (500, −2500) µm, dots of radius 2 at its ends.
    const CRect line = BoxOf(w.m_MemDC, [](COLORREF p) { return p == RGB(255, 128, 0); });
    EXPECT_NEAR(line.left, px(-2500.0) - 2, 1.0);
    EXPECT_NEAR(line.right, px(500.0) + 2, 1.0);
    EXPECT_NEAR(line.top, py(-1500.0) - 2, 1.0);
    EXPECT_NEAR(line.bottom, py(-2500.0) + 2, 1.0);

    // Disk: the grey 100 of the infrared picture tinted to (175, 175, 150) between 400 and 900 µm
    // round (−2000, 1800) µm.
    const CRect disk = BoxOf(w.m_MemDC, [](COLORREF p) { return p == RGB(175, 175, 150); });
    EXPECT_NEAR((disk.left + disk.right) / 2.0, px(-2000.0), 1.0);
    EXPECT_NEAR((disk.top + disk.bottom) / 2.0, py(1800.0), 1.0);
    // Its dashed edge is drawn over the outermost tinted pixels.
    EXPECT_NEAR((disk.right - disk.left) / 2.0, 900.0 * k - 1.0, 1.0);
    SaveRender(&w, kind.zoned ? "new-eye-colour-marks" : "eye-colour-marks");
    earlier = kind.zoned ? shown : nullptr;
  }

  // Drawing changed nothing of the exam's colour picture.
  EXPECT_EQ(exam.m_colorImage.m_width, 640);
  EXPECT_TRUE(exam.m_colorImage.HasPixels());
}

TEST_F(NewEyeWndTest, RingsOfEvenIndexAreRedAndOfOddIndexYellow)
{
  CCTExam exam;
  exam.m_eyeImage = eyetest::MakePicture(0);
  CEyeImage& im = exam.m_eyeImage;
  im.m_ringsFound = 1;
  im.m_ringCount = 3;
  for (int d = 0; d < 360; ++d) im.m_rings[0][d] = 1000.0, im.m_rings[1][d] = 2000.0, im.m_rings[2][d] = 3000.0;
  CNewEyeWnd& w = Make(30, &exam);
  w.m_ShowRings = 1;
  w.RepaintMemDC();
  const double k = kH / 13000.0;
  const struct {
    double r;
    COLORREF colour;
  } rings[] = {{1000.0, RGB(255, 0, 0)}, {2000.0, RGB(255, 255, 0)}, {3000.0, RGB(255, 0, 0)}};
  for (const auto& ring : rings) {
    // Where the ring crosses 45°, off the grid's chords.
    const int x = RoundToInt(kCx + ring.r * k * std::cos(M_PI / 4)), y = RoundToInt(kCy - ring.r * k * std::sin(M_PI / 4));
    int hits = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) hits += PixelOf(w.m_MemDC, x + dx, y + dy) == ring.colour;
    EXPECT_GT(hits, 0) << ring.r;
  }
}

TEST_F(NewEyeWndTest, ZonePowersStandBesideTheirSegmentsAndStayReadable)
{
  // Zone 0 alone, so that every label is one of its four: a steep pair at 30° and 210°, a flat
  // pair at 120° and 300°, from 0 to 1500 µm.
  CCTExam exam;
  exam.m_processed = 1;
  exam.m_zoneValid[0] = 1;
  exam.m_zoneSteepMeridian[0][0] = 30, exam.m_zoneSteepMeridian[0][1] = 210;
  exam.m_zoneFlatMeridian[0][0] = 120, exam.m_zoneFlatMeridian[0][1] = 300;
  exam.m_zoneSteepPower[0][0] = 45.25, exam.m_zoneSteepPower[0][1] = 45.5;
  exam.m_zoneFlatPower[0][0] = 43.75, exam.m_zoneFlatPower[0][1] = 43.5;
  const struct {
    const char* text;
    int meridian;
  } labels[] = {{"45.25", 30}, {"45.50", 210}, {"43.75", 120}, {"43.50", 300}};

  for (int zone : {5000, 7000}) {
    CNewEyeWnd& w = Make(31, &exam, zone);
    w.m_ShowSimKLines = 1;
    const std::vector<DCTextEntry> log = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
    const double k = kH / 13000.0 * 5000.0 / zone;
    for (const auto& l : labels) {
      const DCTextEntry* e = FirstText(log, l.text);
      ASSERT_NE(e, nullptr) << l.text << " " << zone;
      // At most round(0.033 · 440) = 15 pixels, and never below 12, where a number still reads
      // over the picture (the zone's millimetre alone would fit about 10 at the 7 mm zone).
      EXPECT_LE(e->fontHeight, 15) << zone;
      EXPECT_GE(e->fontHeight, 12) << zone;
      // The text is written turned about its centre: back from its top-left corner to the centre.
      const int a = l.meridian, turn = a > 90 && a < 180 ? a + 180 : a >= 180 && a <= 270 ? a - 180 : a;
      CMFont font(e->fontHeight, 400, L"Arial");
      CFont* old = w.m_MemDC.SelectObject(&font);
      const CSize ext = w.m_MemDC.GetTextExtent(CString(Utf8ToWide(l.text).c_str()));
      w.m_MemDC.SelectObject(old);
      const double d = std::hypot(ext.cx / 2.0, ext.cy / 2.0), phi = std::atan2(ext.cy / 2.0, ext.cx / 2.0);
      const double t = ReduceAngle(turn) * M_PI / 180;
      const double cx = e->rect.left + d * std::cos(t - phi), cy = e->rect.top - d * std::sin(t - phi);
      // The segment's midpoint at 750 µm, moved (U · 5 div 8) pixels along (sin θ, cos θ).
      const double th = a * M_PI / 180, off = e->fontHeight * 5 / 8;
      const double mx = RoundToInt(kCx + 750.0 * k * std::cos(th)), my = RoundToInt(kCy - 750.0 * k * std::sin(th));
      // Within two pixels: the turned text's corner is rounded to whole pixels.
      EXPECT_NEAR(cx, mx + off * std::sin(th), 2.0) << l.text << " " << zone;
      EXPECT_NEAR(cy, my + off * std::cos(th), 2.0) << l.text << " " << zone;
    }
  }
}

TEST_F(NewEyeWndTest, RenderOfAProcessedToricCorneaOverItsPlacidoPicture)
{
  CCalibration calibration;
  placido::Calibrate(calibration);
  CCTExam exam;
  placido::MakeExam(exam, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  ASSERT_EQ(exam.Process(), 1);
  CNewEyeWnd& w = Make(31, &exam);
  w.m_ShowImage = w.m_ShowMap = w.m_BlendMap = w.m_ShowSimKLines = w.m_ShowSimKAxes = 1;
  w.m_TypeLines[0] = L"Axial Map";
  w.m_Units = L"D";
  w.m_Middle = 43, w.m_Step = 0.5, w.m_Increment = 0.25;
  for (int i = 0; i < 15; ++i) {
    const double t = i / 14.0;
    w.m_Colors[i] = RGB((int)(255 * t), (int)(255 * (1 - std::fabs(2 * t - 1))), (int)(255 * (1 - t)));
  }
  exam.CreateCurvatureMap(w.m_Map, 31, 0, 1.0 / w.FeatureMapping().pxPerUmY);
  w.RepaintMemDC();
  SaveRender(&w, "new-eye-axial-zone-powers");
}

}  // namespace
