// Editing on the picture: presses, drags and the wheel on pupil, rulers and disk; the rulers'
// drawing; the disk's shading, typed diameters and box clicks. On a 640 × 480 picture of
// 6.4 × 4.8 mm every 10 µm is one pixel, so the points below land on whole pixels.
#include "tests/imagereview/ReviewFixture.h"

#include "settings/RunState.h"

#include <cmath>

namespace review_test {
namespace {

using EditToolsTest = ReviewTest;

void Command(CWnd& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
bool Checked(CWnd& dlg, int id) { return dlg.IsDlgButtonChecked(id) == BST_CHECKED; }
bool Enabled(CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
std::string Status(CWnd& dlg) { return Utf8(ui::GetText(&dlg, IDC_IR_STATUS)); }

// The 0.1 px/µm picture, black unless asked otherwise.
CEyeImage TenMicronPicture(unsigned char grey = 0)
{
  CEyeImage image = SimulatedEye();
  image.m_fovW = 6400.0;
  image.m_fovH = 4800.0;
  std::fill(image.m_pixels.data, image.m_pixels.data + image.m_pixels.GetCount(), grey);
  return image;
}

// The same picture with a stored disk centred on it.
CEyeImage DiskPicture(double outer, double inner = 0.0)
{
  CEyeImage image = TenMicronPicture();
  image.m_diskSet = 1;
  image.m_diskR = outer;
  image.m_diskInnerR = inner;
  return image;
}

// The disk group in its Manual choice, on a stored disk.
void ManualDisk(CImageDlg1& d)
{
  Command(d, IDC_IR_DISK);
  Command(d, IDC_IR_DISK_MANUAL);
  ASSERT_EQ(d.DiskChoice, 4);
}

// The client point of an eye point (µm).
CPoint At(CImageReviewDlg& d, double x, double y)
{
  const CPoint p = d.ToPixel(x, y);
  return CPoint(p.x + d.ImageLeft, p.y + d.ImageTop);
}

void Press(CImageReviewDlg& d, double x, double y) { ui::Press(&d, At(d, x, y)); }
void DragTo(CImageReviewDlg& d, double x, double y) { ui::Drag(&d, At(d, x, y)); }
void Release(CImageReviewDlg& d, double x, double y) { ui::Release(&d, At(d, x, y)); }
void Wheel(CImageReviewDlg& d, int notches, int times = 1)
{
  for (int i = 0; i < times; ++i) d.OnMouseWheel(0, (short)(120 * notches), CPoint(0, 0));
}

HCURSOR CurrentCursor()
{
  HCURSOR c = SetCursor(LoadCursor(nullptr, IDC_ARROW));
  SetCursor(c);
  return c;
}

int CountIn(const CMDC& dc, CRect r, COLORREF colour)
{
  int n = 0;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, dc.m_h); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, dc.m_w); ++x) n += PixelAt(dc, x, y) == colour;
  return n;
}

void SetLinearRuler(CEyeImage& image, double x1, double y1, double x2, double y2)
{
  image.m_linearRulerSet = 1;
  image.m_linearRulerX1 = x1;
  image.m_linearRulerY1 = y1;
  image.m_linearRulerX2 = x2;
  image.m_linearRulerY2 = y2;
}

TEST_F(EditToolsTest, PupilPressesSpanAndCarryTheCircle)
{
  CEyeImage image = TenMicronPicture();
  SetPupil(image, 100.0, -50.0, 2000.0);
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    ASSERT_DOUBLE_EQ(d.PixelsPerUmX, 0.1);
    Command(d, IDC_IR_PUPIL_MANUAL);
    // 500 µm from the centre of a 2 mm-radius pupil: carried, the outline kept.
    Press(d, 600.0, -50.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilX, 600.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilY, -50.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMeanR, 2000.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilR[123], 2000.0);
    Release(d, 600.0, -50.0);

    // 900 µm away from the stored pupil: a new one of radius 0.
    Command(d, IDC_IR_PUPIL_ORIGINAL);
    Command(d, IDC_IR_PUPIL_MANUAL);
    Press(d, 1000.0, -50.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilX, 1000.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMeanR, 0.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilR[200], 0.0);
    Release(d, 1000.0, -50.0);

    // Spanned by its diameter.
    Press(d, -1000.0, 0.0);
    DragTo(d, 0.0, 0.0);
    DragTo(d, 1000.0, 0.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilX, 0.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilY, 0.0);
    for (int i : {0, 90, 359}) EXPECT_DOUBLE_EQ(d.Image.m_pupilR[i], 1000.0) << i;
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMinR, 1000.0);
    EXPECT_EQ(Status(d), "Pupil: (D) = (2.000mm)");
    Release(d, 1000.0, 0.0);

