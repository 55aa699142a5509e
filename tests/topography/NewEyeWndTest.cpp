// The zoned eye window on a 520 × 440 host: the zone spread over the same pixels whatever its
// radius, the scale buttons' posts, the disk's tint and limbus gaps, the keratometry blocks that
// keep their rows, and a cursor of its own that the 3-D view ignores; renders of types 31 and 51.
#include "display/NewEyeWnd.h"
#include "exam/CTExam.h"
#include "tests/exam/EyePictures.h"
#include "tests/topography/TopographyFixture.h"

#include <memory>

namespace {

using namespace korvane::test;
using namespace korvane::ui::test;

constexpr int kW = 520, kH = 440;

class NewEyeWndTest : public TopographyTest {
protected:
  void TearDown() override
  {
    eye.reset();
    TopographyTest::TearDown();
  }
  CNewEyeWnd& Make(int type, int zone = 5000, CCTExam* ct = nullptr)
  {
    eye.reset();
    OpenHost(kW, kH);
    eye = std::make_unique<CNewEyeWnd>(CRect(0, 0, kW, kH), &host, zone);
    eye->m_Type = type;
    eye->m_pCTExam = ct;
    return *eye;
  }
  static COLORREF Pixel(CMemWnd& w, int x, int y)
  {
    const BYTE* p = w.m_MemDC.m_RGBData + (size_t)(w.m_h - 1 - y) * w.m_MemDC.Stride() + 3 * (size_t)x;
    return RGB(p[2], p[1], p[0]);
  }
  // A topography exam whose infrared picture is one grey level, vertex at the picture centre.
  static std::unique_ptr<CCTExam> GreyExam(int grey)
  {
    auto e = std::make_unique<CCTExam>();
    e->m_header.eye = 1;
    e->m_eyeImage = eyetest::MakePicture(grey);
    e->m_eyeImage.m_vertexFound = 1;
    return e;
  }
  std::unique_ptr<CNewEyeWnd> eye;
};

TEST_F(NewEyeWndTest, AnyZoneTakesTheSamePixelsAndMagnifiesThePicture)
{
  for (int zone : {5000, 3000, 7000}) {
    CNewEyeWnd& w = Make(31, zone);
    w.RepaintMemDC();
    const int cx = 52 + (kW - 52) / 2, cy = kH / 2;
    // The outermost grid pixel on the centre row inside the ticks is the zone circle.
    int last = -1;
    for (int x = cx; x < cx + 172; ++x)
      if (Pixel(w, x, cy) == RGB(64, 64, 64)) last = x - cx;
    EXPECT_EQ(last, 169) << zone;
    EXPECT_NEAR(w.FeatureMapping().pxPerUmX, kH / 13000.0 * 5000.0 / zone, 1e-12) << zone;
    EXPECT_EQ(w.FeatureMapping().Pixels(zone), 169) << zone;
  }
}

TEST_F(NewEyeWndTest, ScaleButtonsPostTheNewValueTruncatedOrDoNothing)
{
  const struct {
    UINT command;
    double middle, step, increment;
    UINT posted;  // 0: nothing
    LPARAM value;
    double middleAfter, stepAfter;
  } cases[] = {
      {3040, 1.75, 1.0, 1.0, WM_SCALE_MIDDLE_SET, 2, 2.75, 1.0},
      {3041, -1.75, 1.0, 1.0, WM_SCALE_MIDDLE_SET, -2, -2.75, 1.0},
      {3045, 0.0, 0.5, 0.25, WM_SCALE_STEP_SET, 0, 0.0, 0.75},
      {3044, 0.0, 2.5, 1.0, WM_SCALE_STEP_SET, 1, 0.0, 1.5},
      {3044, 0.0, 0.25, 0.25, 0, 0, 0.0, 0.25},
  };
  for (const auto& c : cases) {
    CNewEyeWnd& w = Make(31);
    w.m_Middle = c.middle, w.m_Step = c.step, w.m_Increment = c.increment;
    host.posted.clear();
    w.SendMessage(WM_COMMAND, c.command, 0);
    RunUntilIdle();
    EXPECT_DOUBLE_EQ(w.m_Middle, c.middleAfter) << c.command;
    EXPECT_DOUBLE_EQ(w.m_Step, c.stepAfter) << c.command;
    if (!c.posted) {
      EXPECT_TRUE(host.posted.empty()) << c.command;
      continue;
    }
    ASSERT_EQ(host.posted.size(), 1u) << c.command;
    EXPECT_EQ(host.posted[0].msg, c.posted);
    EXPECT_EQ(host.posted[0].w, (WPARAM)&w);
    EXPECT_EQ((int)host.posted[0].l, (int)c.value) << c.command;
  }
}

TEST_F(NewEyeWndTest, DiskTintsItsRingAndBarsOnlyTheSidesWhereTheLimbusLiesBeyond)
{
  auto e = GreyExam(100);
  CEyeImage& im = e->m_eyeImage;
  im.m_limbusFound = 1;
  im.m_limbusMeanR = 3000;
  im.m_diskSet = 1;
  im.m_diskR = 2000;
  im.m_diskInnerR = -50;  // damaged: read as 0
  CNewEyeWnd& w = Make(30, 5000, e.get());
  w.m_ShowImage = 1;
  w.m_ShowDisk = 1;
  w.RepaintMemDC();
  EXPECT_EQ(im.m_diskInnerR, 0.0);
  const EyeMapping m = w.FeatureMapping();
  const POINT c = m.At(0, 0);
  // A grey 100 pixel inside the ring becomes (175, 175, 150).
  EXPECT_EQ(Pixel(w, c.x + m.Pixels(1000), c.y + 3), RGB(175, 175, 150));
  EXPECT_EQ(Pixel(w, c.x + m.Pixels(2600), c.y - 20), RGB(100, 100, 100)) << "outside the disk: untouched";
  double gaps[4];
  DiskGaps(m, im, gaps);
  for (double g : gaps) EXPECT_NEAR(g, 1000.0, 1.0 / m.pxPerUmX);
  // Off the centre row, which the grid's chord crosses.
  EXPECT_EQ(Pixel(w, c.x + m.Pixels(2500), c.y + 2), RGB(80, 80, 80)) << "the right gap bar";

  // Moved right by 1.5 mm the disk passes the limbus there: no bar, no text on that side.
  im.m_diskX = 1500;
  w.RepaintMemDC();
  const POINT d = m.At(1500, 0);
  DiskGaps(m, im, gaps);
  EXPECT_EQ(gaps[0], 0.0);
  EXPECT_NEAR(gaps[1], 2500.0, 1.0 / m.pxPerUmX);
  EXPECT_NE(Pixel(w, d.x + m.Pixels(2200), d.y + 2), RGB(80, 80, 80));
  EXPECT_EQ(Pixel(w, d.x - m.Pixels(3000), d.y + 2), RGB(80, 80, 80)) << "the left gap bar";
  const auto texts = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
  const auto gapTexts = TextsStarting(texts, "");
  int right = 0, left = 0;
  for (const DCTextEntry* t : gapTexts) {
    // The side gaps are written in the band below the disk centre.
    if (t->text.Right(2) != L"mm" || t->rect.top != d.y + 10) continue;
    (t->rect.left > d.x ? right : left) += 1;
  }
  EXPECT_EQ(right, 0);
  EXPECT_GE(left, 1);

  // A set disk of radius 0 is no disk: it loses its flag and nothing is drawn.
  im.m_diskR = 0;
  w.RepaintMemDC();
  EXPECT_EQ(im.m_diskSet, 0);
  EXPECT_EQ(Pixel(w, d.x + 2, d.y + 2), RGB(100, 100, 100));
}

TEST_F(NewEyeWndTest, KeratometryBlocksKeepTheirRowsWithoutSimK)
{
  ASSERT_EQ(exam->m_simKValid, 1);
  CCTExam invalid = *exam;
  invalid.m_simKValid = 0;
  std::vector<std::vector<DCTextEntry>> logs;
  for (CCTExam* e : {exam.get(), &invalid}) {
    CNewEyeWnd& w = Make(51, 5000, e);
    logs.push_back(LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); }));
  }
  const double f = kH / 24.0;  // rows of a 24th of the height, not whole pixels
  for (const char* heading : {"Sim K (D = 3 mm)", "Central (0 <= D <= 3 mm)", "Mid-Periphery (3 <= D <= 5 mm)",
                              "Periphery (5 <= D <= 7 mm)", "Avg K"}) {
    const DCTextEntry* a = FirstText(logs[0], heading);
    const DCTextEntry* b = FirstText(logs[1], heading);
    ASSERT_TRUE(a && b) << heading;
    EXPECT_EQ(a->rect.top, b->rect.top) << heading;
  }
  EXPECT_EQ(FirstText(logs[0], "Central (0 <= D <= 3 mm)")->rect.top, RoundToInt(kH - 16.5 * f));
  EXPECT_EQ(FirstText(logs[0], "Periphery (5 <= D <= 7 mm)")->rect.top, RoundToInt(kH - 5.5 * f));
  EXPECT_TRUE(TextsStarting(logs[1], "Delta").empty());
  EXPECT_FALSE(TextsStarting(logs[0], "Delta").empty());
  EXPECT_EQ(TextsStarting(logs[0], "Mid-Periphery").size(), 1u);
}

