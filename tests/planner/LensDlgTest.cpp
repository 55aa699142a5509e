// The lens marking dots dialog on a picture of the simulated instrument's eye: the layout from
// the screen, the dots drawn and placed by mouse, and OK, which stores only a valid placement.
#include "tests/imagereview/ReviewFixture.h"
#include "tests/planner/PlannerDialogFixture.h"

#include "planner/LensDlg.h"
#include "planner/PlannerDialogs.h"

#include <cmath>

namespace plannertest {
namespace {

using review_test::SimulatedEye;
// Runs the lens dots editor as a modal dialog: each test opens it on an eye picture, and a
// callback works its buttons and mouse while the modal loop is running. Spots are given in µm from
// the picture's centre with y upwards, turned into client points for the mouse, and read back from
// the dialog or, once it has closed, from the image. Checks inside the callback see the dialog's
// working values; checks after Open see what was stored.
constexpr COLORREF kRed = RGB(255, 0, 0), kYellow = RGB(255, 255, 0);

// The layout depends on the screen size and the OK button on the database's state, so both are
// fixed before a dialog opens.
class LensDlgTest : public tables_test::DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    ui::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    OpenJet();
  }
  void TearDown() override
  {
    ui::UseRealScreen();
    DatabaseModuleTest::TearDown();
  }
  static bool IsOpen(CDialog& d) { return d.IsWindowVisible() != FALSE; }
  // Opens the editor as the verification display does, with one look while it is shown.
  static int Open(CEyeImage& image, std::function<void(CLensDlg&)> look)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      look(static_cast<CLensDlg&>(d));
      // A dialog the callback leaves open must be ended here, or the modal loop would not return
      // and the test would hang. After an accepted OK it is already hidden, so IDOK stays the
      // result.
      if (IsOpen(d)) ui::PressButton(&d, IDCANCEL);
    });
    return OpenLensDotsDialog(nullptr, &image);
  }
  // The client point of a spot in µm on the picture.
  static CPoint ClientPoint(const CLensDlg& d, double x, double y)
  {
    // DotPixel counts from the picture's corner, but the mouse needs client coordinates. With the
    // 10-pixel margin, picture pixel (320, 240) becomes client point (330, 250).
    const CPoint p = d.DotPixel(x, y);
    return CPoint(p.x + d.m_ox, p.y + d.m_oy);
  }
  static void Place(CLensDlg& d, int radio, double x, double y)
  {
    // The radio comes first because the mouse moves the chosen dot, and none is chosen when the
    // dialog opens.
    ui::PressButton(&d, radio);
    const CPoint p = ClientPoint(d, x, y);
    ui::Press(&d, p);
    ui::Release(&d, p);
  }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(review_test::Utf8(b.text));
    return texts;
  }
  static CEyeImage WithDots(const double (&x)[3], const double (&y)[3])
  {
    CEyeImage image = SimulatedEye();
    // With the flag set the dialog starts from these dots instead of its defaults.
    image.m_lensDotsFound = 1;
    std::copy(x, x + 3, image.m_lensDotX);
    std::copy(y, y + 3, image.m_lensDotY);
    return image;
  }
  korvane::test::MessageBoxRecorder boxes;
};

