// The iris imaging and alignment overlay at 1,600 × 1,000: its layout and mode markers, the wheel's
// zoom levels and ring sizes, the cache and the pan, the rays measured from the vertex, the
// disk gaps at any zoom, the features' flags, the menu's posts and the image edit that saves,
// the colour image's preparation and a frame buffer that cannot be had.
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "display/XPMenu.h"
#include "exam/ExamHooks.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "screens/topography/PupilByHough.h"
#include "settings/RunState.h"
#include "tests/common/ExpectedAsserts.h"
#include "tests/common/TextFit.h"
#include "tests/exam/EyePictures.h"
#include "tests/topography/TopographyFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace korvane::test;
using namespace korvane::ui::test;

int g_saves = 0;
int CountSave(CCTExam&) { return ++g_saves; }
int g_frames = 0;
BYTE* FailFifth(size_t bytes)
{
  return g_frames++ == 5 ? nullptr : new (std::nothrow) BYTE[bytes];
}

class CTBrennAliTest : public TopographyTest {
protected:
  void SetUp() override
  {
    TopographyTest::SetUp();
    previousSave = g_SaveCTExamHook;
    g_SaveCTExamHook = &CountSave;
    g_saves = 0;
  }
  void TearDown() override
  {
    wnd.reset();
    g_SaveCTExamHook = previousSave;
    g_OpenImageDlg1Hook = nullptr;
    CCTBrennAliWnd::s_AllocateFrame = previousAllocate;
    TopographyTest::TearDown();
  }
  CCTBrennAliWnd& Open(CCTExam* e, int mode = 0)
  {
    wnd.reset();
    OpenHost();
    wnd = std::make_unique<CCTBrennAliWnd>(&host, CRect(0, 0, 1600, 1000), e, mode);
    return *wnd;
  }
  void Wheel(int notches, int times = 1)
  {
    for (int i = 0; i < times; ++i) wnd->HandleMouseWheel(0, (short)(120 * notches), 800, 500);
  }
  std::vector<BYTE> Picture() const
  {
    return std::vector<BYTE>(wnd->m_MemDC.m_RGBData, wnd->m_MemDC.m_RGBData + (size_t)wnd->m_MemDC.Stride() * wnd->m_h);
  }
  // A left-eye image of one grey level with a found vertex at (vx, vy) µm.
  static std::unique_ptr<CCTExam> Plain(double vx = 0, double vy = 0)
  {
    auto e = std::make_unique<CCTExam>();
    e->m_header.eye = 2;
    e->m_eyeImage = eyetest::MakePicture(120);
    e->m_eyeImage.m_vertexFound = 1;
    e->m_eyeImage.m_vertexX = vx;
    e->m_eyeImage.m_vertexY = vy;
    return e;
  }
  std::unique_ptr<CCTBrennAliWnd> wnd;
  SaveCTExamHook previousSave = nullptr;
  CCTBrennAliWnd::FrameAllocator previousAllocate = CCTBrennAliWnd::s_AllocateFrame;
};

TEST_F(CTBrennAliTest, LayoutAndModeMarkers)
{
  CCTBrennAliWnd& w = Open(exam.get());
  EXPECT_EQ(w.m_MarkerRect[0], CRect(1438, 928, 1454, 960));
  EXPECT_EQ(w.m_MarkerRect[1], CRect(1438, 960, 1454, 992));
  ASSERT_TRUE(w.m_Marker[0] && w.m_Marker[1]);
  EXPECT_TRUE(w.m_Marker[0]->IsWindowVisible());
  EXPECT_FALSE(w.m_Marker[1]->IsWindowVisible());
  // The selected mode's row changes nothing; the other row selects its mode.
  w.OnLButtonDown(0, CPoint(1500, 940));
  EXPECT_EQ(w.m_DynamicImage, 1);
  w.OnLButtonDown(0, CPoint(1500, 975));
  EXPECT_EQ(w.m_DynamicScale, 1);
  EXPECT_EQ(w.m_DynamicImage, 0);
  EXPECT_TRUE(w.m_Marker[1]->IsWindowVisible());
  EXPECT_FALSE(w.m_Marker[0]->IsWindowVisible());
  w.SendMessage(WM_COMMAND, IDC_DYNAMIC_IMAGE, 0);
  EXPECT_EQ(w.m_DynamicImage, 1);
}