    // Three notches in one message are one 3 µm step.
    Wheel(d, 3);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMeanR, 1003.0);
    Wheel(d, -1);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMeanR, 1000.0);

    // Presses and moves outside the picture change nothing.
    ui::Press(&d, CPoint(d.ImageLeft - 3, d.ImageTop + 10));
    ui::Drag(&d, CPoint(d.ImageLeft + d.ImageWidth + 2, d.ImageTop + 10));
    EXPECT_DOUBLE_EQ(d.Image.m_pupilX, 0.0);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMeanR, 1000.0);
  });
  EXPECT_DOUBLE_EQ(image.m_pupilX, 100.0) << "Cancel leaves the exam's pupil";
}

TEST_F(EditToolsTest, WheelStepsStopAtZero)
{
  CEyeImage image = TenMicronPicture();
  SetPupil(image, 0.0, 0.0, 500.0);
  image.m_radialRulerSet = 1;
  image.m_radialRulerR = 20.0;
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    Command(d, IDC_IR_PUPIL_MANUAL);
    Release(d, 0.0, 0.0);
    // More notches than the count may hold: it is re-based on the way, and still only goes to 0.
    Wheel(d, -1, 400);
    EXPECT_DOUBLE_EQ(d.Image.m_pupilMeanR, 0.0);
    EXPECT_EQ(Status(d), "Pupil: (D) = (0.000mm)");
    Release(d, 0.0, 0.0);

    Command(d, IDC_IR_RADIAL_RULER);
    Command(d, IDC_IR_RADIAL_MANUAL);
    Wheel(d, -1, 10);
    EXPECT_DOUBLE_EQ(d.Image.m_radialRulerR, 0.0);
    EXPECT_EQ(Status(d), "Radial Ruler: (D) = (0.000mm)");
  });
}

TEST_F(EditToolsTest, LinearRulerPressesTakeAnEndOrTheMiddle)
{
  struct Case {
    double x1, y1, x2, y2;  // the stored ruler
    double px, py;          // the press
    double e1x, e1y, e2x, e2y;
  };
  const Case cases[] = {
      // Near end 1: the ends swap and the pressed end follows the pointer as end 2.
      {0, 0, 3000, 0, 200, 100, 3000, 0, 200, 100},
      // Near end 2.
      {0, 0, 3000, 0, 2700, -300, 0, 0, 2700, -300},
      // Near the middle: the ruler moves, its middle onto the press.
      {0, 0, 3000, 0, 1500, 300, 0, 300, 3000, 300},
      // A short ruler is still moved by a press near its middle.
      {0, 0, 1500, 0, 750, 700, 0, 700, 1500, 700},
      // Far from all three: a new ruler of length 0.
      {0, 0, 3000, 0, 1500, 1500, 1500, 1500, 1500, 1500},
  };
  for (const Case& c : cases) {
    CEyeImage image = TenMicronPicture();
    SetLinearRuler(image, c.x1, c.y1, c.x2, c.y2);
    CImageDlg1 dlg(nullptr, &image, 0);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      Command(d, IDC_IR_LINEAR_RULER);
      Command(d, IDC_IR_LINEAR_MANUAL);
      Press(d, c.px, c.py);
      EXPECT_EQ(d.Image.m_linearRulerSet, 1);
      EXPECT_DOUBLE_EQ(d.Image.m_linearRulerX1, c.e1x) << c.px << "," << c.py;
      EXPECT_DOUBLE_EQ(d.Image.m_linearRulerY1, c.e1y) << c.px << "," << c.py;
      EXPECT_DOUBLE_EQ(d.Image.m_linearRulerX2, c.e2x) << c.px << "," << c.py;
      EXPECT_DOUBLE_EQ(d.Image.m_linearRulerY2, c.e2y) << c.px << "," << c.py;
    });
  }

  // The pointer over a short ruler's middle stays the arrow; after the press a held move pulls end 2.
  CEyeImage image = TenMicronPicture();
  SetLinearRuler(image, 0, 0, 1500, 0);
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    Command(d, IDC_IR_LINEAR_RULER);
    Command(d, IDC_IR_LINEAR_MANUAL);
    ui::MoveMouse(&d, At(d, 750.0, 0.0));
    EXPECT_EQ((UINT_PTR)CurrentCursor(), (UINT_PTR)IDC_ARROW);
    Press(d, 750.0, 700.0);
    DragTo(d, 2000.0, 1000.0);
    EXPECT_DOUBLE_EQ(d.Image.m_linearRulerX1, 0.0);
    EXPECT_DOUBLE_EQ(d.Image.m_linearRulerY1, 700.0);
    EXPECT_DOUBLE_EQ(d.Image.m_linearRulerX2, 2000.0);
    EXPECT_DOUBLE_EQ(d.Image.m_linearRulerY2, 1000.0);
    Release(d, 2000.0, 1000.0);
  });
  // A long ruler's middle turns the pointer into the hand.
  SetLinearRuler(image, 0, 0, 3000, 0);
  CImageDlg1 longer(nullptr, &image, 0);
  Run<CImageDlg1>(longer, [&](CImageDlg1& d) {
    Command(d, IDC_IR_LINEAR_RULER);
    Command(d, IDC_IR_LINEAR_MANUAL);
    ui::MoveMouse(&d, At(d, 1500.0, 100.0));
    EXPECT_EQ((UINT_PTR)CurrentCursor(), (UINT_PTR)IDC_HAND);
    ui::MoveMouse(&d, At(d, 1500.0, 1500.0));
    EXPECT_EQ((UINT_PTR)CurrentCursor(), (UINT_PTR)IDC_ARROW);
  });
}