TEST_F(LensDlgTest, DefaultDotsAreDrawnAndRefusedWithoutTouchingThePicture)
{
  CEyeImage image = SimulatedEye();
  ASSERT_TRUE(image.HasPixels());
  const CEyeImage before = image;
  const int result = Open(image, [&](CLensDlg& d) {
    EXPECT_EQ(d.m_dot, -1);
    const CPoint dots[3] = {d.DotPixel(-1000, 0), d.DotPixel(0, -1000), d.DotPixel(1000, 0)};
    for (const CPoint& p : dots) EXPECT_EQ(review_test::PixelAt(d.m_memDC, p.x, p.y), kYellow);
    // The line from dot 2 up to the midpoint of dots 1 and 3.
    const CPoint mid = d.DotPixel(0, -500);
    EXPECT_EQ(review_test::PixelAt(d.m_memDC, mid.x, mid.y), kYellow);
    // Dragging before a dot is chosen moves nothing.
    ui::Press(&d, ClientPoint(d, 2000, 2000));
    ui::Drag(&d, ClientPoint(d, 2500, 2500));
    // Dot 1 is still at its default x.
    EXPECT_DOUBLE_EQ(d.m_x[0], -1000.0);
    ui::PressButton(&d, IDC_LENS_DOT2);
    EXPECT_EQ(review_test::PixelAt(d.m_memDC, dots[1].x, dots[1].y), kRed);
    EXPECT_EQ(review_test::PixelAt(d.m_memDC, dots[0].x, dots[0].y), kYellow);
    ui::RunUntilIdle();
    SavePicture(d, "lens-dots-default");

    ui::PressButton(&d, IDOK);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid dots placement."});
    EXPECT_TRUE(IsOpen(d)) << "the placement stays to be corrected";
    EXPECT_DOUBLE_EQ(d.m_x[2], 1000.0);
  });
  // The refused OK did not end the dialog; the result comes from the Cancel that Open presses
  // afterwards.
  EXPECT_EQ(result, IDCANCEL);
  // SameImage does not compare the lens dots, so the flag and a coordinate are checked separately
  // below. An x of 0 shows that the default of -1000 was not written back.
  EXPECT_TRUE(review_test::SameImage(image, before));
  EXPECT_EQ(image.m_lensDotsFound, 0);
  EXPECT_EQ(image.m_lensDotX[0], 0.0);
}