TEST_F(CTBrennAliTest, WheelLevelsRingSizesCacheAndPan)
{
  CCTBrennAliWnd& w = Open(exam.get());
  std::vector<int> levels;
  for (int i = 0; i < 3; ++i) {
    Wheel(1);
    levels.push_back(w.m_Level);
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 2}));
  Wheel(1, 60);
  EXPECT_EQ(w.m_Level, 14);

  // Back at a level without panning its picture comes from its buffer.
  Wheel(-1, 60);
  EXPECT_EQ(w.m_Level, 0);
  Wheel(1, 3);
  ASSERT_EQ(w.m_Level, 2);
  EXPECT_EQ(w.m_Filled[2], 1);
  const std::vector<BYTE> level2 = Picture();
  std::memset(w.m_Base.m_RGBData, 0, (size_t)w.m_Base.Stride() * w.m_h);  // a repaint from the base would show black
  w.RepaintMemDC();
  EXPECT_EQ(Picture(), level2);

  // A drag pans and drops the cache; the wheel back to 0 resets the pan.
  const CRect picture(w.m_x0, w.m_y0, w.m_x1, w.m_y0 + w.m_rh);
  const CPoint from = picture.CenterPoint();
  w.OnLButtonDown(MK_LBUTTON, from);
  w.OnMouseMove(MK_LBUTTON, from + CPoint(30, -20));
  EXPECT_EQ(w.m_PanX, 30);
  EXPECT_EQ(w.m_PanY, -20);
  w.OnLButtonUp(0, from + CPoint(30, -20));
  Wheel(-1, 20);
  EXPECT_EQ(w.m_Level, 0);
  EXPECT_EQ(w.m_PanX, 0);
  EXPECT_EQ(w.m_PanY, 0);
  for (int k = 1; k < CCTBrennAliWnd::kLevels; ++k) EXPECT_EQ(w.m_Filled[k], 0) << k;

  // Dynamic scale: the ring runs from 1 mm to 7 mm + 0.2 mm a level, zooming out lowers it.
  Wheel(1, 3);
  ASSERT_EQ(w.m_Level, 2);
  w.SendMessage(WM_COMMAND, IDC_DYNAMIC_SCALE, 0);
  Wheel(-1, 50);
  EXPECT_EQ(w.RingRadius(), 1000);
  Wheel(1, 100);
  EXPECT_EQ(w.RingRadius(), 7400);
  w.SendMessage(WM_COMMAND, IDC_DYNAMIC_IMAGE, 0);
  Wheel(-1, 1);
  EXPECT_EQ(w.m_Level, 1);
  EXPECT_EQ(w.RingRadius(), 7200);
}

TEST_F(CTBrennAliTest, RaysAreMeasuredFromTheVertexAndTheirAngleNeverPasses180)
{
  auto e = Plain(500, 0);
  CCTBrennAliWnd& w = Open(e.get());
  w.SendMessage(WM_COMMAND, IDC_DYNAMIC_SCALE, 0);
  const POINT v = w.Vertex();
  EXPECT_EQ(v.x, RoundToInt(800 + 500 * w.m_sx));
  w.OnLButtonDown(MK_LBUTTON, CPoint(v.x, v.y - 100));
  EXPECT_EQ(w.m_RaysShown, 1);
  EXPECT_EQ(w.m_RayAngle[0], 90);
  EXPECT_NEAR(w.m_RayLength[0], 100 / w.m_sy, 1e-9);

  const struct {
    int a, b;
    const char* label;
  } cases[] = {{10, 350, "20°"}, {350, 10, "20°"}, {0, 180, "180°"}, {30, 120, "90°"}, {300, 100, "160°"}};
  for (const auto& c : cases) {
    w.m_RayAngle[0] = c.a, w.m_RayAngle[1] = c.b;
    w.m_RayLength[0] = w.m_RayLength[1] = 2000;
    const auto texts = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
    // Its outline is drawn first; the label itself is black.
    const auto all = TextsStarting(texts, c.label);
    ASSERT_FALSE(all.empty()) << c.a << " " << c.b;
    EXPECT_EQ(all.back()->color, RGB(0, 0, 0));
  }

  // With both rays placed a move takes the ray nearer in angle to the pointer.
  w.m_RayAngle[0] = 90, w.m_RayAngle[1] = 0;
  w.OnMouseMove(MK_LBUTTON, CPoint(v.x - 100, v.y));
  EXPECT_EQ(w.m_RayAngle[0], 180);
  EXPECT_EQ(w.m_RayAngle[1], 0);
}