TEST_F(EditToolsTest, RadialRulerLabelFromEightHundredMicrons)
{
  for (double radius : {799.0, 800.0}) {
    CEyeImage image = TenMicronPicture();
    image.m_radialRulerSet = 1;
    image.m_radialRulerR = radius;
    CImageDlg1 dlg(nullptr, &image, 0);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      Command(d, IDC_IR_RADIAL_RULER);
      CString expected;
      expected.Format(L"Radial Ruler: (D) = (%0.3fmm)", radius * 0.002);
      EXPECT_EQ(Status(d), Utf8(expected));
      // The circle itself passes through degree 0.
      const CPoint edge = d.ToPixel(radius, 0.0);
      EXPECT_EQ(PixelAt(d.MemDC, edge.x, edge.y), RGB(255, 255, 0));
      // The label is the only yellow outside the circle; it sits at 135°, 350 µm beyond it.
      const CPoint centre = d.ToPixel(0.0, 0.0);
      int yellow = 0, upperLeft = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          if (PixelAt(d.MemDC, x, y) != RGB(255, 255, 0)) continue;
          if (std::hypot(x - centre.x, y - centre.y) <= radius * 0.1 + 2.0) continue;
          ++yellow;
          upperLeft += x < centre.x && y < centre.y;
        }
      EXPECT_EQ(upperLeft, yellow);
      if (radius < 800.0) {
        EXPECT_EQ(yellow, 0);
      } else {
        EXPECT_GT(yellow, 5);
      }
      if (radius == 800.0) {
        EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("radial-ruler-800")));
      }
    });
  }
}

TEST_F(EditToolsTest, LinearRulerMiddleCrossAndLabelOnlyPastEightHundredMicrons)
{
  for (double length : {800.0, 1000.0}) {
    CEyeImage image = TenMicronPicture();
    SetLinearRuler(image, 0.0, 0.0, length, 0.0);
    CImageDlg1 dlg(nullptr, &image, 0);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      Command(d, IDC_IR_LINEAR_RULER);
      CString expected;
      expected.Format(L"Linear Ruler: (D) = (%.3fmm)", length * 0.001);
      EXPECT_EQ(Status(d), Utf8(expected));
      const int rowY = d.ToPixel(0.0, 0.0).y;
      // Dots and the 2-px line stay within two rows of the ruler; the cross and label leave them.
      const int outside = CountIn(d.MemDC, CRect(0, 0, kWidth, rowY - 2), RGB(255, 128, 0)) +
                          CountIn(d.MemDC, CRect(0, rowY + 3, kWidth, kHeight), RGB(255, 128, 0));
      EXPECT_GT(CountIn(d.MemDC, CRect(0, rowY - 2, kWidth, rowY + 3), RGB(255, 128, 0)), 70);
      if (length > 800.0) {
        EXPECT_GT(outside, 20);
      } else {
        EXPECT_EQ(outside, 0);
      }
    });
  }
}

