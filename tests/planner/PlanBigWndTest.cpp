// The full-screen planner view at 1,920 × 1,080: its layout and modes, the wheel's zoom levels with
// the cache, the stretch and the pan, a zoom buffer that cannot be had and the buffers a deleted
// view leaves, the colour image's pupil, the rulers' texts and the image edit that saves; then the
// measuring tools of both editions: the angle scale, the caliper and its drag, the reference marks
// placed, taken hold of and removed, all measured about the vertex.
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "display/XPMenu.h"
#include "exam/ExamHooks.h"
#include "planner/PlanBigWnd.h"
#include "tests/common/ExpectedAsserts.h"
#include "tests/common/TextFit.h"
#include "tests/exam/EyePictures.h"
#include "tests/planner/PlanFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace plannertest {
namespace {

constexpr RECT kFullHd{0, 0, 1920, 1080};
int g_saves = 0;
int CountSave(CCTExam&) { return ++g_saves; }
int g_dialogFlag = -1;
int g_dialogs = 0;
int AcceptReview(CWnd*, CEyeImage* image, int isIRImage)
{
  ++g_dialogs;
  g_dialogFlag = isIRImage;
  image->m_linearRulerX2 = 2000.0;
  return IDOK;
}
int g_buffers = 0;
BYTE* FailFifth(size_t bytes) { return g_buffers++ == 5 ? nullptr : new (std::nothrow) BYTE[bytes]; }

// A picture whose every column and row differ, so that any misplaced pixel shows.
CEyeImage Gradient()
{
  CEyeImage image = eyetest::MakePicture(0);
  for (int y = 0; y < image.m_height; ++y)
    for (int x = 0; x < image.m_width; ++x) {
      image.SetR(x, y, x * 255 / image.m_width);
      image.SetG(x, y, y * 255 / image.m_height);
      image.SetB(x, y, (x + y) % 256);
    }
  return image;
}

class PlanBigTest : public PlanTest {
protected:
  void SetUp() override
  {
    PlanTest::SetUp();
    ui::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
    edition = g_HasTopography;
    g_HasTopography = 0;
    previousSave = g_SaveCTExamHook;
    g_SaveCTExamHook = &CountSave;
    g_saves = g_dialogs = 0;
    g_dialogFlag = -1;
    buffersBefore = CPlanBigWnd::LiveZoomBuffers();
  }
  void TearDown() override
  {
    view.reset();
    EXPECT_EQ(CPlanBigWnd::LiveZoomBuffers(), buffersBefore) << "a deleted view keeps no buffer";
    g_HasTopography = edition;
    g_SaveCTExamHook = previousSave;
    g_OpenImageDlg2Hook = nullptr;
    CPlanBigWnd::s_AllocateBuffer = previousAllocate;
    PlanTest::TearDown();
  }
  CPlanBigWnd& Open(CCTExam* e = nullptr)
  {
    view.reset();
    view = std::make_unique<CPlanBigWnd>(&host, &kFullHd, DicomPatientRecord(), e ? e : exam.get());
    ui::RunUntilIdle();
    host.posted.clear();
    return *view;
  }
  void Wheel(int notches, int times = 1)
  {
    const CPlanBigWnd& w = *view;
    for (int i = 0; i < times; ++i)
      view->HandleMouseWheel(0, (short)(120 * notches), (w.contentLeft + w.contentRight) / 2, (w.contentTop + w.contentBottom) / 2);
  }
  std::vector<BYTE> Picture() const
  {
    return std::vector<BYTE>(view->m_MemDC.m_RGBData, view->m_MemDC.m_RGBData + view->pictureBytes);
  }
  // The window point at r µm along angle a about the tool centre, on the screen's scale.
  CPoint About(double r, int a) const
  {
    const POINT c = view->ToolCentre();
    return CPoint(RoundToInt(c.x + r * view->kx * std::cos(a * M_PI / 180)), RoundToInt(c.y - r * view->ky * std::sin(a * M_PI / 180)));
  }
  void Drag(CPoint from, CPoint to)
  {
    view->OnLButtonDown(MK_LBUTTON, from);
    view->OnMouseMove(MK_LBUTTON, to);
    view->OnLButtonUp(0, to);
  }
  void ScaleMode()
  {
    view->SendMessage(WM_COMMAND, IDC_BIG_DYNAMIC_SCALE, 0);
    ASSERT_EQ(view->dynamicScale, 1);
  }
  std::vector<std::string> Texts(const std::function<void()>& draw)
  {
    std::vector<std::string> out;
    for (const DCTextEntry& e : ReadTexts(LogTexts(view->m_MemDC, draw))) out.push_back(Utf8(e.text));
    return out;
  }
  static int Count(const std::vector<std::string>& texts, const std::string& t) { return (int)std::count(texts.begin(), texts.end(), t); }