TEST_F(CTBrennAliTest, DiskGapsReadTheSameAtAnyZoomAndEmptyMarksLoseTheirFlags)
{
  auto e = Plain();
  CEyeImage& im = e->m_eyeImage;
  im.m_limbusFound = 1;
  im.m_limbusMeanR = 5500;
  im.m_diskSet = 1;
  im.m_diskR = 3000;
  im.m_linearRulerSet = 1;  // both ends at (0, 0): no length
  im.m_radialRulerSet = 1;
  im.m_radialRulerR = 1000;
  CCTBrennAliWnd& w = Open(e.get());
  double at0[4], at3[4];
  DiskGaps(w.Mapping(), im, at0);
  Wheel(1, 5);
  ASSERT_EQ(w.m_Level, 3);
  DiskGaps(w.Mapping(), im, at3);
  for (int s = 0; s < 4; ++s) {
    EXPECT_NEAR(at0[s], 2500, 1.5 / w.m_sx) << s;
    EXPECT_NEAR(at3[s], at0[s], 1.5 / w.m_sx) << s;
  }
  // The empty ruler loses its flag in the overlay's picture; the exam keeps its mark.
  EXPECT_EQ(w.m_Image->m_linearRulerSet, 0);
  EXPECT_EQ(w.m_Image->m_radialRulerSet, 1);
  EXPECT_EQ(im.m_linearRulerSet, 1);
  const auto texts = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
  EXPECT_NE(FirstText(texts, "(D) = (2.000mm)"), nullptr) << "the radial ruler's diameter";
  EXPECT_NE(FirstText(texts, "(D) = (6.000mm)"), nullptr) << "the disk's diameter";
  EXPECT_EQ(FirstText(texts, "Linear Ruler"), nullptr);
  // A disk of radius 0 keeps its flag here; the menu hides what it toggles.
  w.m_Image->m_diskR = 0;
  w.RepaintMemDC();
  EXPECT_EQ(w.m_Image->m_diskSet, 1);
  w.SendMessage(WM_COMMAND, IDC_SHOW_DISK, 0);
  EXPECT_EQ(w.m_ShowDisk, 0);
  const auto hidden = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
  EXPECT_EQ(FirstText(hidden, "DISK"), nullptr);
}