TEST_F(EditToolsTest, RulerGroupsSetTheShowBoxesAndFallBackWithoutAStoredRuler)
{
  CEyeImage image = TenMicronPicture();
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    ui::SetCheck(&d, IDC_IR_SHOW_RADIAL, true);
    Command(d, IDC_IR_LINEAR_RULER);
    EXPECT_TRUE(Checked(d, IDC_IR_SHOW_LINEAR));
    EXPECT_FALSE(Enabled(d, IDC_IR_SHOW_LINEAR));
    EXPECT_FALSE(Checked(d, IDC_IR_SHOW_RADIAL));
    EXPECT_TRUE(Enabled(d, IDC_IR_SHOW_RADIAL));
    EXPECT_FALSE(Checked(d, IDC_IR_PUPIL));

    Command(d, IDC_IR_RADIAL_RULER);
    EXPECT_FALSE(Enabled(d, IDC_IR_RADIAL_ORIGINAL)) << "no stored radial ruler";
    EXPECT_TRUE(Checked(d, IDC_IR_RADIAL_NO));
    EXPECT_EQ(d.RadialRulerChoice, 2);
    EXPECT_EQ(Status(d), "");
    // Only the white centre cross is drawn.
    EXPECT_EQ(CountIn(d.MemDC, CRect(0, 0, kWidth, kHeight), RGB(255, 255, 255)), 21);
    EXPECT_EQ(CountIn(d.MemDC, CRect(0, 0, kWidth, kHeight), RGB(255, 255, 0)), 0);
  });
}

TEST_F(EditToolsTest, DiskShadingWheelAndAutoSizes)
{
  // Over black and over white the ring blends its colour in at half strength.
  for (unsigned char grey : {0, 255}) {
    CEyeImage image = TenMicronPicture(grey);
    CImageDlg1 dlg(nullptr, &image, 0);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      Command(d, IDC_IR_DISK);
      Command(d, IDC_IR_DISK_AUTO);
      EXPECT_EQ(Status(d), "Disk : (D) = (2.000mm)");
      EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_DISK_STATUS)), "(Inner D) = (0.000mm)");
      const CPoint c = d.ToPixel(0.0, 0.0);
      const COLORREF expected = grey ? RGB(252, 252, 227) : RGB(125, 125, 100);
      EXPECT_EQ(PixelAt(d.MemDC, c.x + 50, c.y + 30), expected);
      EXPECT_EQ(PixelAt(d.MemDC, c.x + 120, c.y), RGB(grey, grey, grey)) << "outside the disk";
      if (grey == 0) {
        EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("disk-auto")));
      }
    });
  }

  CEyeImage image = TenMicronPicture();
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    Command(d, IDC_IR_DISK);
    Command(d, IDC_IR_DISK_MANUAL);
    EXPECT_TRUE(Checked(d, IDC_IR_DISK_AUTO)) << "Manual without a disk makes one first";
    EXPECT_EQ(d.DiskChoice, 3);
    EXPECT_DOUBLE_EQ(d.Image.m_diskR, 1000.0);
    Command(d, IDC_IR_DISK_MANUAL);
    EXPECT_EQ(d.DiskChoice, 4);
    EXPECT_TRUE(d.GetDlgItem(IDC_IR_DISK_SET)->IsWindowVisible());
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_UNIT)), "mm (0 - 1mm)");

    // Inside the outer circle the wheel sizes the opening, at most 500 µm short of the outer edge.
    // A release first, as the operator's last click made: the class's count starts from 0.
    Release(d, 0.0, 0.0);
    ui::MoveMouse(&d, At(d, 0.0, 0.0));
    Wheel(d, 1, 60);
    EXPECT_DOUBLE_EQ(d.Image.m_diskInnerR, 500.0);
    EXPECT_DOUBLE_EQ(d.Image.m_diskR, 1000.0);
    // Outside it the outer edge, never closer than 500 µm to the opening.
    ui::MoveMouse(&d, At(d, 1500.0, 0.0));
    Wheel(d, 1, 50);
    EXPECT_DOUBLE_EQ(d.Image.m_diskR, 1500.0);
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_UNIT)), "mm (0 - 2mm)");
    Wheel(d, -1, 200);
    EXPECT_DOUBLE_EQ(d.Image.m_diskR, 1000.0);
  });

  // The inlay edition's automatic disk.
  const int edition = g_IsVessantEdition;
  g_IsVessantEdition = 1;
  CImageDlg1 inlay(nullptr, &image, 0);
  Run<CImageDlg1>(inlay, [&](CImageDlg1& d) {
    Command(d, IDC_IR_DISK);
    Command(d, IDC_IR_DISK_AUTO);
    EXPECT_EQ(Status(d), "Disk : (D) = (3.200mm)");
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_DISK_STATUS)), "(Inner D) = (0.510mm)");
  });
  g_IsVessantEdition = edition;
}