  std::unique_ptr<CPlanBigWnd> view;
  int edition = 0;
  int buffersBefore = 0;
  SaveCTExamHook previousSave = nullptr;
  CPlanBigWnd::BufferAllocator previousAllocate = CPlanBigWnd::s_AllocateBuffer;
};

TEST_F(PlanBigTest, LayoutModesAndMenuAtFullHd)
{
  CPlanBigWnd& w = Open();
  // u 38, v 192, h 92, k 0.09 pixel per µm, the buttons' font 22 high.
  EXPECT_DOUBLE_EQ(w.kx, 0.09);
  EXPECT_DOUBLE_EQ(w.ky, 0.09);
  const auto rectOf = [&](CWnd& b) {
    CRect r;
    b.GetWindowRect(&r);
    w.ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(rectOf(w.exitButton), CRect(1726, 1040, 1918, 1078));
  EXPECT_EQ(rectOf(w.toolButton), CRect(1726, 1002, 1918, 1040));
  EXPECT_EQ(rectOf(w.saveButton), CRect(1726, 920, 1818, 998));
  EXPECT_EQ(rectOf(w.printButton), CRect(1826, 920, 1918, 998));
  EXPECT_EQ(rectOf(w.checkMark1), CRect(1726, 806, 1742, 844));
  EXPECT_EQ(w.axisRect, CRect(1918 - 259, 730, 1918, 768));
  EXPECT_EQ(w.exitButton.m_FontHeight, 22);
  EXPECT_EQ(Utf8(w.toolButton.m_Text), "Caskel Caliper");
  EXPECT_TRUE(w.checkMark1.IsWindowVisible());
  EXPECT_FALSE(w.checkMark2.IsWindowVisible());

  // A press in the second mode row selects Dynamic Scale; the visible tick, id 309, goes back.
  w.OnLButtonDown(MK_LBUTTON, CPoint(1800, 860));
  EXPECT_EQ(w.dynamicScale, 1);
  EXPECT_FALSE(w.checkMark1.IsWindowVisible());
  EXPECT_TRUE(w.checkMark2.IsWindowVisible());
  CRect face;
  w.checkMark2.GetClientRect(&face);
  ui::Click(&w.checkMark2, face.CenterPoint());
  ui::RunUntilIdle();
  EXPECT_EQ(w.dynamicImage, 1);
  EXPECT_EQ(w.dynamicScale, 0);

  w.OnRButtonUp(0, CPoint(900, 500));
  ASSERT_NE(w.menu, nullptr);
  EXPECT_EQ(Utf8(w.menu->Dump()),
            "320\tC\tShow Limbus\t\n321\tC\tShow Pupil\t\n326\tC\tShow Radial Ruler\t\n327\tC\tShow Linear Ruler\t\n---\n"
            "5051\t-\tEdit pupil, limbus, vertex and ruler\t\n");
  for (auto [id, flag] : {std::pair{IDC_BIG_SHOW_LIMBUS, &w.showLimbus}, std::pair{IDC_BIG_SHOW_PUPIL, &w.showPupil},
                          std::pair{IDC_BIG_SHOW_RADIAL_RULER, &w.showRadialRuler}, std::pair{IDC_BIG_SHOW_LINEAR_RULER, &w.showLinearRuler}}) {
    w.SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(*flag, 0) << id;
  }
  w.SendMessage(WM_COMMAND, IDC_BIG_EXIT, 0);
  ui::RunUntilIdle();
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].msg, (UINT)WM_TOGGLE_PLAN_VIEW);
  EXPECT_EQ(host.posted[0].w, 0u);
}