// The degree ring's labels are what the operator aligns by: the disk's gap bars break around
// them, the gap lengths move off them, and the angle between the rays stays black over the
// disk's tint.
TEST_F(CTBrennAliTest, GapsAndTheRayAngleLeaveTheRingLabelsReadable)
{
  auto e = Plain();
  CEyeImage& im = e->m_eyeImage;
  im.m_limbusFound = 1;
  im.m_limbusX = im.m_limbusY = 0;
  im.m_limbusMeanR = 6200;
  im.m_diskSet = 1;
  im.m_diskR = 4000, im.m_diskInnerR = 2000;
  CCTBrennAliWnd& w = Open(e.get());
  w.SendMessage(WM_COMMAND, IDC_DYNAMIC_SCALE, 0);
  w.m_RaysShown = 1;
  w.m_RayAngle[0] = 20, w.m_RayAngle[1] = 70;
  w.m_RayLength[0] = w.m_RayLength[1] = 3300;
  const auto texts = LogTexts(w.m_MemDC, [&] { w.RepaintMemDC(); });
  ASSERT_EQ(w.m_RingLabels.size(), 12u);

  const auto isGap = [](const DCTextEntry& t) {
    const std::string s = Utf8(t.text);
    return s.size() >= 3 && s.compare(s.size() - 2, 2, "mm") == 0 && s[0] != '(';
  };
  // Four gap values as read; every pass of their rings clear of the labels.
  const auto read = ReadTexts(texts);
  const int gapTexts = (int)std::count_if(read.begin(), read.end(), isGap);
  CMFont thin(RoundToInt(0.02 * w.m_h), 300, L"Arial");
  for (const DCTextEntry& t : texts) {
    if (!isGap(t)) continue;
    const std::string s = Utf8(t.text);
    CRect box = t.rect;
    if (box.IsRectEmpty()) {
      // Turned upright: from its reference point the text runs upwards, its height to the right.
      CFont* old = w.m_MemDC.SelectObject(&thin);
      const CSize ext = w.m_MemDC.GetTextExtent(t.text);
      w.m_MemDC.SelectObject(old);
      box = CRect(t.rect.left, t.rect.top - ext.cx, t.rect.left + ext.cy, t.rect.top);
    }
    for (const CRect& label : w.m_RingLabels) {
      CRect both;
      EXPECT_FALSE(both.IntersectRect(box, label)) << s << " over a degree label at " << label.left << "," << label.top;
    }
  }
  EXPECT_EQ(gapTexts, 4);

  // No bar pixel (grey 80 on a picture of grey 120) inside a label that a bar crosses: the
  // label's own edges blend through that grey too, so the picture without the disk says which.
  const BYTE* bits = w.m_MemDC.m_RGBData;
  const int stride = w.m_MemDC.Stride();
  const POINT v = w.Vertex();
  auto barGrey = [&](const CRect& box) {
    int n = 0;
    for (int y = std::max(0, (int)box.top); y < std::min(w.m_h, (int)box.bottom); ++y)
      for (int x = std::max(0, (int)box.left); x < std::min(w.m_w, (int)box.right); ++x) {
        const BYTE* px = w.m_MemDC.m_RGBData + (size_t)(w.m_h - 1 - y) * stride + 3 * (size_t)x;
        if (px[0] == 80 && px[1] == 80 && px[2] == 80) ++n;
      }
    return n;
  };
  std::vector<CRect> crossed;
  std::vector<int> withDisk;
  for (const CRect& label : w.m_RingLabels)
    if ((label.top <= v.y && label.bottom >= v.y) || (label.left <= v.x && label.right >= v.x)) {
      crossed.push_back(label);
      withDisk.push_back(barGrey(label));
    }
  ASSERT_EQ(crossed.size(), 4u);
  const std::vector<BYTE> shown = Picture();
  w.m_ShowDisk = 0;
  w.RepaintMemDC();
  for (size_t i = 0; i < crossed.size(); ++i)
    EXPECT_EQ(withDisk[i], barGrey(crossed[i])) << "a gap bar through the label at " << crossed[i].left << "," << crossed[i].top;
  std::memcpy(w.m_MemDC.m_RGBData, shown.data(), shown.size());

  // The angle's label lies on the tinted ring: its strokes are black, not tinted.
  const double at = RoundToInt(3300 * 0.9 * w.Zoom() * w.m_sx) + 15;
  const int lx = RoundToInt(v.x + at * g_CosDeg[45]), ly = RoundToInt(v.y - at * g_SinDeg[45]);
  int black = 0;
  for (int y = ly - 12; y <= ly + 12; ++y)
    for (int x = lx - 12; x <= lx + 12; ++x) {
      const BYTE* px = bits + (size_t)(w.m_h - 1 - y) * stride + 3 * (size_t)x;
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) ++black;
    }
  EXPECT_GT(black, 10) << "the ray angle washed out by the disk tint";
}

// The overlay tells the text check where its photograph lies: a plain white label drawn wholly
// inside it is found; with its contrasting ring, or on a ground of its own, it is not.
TEST_F(CTBrennAliTest, TextCheckHoldsALabelOnThePhotograph)
{
  auto e = Plain();
  CCTBrennAliWnd& w = Open(e.get());
  ASSERT_GT(w.m_x1, w.m_x0);
  const CPoint c((w.m_x0 + w.m_x1) / 2, w.m_y0 + w.m_rh / 2 + w.m_rh / 4);
  ASSERT_TRUE(w.InPicture(c.x - 60, c.y - 10) && w.InPicture(c.x + 60, c.y + 10));
  const CRect box(c.x - 60, c.y - 10, c.x + 60, c.y + 10);
  CMFont font(16, 400, L"Arial");
  const auto with = [&](const std::function<void()>& label) {
    return FailuresOf([&] {
      w.RepaintMemDC();
      if (label) label();
      ExpectTextsFit("the iris overlay");
    });
  };
  EXPECT_EQ(with(nullptr), 0) << "the overlay as drawn";
  EXPECT_GE(with([&] { w.m_MemDC.DrawTextAligned(L"probe 12\u00b0", box, &font, 0xFFFFFF, 1, (COLORREF)-1); }), 1) << "a plain label";
  EXPECT_EQ(with([&] { w.m_MemDC.DrawOutlinedTextAligned(L"probe 12\u00b0", box, &font, 0xFFFFFF, 1); }), 0) << "a ringed label";
  EXPECT_EQ(with([&] { w.m_MemDC.DrawTextAligned(L"probe 12\u00b0", box, &font, 0xFFFFFF, 1, 0); }), 0) << "on a ground of its own";
}