TEST_F(NewEyeWndTest, CursorIsItsOwnAndTheThreeDViewIgnoresSiblings)
{
  CNewEyeWnd& w = Make(31, 5000, exam.get());
  w.RepaintMemDC();
  const CEyeWndCursor before = g_EyeWndCursor;
  host.posted.clear();
  w.OnMouseMove(MK_LBUTTON, CPoint(RoundToInt(w.FeatureMapping().cx) + 100, kH / 2));
  RunUntilIdle();
  ASSERT_FALSE(host.posted.empty());
  EXPECT_EQ(host.posted.back().msg, (UINT)WM_MAP_CURSOR);
  EXPECT_EQ(host.posted.back().l, (LPARAM)&g_NewEyeWndCursor);
  EXPECT_NEAR(g_NewEyeWndCursor.r, 100 / w.FeatureMapping().pxPerUmX, 1e-9);
  EXPECT_EQ(g_EyeWndCursor.r, before.r) << "the classic eye windows' cursor is left alone";

  CEyeWndCursor sibling{2000.0, 1.0};
  w.SendMessage(WM_MAP_CURSOR, 0, (LPARAM)&sibling);
  EXPECT_EQ(w.m_Cursor.r, 2000.0);
  w.m_Is3D = 1;
  CEyeWndCursor other{3000.0, 2.0};
  w.SendMessage(WM_MAP_CURSOR, 0, (LPARAM)&other);
  EXPECT_EQ(w.m_Cursor.r, 2000.0);
}

TEST_F(NewEyeWndTest, RendersOfTheAxialAndKeratometryMaps)
{
  for (int type : {31, 51}) {
    CNewEyeWnd& w = Make(type, type == 31 ? 4000 : 5000, exam.get());
    w.m_ShowImage = 1;
    w.m_ShowMap = 1;
    w.m_ShowSimKLines = 1;
    w.m_ShowSimKAxes = 1;
    w.m_ShowPupil = 1;
    w.m_ShowLimbus = 1;
    w.m_TypeLines[0] = type == 31 ? L"Axial Map" : L"Keratometry Map";
    w.m_Units = L"D";
    w.m_Middle = 43, w.m_Step = 0.5, w.m_Increment = 0.25;
    if (type == 31) exam->CreateCurvatureMap(w.m_Map, 31, 0, 1.0 / w.FeatureMapping().pxPerUmY);
    if (type == 31) {
      w.CreateScaleMiddleButtons();
      w.CreateScaleStepButtons();
    }
    w.Repaint();
    EXPECT_FALSE(SaveRender(&w, type == 31 ? "new-eye-axial" : "new-eye-keratometry").empty());
  }
}

}  // namespace