TEST_F(PlanBigTest, WheelLevelsStretchCacheAndPan)
{
  exam->m_eyeImage = Gradient();
  CPlanBigWnd& w = Open();
  ASSERT_GT(w.contentWidth, 0);
  std::vector<int> levels;
  double firstOrigin[2] = {0, 0};
  for (int i = 0; i < 6; ++i) {
    Wheel(1);
    levels.push_back(w.zoomLevel);
    if (i == 0) std::copy(w.origin, w.origin + 2, firstOrigin);
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 2, 2, 3, 3}));
  Wheel(-1, 40);
  EXPECT_EQ(w.zoomLevel, 0);
  Wheel(-1);
  EXPECT_EQ(w.zoomLevel, 0);
  // The content test is strict: its left edge is outside.
  w.HandleMouseWheel(0, 120, w.contentLeft, 500);
  EXPECT_EQ(w.zoomLevel, 0);

  // Level 4 is the stretch of the base picture onto itself, as a stretch from a copy makes it.
  Wheel(1, 8);
  ASSERT_EQ(w.zoomLevel, 4);
  const std::vector<BYTE> level4 = Picture();
  {
    CMDC copy, expected;
    ASSERT_TRUE(copy.Create(w.m_w, w.m_h) && expected.Create(w.m_w, w.m_h));
    std::memcpy(copy.m_RGBData, w.basePicture.data(), w.basePicture.size());
    std::memcpy(expected.m_RGBData, w.basePicture.data(), w.basePicture.size());
    expected.SetStretchBltMode(COLORONCOLOR);
    const double f = w.Magnification();
    const int cw = w.contentWidth, ch = w.contentHeight, a = RoundToInt(cw / f), b = RoundToInt(ch / f);
    expected.StretchBlt(w.contentLeft, w.contentTop, cw, ch, &copy, w.contentLeft + RoundToInt((cw - a) / 2.0),
                        w.contentTop + RoundToInt((ch - b) / 2.0), a, b, SRCCOPY);
    w.ClearBackground();
    w.DrawZoomedImage();
    EXPECT_NE(std::memcmp(w.basePicture.data(), w.m_MemDC.m_RGBData, w.pictureBytes), 0);
    EXPECT_EQ(std::memcmp(expected.m_RGBData, w.m_MemDC.m_RGBData, w.pictureBytes), 0);
  }

  // The level's buffer serves until a pan: with the base picture gone it still shows.
  ASSERT_EQ(w.levelCached[4], 1);
  std::fill(w.basePicture.begin(), w.basePicture.end(), BYTE(0));
  w.RepaintMemDC();
  EXPECT_EQ(Picture(), level4);
  exam->m_eyeImage = Gradient();
  w.BuildBasePicture();

  // A pan redraws; one past the content's edge is clamped, so a longer one shows the same.
  const CPoint middle((w.contentLeft + w.contentRight) / 2, 500);
  w.OnLButtonDown(MK_LBUTTON, middle);
  w.OnMouseMove(MK_LBUTTON, middle + CPoint(30, 0));
  EXPECT_NE(Picture(), level4);
  EXPECT_GT(w.origin[0], w.m_w / 2.0);
  w.OnMouseMove(MK_LBUTTON, middle + CPoint(2000, 0));
  const std::vector<BYTE> clamped = Picture();
  const double clampedOrigin = w.origin[0];
  w.OnMouseMove(MK_LBUTTON, middle + CPoint(3000, 0));
  EXPECT_EQ(Picture(), clamped);
  EXPECT_EQ(w.origin[0], clampedOrigin);
  // Clamped, the magnified picture's left edge sits on the content's left edge.
  const int A = RoundToInt(w.contentWidth * w.Magnification());
  EXPECT_DOUBLE_EQ(w.origin[0], w.contentLeft + RoundToInt(A / 2.0) - w.contentOffset[0]);
  w.OnLButtonUp(0, middle);

  // Back at level 0 the pan is gone and the next level is centred again.
  Wheel(-1, 40);
  EXPECT_EQ(w.pan[0], 0);
  Wheel(1);
  EXPECT_EQ(w.origin[0], firstOrigin[0]);
  EXPECT_EQ(w.origin[1], firstOrigin[1]);
}