TEST_F(CTBrennAliTest, MenuPostsItsDisplaysAndTheEditSavesOnce)
{
  CCTBrennAliWnd& w = Open(exam.get());
  w.m_SubDisplay = 2;
  const struct {
    UINT command;
    int code;
  } cases[] = {{5071, 31}, {5070, 30}, {5081, 51}, {5059, 14}, {351, -1}};
  for (const auto& c : cases) {
    host.posted.clear();
    w.SendMessage(WM_COMMAND, c.command, 0);
    RunUntilIdle();
    ASSERT_EQ(host.posted.size(), 1u) << c.command;
    EXPECT_EQ(host.posted[0].msg, (UINT)WM_CLOSE_IRIS_VIEW);
    EXPECT_EQ((int)(INT_PTR)host.posted[0].w, c.code);
    EXPECT_EQ(host.posted[0].l, 2);
  }

  const int savedEdition = g_Edition;
  const struct {
    int edition, mode, displayId;
    bool returnShown;
  } menus[] = {{1, 0, 13, true}, {1, 1, 13, false}, {1, 0, 46, false}, {1, 0, 15, false}, {5, 1, 46, true}};
  for (const auto& m : menus) {
    g_Edition = m.edition;
    w.m_Mode = m.mode;
    w.m_DisplayId = m.displayId;
    delete w.m_pMenu;
    w.m_pMenu = new CXPMenu;
    w.BuildContextMenu();
    const std::string dump = Utf8(w.m_pMenu->Dump());
    EXPECT_EQ(!Line(dump, 351).empty(), m.returnShown) << m.edition << m.mode << m.displayId;
    EXPECT_NE(Line(dump, 5051).find("Edit pupil,limbus,vertex,ruler and disk"), std::string::npos);
    EXPECT_EQ(Marked(dump), (std::vector<UINT>{307, 320, 321, 326, 327, 384}));
  }
  g_Edition = savedEdition;

  // The dialog edits the overlay's picture: a cancelled edit leaves the exam, a confirmed one
  // takes the marks into it and saves it once.
  CEyeImage* shown = nullptr;
  int irFlag = -1;
  static CEyeImage** s_shown;
  static int* s_flag;
  s_shown = &shown, s_flag = &irFlag;
  g_OpenImageDlg1Hook = [](CWnd*, CEyeImage* image, int isIR) {
    *s_shown = image;
    *s_flag = isIR;
    image->m_radialRulerSet = 1;
    image->m_radialRulerR = 1250.0;
    return (int)IDCANCEL;
  };
  const CEyeImage before = exam->m_eyeImage;
  w.SendMessage(WM_COMMAND, IDC_EDIT_EYE_IMAGE, 0);
  EXPECT_EQ(shown, w.m_Image);
  EXPECT_NE(shown, &exam->m_eyeImage) << "the overlay's own picture";
  EXPECT_EQ(irFlag, 1) << "the exam has no colour picture";
  EXPECT_EQ(g_saves, 0) << "cancelled";
  EXPECT_EQ(exam->m_eyeImage.m_radialRulerSet, before.m_radialRulerSet) << "cancelled";
  EXPECT_EQ(exam->m_eyeImage.m_radialRulerR, before.m_radialRulerR) << "cancelled";
  g_OpenImageDlg1Hook = [](CWnd*, CEyeImage* image, int) {
    image->m_radialRulerR = 1750.0;
    return (int)IDOK;
  };
  w.SendMessage(WM_COMMAND, IDC_EDIT_EYE_IMAGE, 0);
  EXPECT_EQ(g_saves, 1);
  EXPECT_EQ(exam->m_eyeImage.m_radialRulerSet, 1) << "the marks of the confirmed edit";
  EXPECT_EQ(exam->m_eyeImage.m_radialRulerR, 1750.0);
}