TEST_F(LensDlgTest, RefusedPlacementKeepsTheStoredDotsAndAValidOneReplacesThem)
{
  const double x[3] = {-3000, 0, 3000}, y[3] = {0, -3000, 0};
  CEyeImage image = WithDots(x, y);
  int result = Open(image, [&](CLensDlg& d) {
    EXPECT_DOUBLE_EQ(d.m_x[1], 0.0);
    EXPECT_DOUBLE_EQ(d.m_y[1], -3000.0) << "the stored dots are where the dialog starts";
    // Dot 3 dragged next to dot 1: too narrow a lens.
    ui::PressButton(&d, IDC_LENS_DOT3);
    ui::Press(&d, ClientPoint(d, 1000, 0));
    // Dots 1 and 3 now lie 2000 µm apart, from -3000 to -1000. The default dots have the same
    // spread and are refused too.
    ui::Drag(&d, ClientPoint(d, -1000, 0));
    // The mouse works in whole pixels, so a spot comes back only to within the width of one pixel
    // in µm.
    EXPECT_NEAR(d.m_x[2], -1000.0, 1.0 / d.m_sx);
    ui::Release(&d, ClientPoint(d, -1000, 0));
    ui::PressButton(&d, IDOK);
    EXPECT_TRUE(IsOpen(d));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid dots placement."});
  EXPECT_EQ(image.m_lensDotsFound, 1) << "the earlier dots are not lost";
  EXPECT_DOUBLE_EQ(image.m_lensDotX[2], 3000.0);

  // The refusal of the first run would otherwise still be in the list when the second run expects
  // no box.
  boxes.Clear();
  // Dot 1 right of dot 3 passes: the check sorts the dots by x. A click outside the picture
  // leaves the chosen dot where it is.
  result = Open(image, [&](CLensDlg& d) {
    Place(d, IDC_LENS_DOT1, 3500, 200);
    // Dot 1 is still chosen here, so a click that counted would move it.
    ui::Press(&d, CPoint(d.m_ox + d.m_w + 3, d.m_oy + 10));
    EXPECT_NEAR(d.m_x[0], 3500.0, 1.0 / d.m_sx);
    Place(d, IDC_LENS_DOT2, 200, -2800);
    Place(d, IDC_LENS_DOT3, -3000, 100);
    ui::PressButton(&d, IDOK);
    EXPECT_FALSE(IsOpen(d));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(image.m_lensDotsFound, 1);
  // 640 pixels over 12000 µm make one pixel 18.75 µm. The height gives the same, 9000 / 480, so
  // this tolerance serves y as well.
  const double sx = image.m_width / image.m_fovW;
  // The x values were placed as 3500, 200 and -3000 and are stored as -3000, 200 and 3500: dot 3
  // becomes the first, dot 1 the last, and dot 2 stays in the middle.
  EXPECT_NEAR(image.m_lensDotX[0], -3000.0, 1.0 / sx) << "stored left to right";
  EXPECT_NEAR(image.m_lensDotX[2], 3500.0, 1.0 / sx);
  EXPECT_NEAR(image.m_lensDotY[1], -2800.0, 1.0 / sx);
}

TEST_F(LensDlgTest, LayoutFollowsTheScreenWithAtLeastTheStandardPictureArea)
{
  struct Case {
    int w, h;
  } cases[] = {{640, 480}, {320, 240}, {800, 600}};
  // 1920 × 1080: m = 10, buttons 125 × 36, radio step 35.
  const int m = 10, bw = 125, bh = 36, step = 35;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    CEyeImage image = SimulatedEye(c.w, c.h);
    Open(image, [&](CLensDlg& d) {
      // A picture smaller than 640 × 480 still gets the standard area; a larger one widens the
      // dialog.
      const int areaW = std::max(c.w, 640), areaH = std::max(c.h, 480);
      CRect client;
      d.GetClientRect(&client);
      // For the 640 × 480 picture the client area is 30 + 125 + 640 = 795 wide and 36 + 30 + 480 =
      // 546 high.
      EXPECT_EQ(client.Width(), 3 * m + bw + areaW);
      EXPECT_EQ(client.Height(), bh + 3 * m + areaH);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(review_test::ClientRectOf(d, IDC_LENS_DOT1 + i).TopLeft(), CPoint(areaW + 2 * m, m + i * step)) << i;
      const CRect cancel = review_test::ClientRectOf(d, IDCANCEL), ok = review_test::ClientRectOf(d, IDOK);
      // The two buttons stand on either side of the middle, one margin apart. At width 795, Cancel
      // ends at floor(393.0) = 393 and OK starts at floor(403.0) = 403.
      EXPECT_EQ(cancel.right, (int)std::floor(client.Width() / 2.0 - m / 2.0 + 0.5));
      EXPECT_EQ(ok.left, (int)std::floor(client.Width() / 2.0 + m / 2.0 + 0.5));
      EXPECT_EQ(ok.top, client.Height() - bh - m);
      EXPECT_EQ(ok.Size(), CSize(bw, bh));
      // Even the 320 × 240 picture sits in the top left corner of its area and is not centred in
      // it.
      EXPECT_EQ(CPoint(d.m_ox, d.m_oy), CPoint(m, m));
      if (c.w == 320) SavePicture(d, "lens-dots-small");
    });
  }
}

TEST_F(LensDlgTest, OkOnlyWhileTheDatabaseTakesWrites)
{
  struct Case {
    const char* name;
    int type;
    int readOnly;
    // The last field says whether OK is expected to be enabled. Type 2 refuses it even though the
    // database was opened for writing.
    bool ok;
  } cases[] = {{"Jet writable", 0, 0, true}, {"Jet read-only", 0, 1, false}, {"MySQL", 1, 0, true}, {"legacy Jet", 2, 0, false}};
  for (const Case& c : cases) {
    theDatabase.Close();
    // Every case opens the Jet folder as type 0, and the type under test is set only after that.
    // The MySQL case therefore needs no server, and the dialog meets just the changed type.
    SetDatabaseType(0);
    theDatabase.Open(c.readOnly);
    SetDatabaseType(c.type);
    CEyeImage image = SimulatedEye();
    Open(image, [&](CLensDlg& d) {
      EXPECT_EQ(d.GetDlgItem(IDOK)->IsWindowEnabled(), c.ok ? TRUE : FALSE) << c.name;
      EXPECT_TRUE(d.GetDlgItem(IDCANCEL)->IsWindowEnabled()) << c.name;
    });
  }
}

}  // namespace
}  // namespace plannertest