TEST_F(PlanBigTest, ABufferThatCannotBeHadLeavesItsLevelUncachedAndDeletionFreesTheRest)
{
  g_buffers = 0;
  CPlanBigWnd::s_AllocateBuffer = &FailFifth;
  exam->m_eyeImage = Gradient();
  CWnd* w = new CPlanBigWnd(&host, &kFullHd, DicomPatientRecord(), exam.get());
  auto* big = static_cast<CPlanBigWnd*>(w);
  EXPECT_EQ(CPlanBigWnd::LiveZoomBuffers(), buffersBefore + 14);
  EXPECT_TRUE(big->exitButton.IsWindowVisible());
  EXPECT_TRUE(big->saveButton.IsWindowVisible());
  EXPECT_GT(big->contentWidth, 0);
  big->zoomLevel = 5;
  big->RepaintMemDC();
  EXPECT_EQ(big->levelCached[5], 0);
  const std::vector<BYTE> uncached(big->m_MemDC.m_RGBData, big->m_MemDC.m_RGBData + big->pictureBytes);
  CPlanBigWnd::s_AllocateBuffer = previousAllocate;
  CPlanBigWnd& whole = Open();
  whole.zoomLevel = 5;
  whole.RepaintMemDC();
  EXPECT_EQ(Picture(), uncached);
  // The main window deletes the view as a plain window.
  delete w;
  EXPECT_EQ(CPlanBigWnd::LiveZoomBuffers(), buffersBefore + 15);
}

TEST_F(PlanBigTest, ColourPupilFarFromTheVertexIsFoundAgain)
{
  for (const double off : {1000.0, 1001.0}) {
    auto e = std::make_unique<CCTExam>();
    e->m_eyeImage = review_test::SimulatedEye();
    e->m_colorImage = review_test::SimulatedEye();
    CEyeImage& c = e->m_colorImage;
    c.m_vertexFound = 1;
    c.m_vertexX = c.m_vertexY = 0.0;
    review_test::SetPupil(c, off, 0.0, 1500.0);
    CPlanBigWnd& w = Open(e.get());
    ASSERT_NE(w.image, nullptr);
    ASSERT_NE(w.image, &e->m_colorImage) << "the view's own copy";
    if (off == 1000.0)
      EXPECT_EQ(w.image->m_pupilX, 1000.0) << "kept";
    else
      EXPECT_NE(w.image->m_pupilX, 1001.0) << "found again by the circle vote";
    EXPECT_EQ(c.m_pupilX, off) << "the exam's picture keeps its pupil";
    view.reset();
  }
}

// The view tells the text check where its photograph lies: a plain white label drawn wholly
// inside it, which reads on neither its light nor its dark parts, is found; the same label with
// its contrasting ring, or on a ground of its own, is not.
TEST_F(PlanBigTest, TextCheckHoldsALabelOnThePhotograph)
{
  exam->m_eyeImage = review_test::SimulatedEye();
  CPlanBigWnd& w = Open();
  ASSERT_GT(w.contentRight, w.contentLeft);
  const CPoint c((w.contentLeft + w.contentRight) / 2, (w.contentTop + w.contentBottom) / 2 + (w.contentBottom - w.contentTop) / 4);
  const CRect box(c.x - 60, c.y - 10, c.x + 60, c.y + 10);
  CMFont font(16, 400, L"Arial");
  const auto with = [&](const std::function<void()>& label) {
    return korvane::test::FailuresOf([&] {
      w.RepaintMemDC();
      if (label) label();
      korvane::test::ExpectTextsFit("the plan's full view");
    });
  };
  EXPECT_EQ(with(nullptr), 0) << "the view as drawn";
  EXPECT_GE(with([&] { w.m_MemDC.DrawTextAligned(L"probe 12\u00b0", box, &font, 0xFFFFFF, 1, (COLORREF)-1); }), 1) << "a plain label";
  EXPECT_EQ(with([&] { w.m_MemDC.DrawOutlinedTextAligned(L"probe 12\u00b0", box, &font, 0xFFFFFF, 1); }), 0) << "a ringed label";
  EXPECT_EQ(with([&] { w.m_MemDC.DrawTextAligned(L"probe 12\u00b0", box, &font, 0xFFFFFF, 1, 0); }), 0) << "on a ground of its own";
}