TEST_F(CTBrennAliTest, ColourPictureIsPreparedWithItsVertexAndPupilChecked)
{
  // A stored colour pupil 1.2 mm off the vertex gives way to the circle search's.
  auto e = Plain();
  e->m_eyeImage.m_limbusFound = 0;
  CEyeImage& color = e->m_colorImage;
  color = eyetest::MakePicture(170);
  eyetest::DrawDisc(color, 0.0, 0.0, 1500.0, 35);
  color.m_vertexFound = 1;
  color.m_vertexX = 300, color.m_vertexY = 200;
  color.m_limbusFound = 1;
  color.m_pupilFound = 1;
  color.m_pupilX = 1500, color.m_pupilY = 200;
  color.m_pupilMeanR = 1000;
  const CEyeImage stored = color;
  CCTBrennAliWnd& w = Open(e.get());
  ASSERT_NE(w.m_Image, nullptr);
  EXPECT_NE(w.m_Image, &e->m_colorImage) << "the overlay's own copy";
  const CEyeImage& shown = *w.m_Image;
  EXPECT_EQ(shown.m_width, color.m_width);
  EXPECT_EQ(shown.m_pupilFound, 1);
  EXPECT_NEAR(shown.m_pupilX, 0.0, 100.0);
  EXPECT_NEAR(shown.m_pupilMeanR, 1500.0, 100.0);
  // Without the infrared limbus the offsets mean nothing: the vertex stays.
  EXPECT_EQ(shown.m_vertexX, 300.0);
  EXPECT_EQ(shown.m_vertexY, 200.0);
  // The exam's picture keeps its own pupil.
  EXPECT_EQ(color.m_pupilX, stored.m_pupilX);
  EXPECT_EQ(color.m_pupilMeanR, stored.m_pupilMeanR);
  EXPECT_EQ(color.m_fovW, stored.m_fovW);
  SaveRender(&w, "iris-overlay-colour");
}

TEST_F(CTBrennAliTest, AFrameBufferThatCannotBeHadLeavesItsLevelUncached)
{
  CCTBrennAliWnd& whole = Open(exam.get());
  Wheel(1, 9);
  ASSERT_EQ(whole.m_Level, 5);
  const std::vector<BYTE> expected = Picture();

  g_frames = 0;
  CCTBrennAliWnd::s_AllocateFrame = &FailFifth;
  CCTBrennAliWnd& w = Open(exam.get());
  EXPECT_EQ(w.m_Frames[5], nullptr);
  EXPECT_NE(w.m_Frames[6], nullptr);
  EXPECT_NE(w.m_x1, 0) << "the picture was still made";
  Wheel(1, 9);
  ASSERT_EQ(w.m_Level, 5);
  EXPECT_EQ(w.m_Filled[5], 0);
  EXPECT_EQ(Picture(), expected);
  while (w.m_Level < 6) Wheel(1);
  while (w.m_Level > 5) Wheel(-1);
  EXPECT_EQ(Picture(), expected);
  w.FreeFrameBuffers();
  w.RepaintMemDC();
  EXPECT_EQ(Picture(), expected);
}

TEST_F(CTBrennAliTest, RenderOfAToricExamInBothModes)
{
  CEyeImage& im = exam->m_eyeImage;
  im.m_diskSet = 1;
  im.m_diskX = 300, im.m_diskY = -200;
  im.m_diskR = 3500, im.m_diskInnerR = 2500;
  im.m_radialRulerSet = 1;
  im.m_radialRulerX = -800, im.m_radialRulerY = 400, im.m_radialRulerR = 1800;
  im.m_linearRulerSet = 1;
  im.m_linearRulerX1 = -3000, im.m_linearRulerY1 = -3000, im.m_linearRulerX2 = 2500, im.m_linearRulerY2 = -3500;
  CCTBrennAliWnd& w = Open(exam.get());
  w.Repaint();
  EXPECT_FALSE(SaveRender(&w, "iris-overlay").empty());
  w.SendMessage(WM_COMMAND, IDC_DYNAMIC_SCALE, 0);
  const POINT v = w.Vertex();
  w.OnLButtonDown(MK_LBUTTON, CPoint(v.x + 250, v.y - 120));
  w.OnMouseMove(MK_LBUTTON, CPoint(v.x + 200, v.y + 260));
  w.OnLButtonUp(0, CPoint(v.x + 200, v.y + 260));
  // Zoomed in, the scale runs past the window's top, and its upright label with it.
  AllowTextCut(L"CCTBrennAliWnd", L" 90°");
  AllowTextOverlap(L"CCTBrennAliWnd", L" 90°",
                   L"each zoom level's upright label lies above the window's top, where no repaint covers it");
  Wheel(1, 25);
  w.Repaint();
  EXPECT_FALSE(SaveRender(&w, "iris-overlay-rays").empty());
}

}  // namespace