TEST_F(EditToolsTest, LargestDiskOnAFineScaleShadesItsWholeRing)
{
  // 9 mm at 0.1 px/µm: a bounding square of 903 × 903 pixels.
  CEyeImage image = DiskPicture(4500.0);
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    Command(d, IDC_IR_DISK);
    EXPECT_EQ(Status(d), "Disk : (D) = (9.000mm)");
    const CPoint c = d.ToPixel(0.0, 0.0);
    for (int deg = 0; deg < 360; deg += 30) {
      const int x = c.x + RoundToInt(230 * g_CosDeg[deg]), y = c.y - RoundToInt(230 * g_SinDeg[deg]);
      EXPECT_EQ(PixelAt(d.MemDC, x, y), RGB(125, 125, 100)) << deg;
    }
    EXPECT_EQ(d.DiskMask.size(), 903u * 903u);
  });
}

TEST_F(EditToolsTest, DiskDragsFromTheCentreColumnAndEndsOnEveryRelease)
{
  CEyeImage image = DiskPicture(1000.0);
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    ManualDisk(d);
    // A press on the picture's centre column (x = 0) still drags.
    Press(d, 0.0, 0.0);
    DragTo(d, 200.0, 100.0);
    EXPECT_DOUBLE_EQ(d.Image.m_diskX, 200.0);
    EXPECT_DOUBLE_EQ(d.Image.m_diskY, 100.0);
    EXPECT_EQ((UINT_PTR)CurrentCursor(), (UINT_PTR)IDC_HAND);
    // Released on the margin, pressed on the margin, then a held move into the picture: no jump.
    ui::Release(&d, CPoint(d.ImageLeft - 4, d.ImageTop + 100));
    ui::Press(&d, CPoint(d.ImageLeft - 4, d.ImageTop + 100));
    DragTo(d, 1500.0, 500.0);
    DragTo(d, 1600.0, 500.0);
    EXPECT_DOUBLE_EQ(d.Image.m_diskX, 200.0);
    EXPECT_DOUBLE_EQ(d.Image.m_diskY, 100.0);
    ui::PressButton(&d, IDOK);
  });
  EXPECT_DOUBLE_EQ(image.m_diskX, 200.0) << "OK hands the moved disk back";
  EXPECT_DOUBLE_EQ(image.m_diskY, 100.0);
}