TEST_F(PlanBigTest, RulerTextsAndTheImageEditThatSaves)
{
  CEyeImage& im = exam->m_eyeImage;
  im.m_radialRulerSet = 1;
  im.m_radialRulerR = 1500.0;
  im.m_linearRulerSet = 1;
  im.m_linearRulerX1 = -1000.0;
  im.m_linearRulerX2 = 1500.0;
  CPlanBigWnd& w = Open();
  auto texts = Texts([&] { w.RepaintMemDC(); });
  for (const char* t : {"Radial Ruler", "(D) = (3.000mm)", "Linear Ruler", "(D) = (2.500mm)", "  Dynamic Image", "OD"})
    EXPECT_EQ(Count(texts, t), 1) << t;
  // A radial ruler of radius 0 is damaged: its flag goes from the view's picture and no text is
  // drawn; the exam keeps its mark until an edit is confirmed.
  im.m_radialRulerR = 0.0;
  CPlanBigWnd& damaged = Open();
  texts = Texts([&] { damaged.RepaintMemDC(); });
  EXPECT_EQ(Count(texts, "Radial Ruler"), 0);
  EXPECT_EQ(damaged.image->m_radialRulerSet, 0);
  EXPECT_EQ(im.m_radialRulerSet, 1);

  // Without a colour image the infrared one is reviewed; OK takes its marks into the exam and
  // saves it once.
  g_OpenImageDlg2Hook = &AcceptReview;
  damaged.SendMessage(WM_COMMAND, IDC_BIG_EDIT_IMAGE, 0);
  EXPECT_EQ(g_dialogs, 1);
  EXPECT_EQ(g_dialogFlag, 1);
  EXPECT_EQ(g_saves, 1);
  EXPECT_EQ(im.m_radialRulerSet, 0);
  EXPECT_EQ(im.m_linearRulerX2, 2000.0) << "the edit";
  g_OpenImageDlg2Hook = nullptr;
  damaged.SendMessage(WM_COMMAND, IDC_BIG_EDIT_IMAGE, 0);
  EXPECT_EQ(g_saves, 1) << "a cancelled review saves nothing";
}

TEST_F(PlanBigTest, AngleScaleAndCaliper)
{
  CPreopToricData& p = exam->m_preopToric;
  p.mode = 0;
  p.placementAxis = 10;
  p.markAngle1 = 0;
  p.markAngle2 = 180;
  CPlanBigWnd& w = Open();
  w.SendMessage(WM_COMMAND, IDC_PLAN_TOOL, 0);
  ASSERT_EQ(w.showCaliper, 1);
  w.RepaintMemDC();
  const POINT c = w.ToolCentre();
  EXPECT_EQ(PixelOf(w.m_MemDC, c.x, c.y - 360), RGB(255, 255, 255)) << "the ring at 4000 µm";
  EXPECT_EQ(PixelOf(w.m_MemDC, c.x - 360, c.y), RGB(255, 255, 255));

  struct Case {
    int step;
    int half;
    int labels;
    const char* present;
    const char* absent;
  };
  for (const Case& k : {Case{0, 0, 12, " 330\u00b0", " 15\u00b0"}, Case{0, 1, 12, " 150\u00b0", " 210\u00b0"},
                        Case{20, 0, 72, " 355\u00b0", " 356\u00b0"}}) {
    w.scaleStep = k.step;
    g_AngleScaleHalfLabels = k.half;
    const auto drawn = LogTexts(w.m_MemDC, [&] { w.DrawAngleScale(); });
    // Each label in white over its ring in black, which keeps it readable on the rings.
    std::vector<DCTextEntry> log;
    int rings = 0;
    for (const DCTextEntry& e : drawn) {
      if (e.color == RGB(255, 255, 255)) log.push_back(e);
      rings += e.color == RGB(0, 0, 0);
    }
    EXPECT_EQ((int)log.size(), k.labels) << k.step;
    EXPECT_EQ(rings, 8 * k.labels) << k.step;
    std::vector<std::string> texts;
    for (const DCTextEntry& e : log) texts.push_back(Utf8(e.text));
    EXPECT_GE(Count(texts, k.present), 1) << k.present;
    EXPECT_EQ(Count(texts, k.absent), 0) << k.absent;
    if (k.half) {
      EXPECT_EQ(Count(texts, " 30\u00b0"), 2) << "210° reads 30°";
    }
    // In the fine scale the labels off the 15° ticks are small.
    if (k.step == 20) {
      for (const DCTextEntry& e : log) EXPECT_EQ(e.fontHeight, std::stoi(Utf8(e.text)) % 15 == 0 ? 49 : 27) << Utf8(e.text);
    }
  }
  g_AngleScaleHalfLabels = 0;
  w.scaleStep = 0;
  EXPECT_EQ(Count(Texts([&] { w.DrawCaliper(); }), "10\u00b0"), 2);

  // Dragging mark 1 across mark 2, as seen from the lens axis at 90°, takes mark 2 along.
  p.placementAxis = 90;
  p.markAngle1 = 60;
  p.markAngle2 = 120;
  ScaleMode();
  w.OnLButtonDown(MK_LBUTTON, About(4600, 60));
  w.OnMouseMove(MK_LBUTTON, About(4600, 130));
  EXPECT_EQ(p.markAngle1, 130);
  EXPECT_EQ(p.markAngle2, 130);
  EXPECT_EQ(w.caliperPushed, 1);
  const CPoint onMark = About(4750, 130);
  EXPECT_EQ(PixelOf(w.m_MemDC, onMark.x, onMark.y), RGB(255, 128, 0));
  w.OnLButtonUp(0, About(4600, 130));
  // Closer than 4100 µm nothing moves.
  w.OnLButtonDown(MK_LBUTTON, About(3000, 200));
  EXPECT_EQ(p.markAngle1, 130);
  w.OnLButtonUp(0, About(3000, 200));
}

TEST_F(PlanBigTest, ToolsFollowThePointerAboutTheVertex)
{
  struct Case {
    double vx, vy;
    int notches;
    CPoint pan;
  };
  for (const Case& k : {Case{0, 0, 0, {0, 0}}, Case{500, 0, 0, {0, 0}}, Case{500, -300, 6, {40, -25}}}) {
    for (int protractor : {0, 1}) {
      g_HasTopography = protractor;
      exam->m_eyeImage = Gradient();
      exam->m_eyeImage.m_vertexFound = 1;
      exam->m_eyeImage.m_vertexX = k.vx;
      exam->m_eyeImage.m_vertexY = k.vy;
      CPreopToricData& p = exam->m_preopToric;
      FillToricPlan(p);
      p.placementAxis = 20;
      CPlanBigWnd& w = Open();
      Wheel(1, k.notches);
      if (k.pan != CPoint(0, 0)) Drag(CPoint(900, 500), CPoint(900, 500) + k.pan);
      if (!protractor) w.SendMessage(WM_COMMAND, IDC_PLAN_TOOL, 0);
      ScaleMode();
      if (protractor) {
        Drag(About(3000, 45), About(3000, 45));  // the first drag sets the placement axis' length
        Drag(About(3000, 100), About(3000, 100));
        EXPECT_EQ(w.marks[1].angle, 100) << k.vx << " " << k.notches;
        EXPECT_NEAR(w.marks[1].length, 3000.0 / w.Magnification(), 15.0);
      } else {
        Drag(About(4600, 62), About(4600, 100));
        EXPECT_EQ(p.markAngle1, 100) << k.vx << " " << k.notches;
      }
    }
  }
}