TEST_F(EditToolsTest, SetButtonChecksAndAppliesTheTypedDiameters)
{
  struct Case {
    double outer, inner;  // the disk before, µm
    const char* d;
    const char* in;
    const char* message;  // "" when accepted
    double outerAfter, innerAfter;
  };
  const char* kDiameter = "Please input the correct disk diameter (1 - 9 mm).";
  const Case cases[] = {
      {1000, 0, "9", "8", "", 4500, 4000},
      {1000, 0, "9", "8.01", "Please input the correct disk inner diameter (0 - 8.000 mm).", 1000, 0},
      {1000, 0, "9.5", "", kDiameter, 1000, 0},
      {1000, 0, "0.5", "", kDiameter, 1000, 0},
      {1000, 0, "-1", "", kDiameter, 1000, 0},
      {1000, 0, "1,5", "", kDiameter, 1000, 0},
      {1000, 0, " 2", "", kDiameter, 1000, 0},
      {1000, 0, "1..2", "", kDiameter, 1000, 0},
      {1000, 0, ".", "", kDiameter, 1000, 0},
      {1000, 0, "", "", "Please input the disk diameter.", 1000, 0},
      {1000, 300, "1", "0.3", "", 500, 0},
      {1000, 0, "", " 0.5 ", "", 1000, 250},
      {2500, 1800, "4", "", "", 2000, 1500},
  };
  for (const Case& c : cases) {
    CEyeImage image = DiskPicture(c.outer, c.inner);
    CImageDlg1 dlg(nullptr, &image, 0);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      ManualDisk(d);
      m_boxes.Clear();
      ui::SetText(&d, IDC_IR_DISK_EDIT, CString(AnsiToWide(c.d).c_str()));
      ui::SetText(&d, IDC_IR_INNER_EDIT, CString(AnsiToWide(c.in).c_str()));
      Command(d, IDC_IR_DISK_SET);
      const std::string where = std::string("D \"") + c.d + "\", inner \"" + c.in + "\"";
      if (*c.message) {
        ASSERT_EQ(m_boxes.Boxes().size(), 1u) << where;
        EXPECT_EQ(Utf8(m_boxes.Boxes()[0].text), c.message) << where;
      } else {
        EXPECT_TRUE(m_boxes.Boxes().empty()) << where;
      }
      EXPECT_DOUBLE_EQ(d.Image.m_diskR, c.outerAfter) << where;
      EXPECT_DOUBLE_EQ(d.Image.m_diskInnerR, c.innerAfter) << where;
      if (std::string(c.d) == "1") {
        EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_UNIT)), "mm (0 mm)");
        EXPECT_FALSE(Enabled(d, IDC_IR_INNER_EDIT));
      }
    });
  }
}

TEST_F(EditToolsTest, ClickIntoTheInnerBoxShowsTheLimitOfTheTypedDiameter)
{
  struct Case {
    const char* d;
    const char* limit;
  };
  const Case cases[] = {{"12", "mm (0 - 8mm)"}, {"ab", "mm (0 - 8mm)"}, {"3.5", "mm (0 - 2.500mm)"}, {"", "mm (0 - 1mm)"}};
  for (const Case& c : cases) {
    CEyeImage image = DiskPicture(1000.0);
    CImageDlg1 dlg(nullptr, &image, 0);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      ManualDisk(d);
      ui::SetText(&d, IDC_IR_INNER_EDIT, L"7");
      ui::SetText(&d, IDC_IR_DISK_EDIT, CString(AnsiToWide(c.d).c_str()));
      ui::Click(d.GetDlgItem(IDC_IR_INNER_EDIT), CPoint(4, 4));
      EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_UNIT)), c.limit) << c.d;
      EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_EDIT)), "") << "the box is emptied";
      EXPECT_TRUE(Enabled(d, IDC_IR_INNER_EDIT));
    });
  }
  // A 1 mm disk leaves no opening: the box shows 0 and is disabled.
  CEyeImage image = DiskPicture(500.0);
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    ManualDisk(d);
    ui::Click(d.GetDlgItem(IDC_IR_INNER_EDIT), CPoint(4, 4));
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_UNIT)), "mm (0 mm)");
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_INNER_EDIT)), "0");
    EXPECT_FALSE(Enabled(d, IDC_IR_INNER_EDIT));
    // A click into the D box empties it.
    ui::SetText(&d, IDC_IR_DISK_EDIT, L"4");
    ui::Click(d.GetDlgItem(IDC_IR_DISK_EDIT), CPoint(4, 4));
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_DISK_EDIT)), "");
  });
}

TEST_F(EditToolsTest, PlanningDialogHasRulersButNoDisk)
{
  CEyeImage image = DiskPicture(1000.0);
  CImageDlg2 dlg(nullptr, &image, 0);
  Run<CImageDlg2>(dlg, [&](CImageDlg2& d) {
    Command(d, IDC_IR_LINEAR_RULER);
    Command(d, IDC_IR_LINEAR_MANUAL);
    Press(d, -1000.0, 0.0);
    DragTo(d, 1000.0, 0.0);
    EXPECT_EQ(Status(d), "Linear Ruler: (D) = (2.000mm)");
    Release(d, 1000.0, 0.0);
    // The exam's disk is never drawn here.
    const CPoint c = d.ToPixel(0.0, 500.0);
    EXPECT_EQ(PixelAt(d.MemDC, c.x, c.y), RGB(0, 0, 0));
    Command(d, IDC_IR_RADIAL_RULER);
    EXPECT_EQ(PixelAt(d.MemDC, c.x, c.y), RGB(0, 0, 0));
  });
}

}  // namespace
}  // namespace review_test