TEST_F(PlanBigTest, ReferenceMarksArePlacedTakenAndRemoved)
{
  struct Code {
    int a1, a2, a3, code;
  };
  for (const Code& k : {Code{5, 120, 370, -1005120370}, Code{0, 359, 7, -1000359007}, Code{200, 250, 300, -1200250300}}) {
    EXPECT_EQ(CPlanBigWnd::EncodeReferenceMarks(k.a1, k.a2, k.a3), k.code);
    int a[3];
    CPlanBigWnd::DecodeReferenceMarks(k.code, &a[0], &a[1], &a[2]);
    EXPECT_EQ(a[0], k.a1);
    EXPECT_EQ(a[1], k.a2);
    EXPECT_EQ(a[2], k.a3 == 370 ? -1 : k.a3);
  }

  g_HasTopography = 1;
  CPreopToricData& p = exam->m_preopToric;
  p.placementAxis = 20;
  p.markAngle1 = 60;
  CPlanBigWnd& w = Open();
  EXPECT_EQ(Utf8(w.toolButton.m_Text), "Protractor");
  EXPECT_EQ(w.showMarks, 0) << "no code, no marks";
  ScaleMode();
  Drag(About(3000, 45), About(3000, 45));
  EXPECT_EQ(w.marks[0].angle, 20);
  EXPECT_EQ(p.markAngle1, 60) << "the axis alone writes no code";
  Drag(About(3000, 200), About(3000, 200));
  Drag(About(2500, 250), About(2500, 250));
  EXPECT_EQ(p.markAngle1, CPlanBigWnd::EncodeReferenceMarks(200, 250, 370));
  Drag(About(2000, 300), About(2000, 300));
  EXPECT_EQ(p.markAngle1, CPlanBigWnd::EncodeReferenceMarks(200, 250, 300));
  EXPECT_NEAR(p.markValues[3], 2000.0, 15.0);
  // A press within 5° takes hold of that mark and moves it.
  Drag(About(2500, 252), About(2600, 260));
  EXPECT_EQ(p.markAngle1, CPlanBigWnd::EncodeReferenceMarks(200, 260, 300));
  const auto texts = Texts([&] { w.RepaintMemDC(); });
  for (const char* t : {"1", "2", "3"}) EXPECT_EQ(Count(texts, t), 1) << t;
  SaveRender(&w, "plan-view-reference-marks");

  // Dragged into the centre, reference mark 1 goes and the others move down.
  Drag(About(3000, 200), About(300, 200));
  EXPECT_EQ(p.markAngle1, CPlanBigWnd::EncodeReferenceMarks(260, 300, 370));
  EXPECT_EQ(w.marks[3].angle, -1);
  EXPECT_EQ(p.markValues[3], 0.0);
  SaveRender(&w, "plan-view-two-reference-marks");
  // The plan display shows the stored marks.
  CPlanWnd& plan = MakePlan();
  plan.showTool = 1;
  std::vector<std::string> planTexts;
  for (const DCTextEntry& e : LogTexts(plan.m_MemDC, [&] { plan.RepaintMemDC(); })) planTexts.push_back(Utf8(e.text));
  EXPECT_EQ(Count(planTexts, "1"), 1);
  EXPECT_EQ(Count(planTexts, "2"), 1);

  Drag(About(3000, 260), About(300, 260));
  EXPECT_EQ(p.markAngle1, 100) << "one mark left";
  Open();
  EXPECT_EQ(view->showMarks, 0);
  EXPECT_EQ(view->marks[1].angle, -1);
}

TEST_F(PlanBigTest, CaliperRender)
{
  exam->m_preopToric.placementAxis = 10;
  CPlanBigWnd& w = Open();
  w.SendMessage(WM_COMMAND, IDC_PLAN_TOOL, 0);
  ScaleMode();
  w.OnLButtonDown(MK_LBUTTON, About(5600, 70));
  w.OnMouseMove(MK_LBUTTON, About(5600, 40));
  SaveRender(&w, "plan-view-caliper");
  EXPECT_EQ(w.showMarks, 1) << "beyond 5400 µm the handle shows";
  w.OnLButtonUp(0, About(5600, 40));
}

}  // namespace
}  // namespace plannertest
