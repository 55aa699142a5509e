// The feature groups: Original, No, Auto and Manual on the working copy, what OK writes back and
// what Cancel leaves; and the overlays drawn over the picture.
#include "tests/imagereview/ReviewFixture.h"

namespace review_test {
namespace {

using ChoicesTest = ReviewTest;

// Sends the click notification straight to the dialog and returns once its handler has run, so the
// next line can check the outcome. The button itself is never clicked: a disabled button does not
// stop the command, and a change of its check mark has to come from the dialog. Tests that care
// about the enabled state check it separately.
void Command(CWnd& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

bool Checked(CWnd& dlg, int id) { return dlg.IsDlgButtonChecked(id) == BST_CHECKED; }
// The control must exist in the dialog, because the result of GetDlgItem is used without a test.
bool Enabled(CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

// Compares whole colours over the full memory picture, so an overlay colour is only a useful
// measure if the eye picture below does not contain it.
int CountColour(const CMDC& dc, COLORREF colour)
{
  int n = 0;
  for (int y = 0; y < dc.m_h; ++y)
    for (int x = 0; x < dc.m_w; ++x) n += PixelAt(dc, x, y) == colour;
  return n;
}

TEST_F(ChoicesTest, PupilOverlayAndStatusLine)
{
  CEyeImage image = FullEye();
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    // The status line shows the diameter in millimetres: a mean radius of 2,562 µm gives 5,124 µm,
    // or 5.124.
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_STATUS)), "Pupil: (D) = (5.124mm)");
    // The white centre cross: 11 pixels each way about (320, 239), the ends excluded.
    for (int k = -5; k <= 5; ++k) {
      EXPECT_EQ(PixelAt(d.MemDC, 320 + k, 239), RGB(255, 255, 255)) << k;
      EXPECT_EQ(PixelAt(d.MemDC, 320, 239 + k), RGB(255, 255, 255)) << k;
    }
    EXPECT_NE(PixelAt(d.MemDC, 326, 239), RGB(255, 255, 255));
    EXPECT_NE(PixelAt(d.MemDC, 320, 245), RGB(255, 255, 255));
    // The pupil's green cross at its centre (+300, −200 µm).
    const CPoint c = d.ToPixel(300.0, -200.0);
    // One pixel is 12,000 / 640 = 18.75 µm. +300 µm is 16 pixels right of 320; −200 µm is 10.67
    // pixels, rounded to 11, below 239, because y grows upwards in micrometres and downwards in
    // pixels.
    EXPECT_EQ(c, CPoint(336, 250));
    EXPECT_EQ(PixelAt(d.MemDC, c.x + 5, c.y), RGB(0, 255, 0));
    // The outline passes through degree 0 at the mean radius.
    const CPoint edge = d.ToPixel(300.0 + 2562.0, -200.0);
    EXPECT_EQ(PixelAt(d.MemDC, edge.x, edge.y), RGB(0, 255, 0));
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("pupil-selected")));

    // Selecting another feature changes both the status line and the drawn overlay, so the test
    // looks at the text, at the new red cross and at a pixel the pupil's outline has just left.
    Command(d, IDC_IR_VERTEX);
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_STATUS)), "") << "selecting the vertex empties the status line";
    const CPoint v = d.ToPixel(350.0, -100.0);
    EXPECT_EQ(PixelAt(d.MemDC, v.x + 3, v.y), RGB(255, 0, 0));
    EXPECT_NE(PixelAt(d.MemDC, edge.x, edge.y), RGB(0, 255, 0)) << "the pupil is no longer drawn";

    Command(d, IDC_IR_LIMBUS);
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_STATUS)), "Limbus: (D) = (11.200mm)");
    Command(d, IDC_IR_RINGS);
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_STATUS)), "");
    EXPECT_GT(CountColour(d.MemDC, RGB(255, 255, 0)), 1000) << "odd rings in yellow";
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("rings-selected")));
  });
}

TEST_F(ChoicesTest, OutlineLeavesGapsWhereRadiiAreUnset)
{
  CEyeImage image = SimulatedEye();
  // A black picture, so that every green pixel is the outline's or the cross's.
  std::fill(image.m_pixels.data, image.m_pixels.data + image.m_pixels.GetCount(), (unsigned char)0);
  // 3,000 µm is 160 pixels. With degrees 0 to 179 unset, only the half below the centre is left,
  // an arc about 500 pixels long, which the count of more than 300 is measured against.
  SetPupil(image, 0.0, 0.0, 3000.0);
  for (int i = 0; i < 180; ++i) image.m_pupilR[i] = EYE_UNSET;
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    const CPoint centre(320, 239);
    int lower = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (PixelAt(d.MemDC, x, y) != RGB(0, 255, 0)) continue;
        // The cross has arms above the centre row and the same green as the outline, so without
        // this skip it would fail the check that nothing green lies above the centre.
        if (std::abs(x - centre.x) <= 6 && std::abs(y - centre.y) <= 6) continue;  // the cross
        EXPECT_GE(y, centre.y) << "a green pixel above the centre at " << x << "," << y;
        ++lower;
      }
    EXPECT_GT(lower, 300);
    // Neither the 359 → 0 nor the 179 → 180 segment: the ends at degree 0 and 180 stay empty
    // just above the row of the centre.
    const CPoint at0 = d.ToPixel(3000.0, 0.0), at180 = d.ToPixel(-3000.0, 0.0);
    EXPECT_NE(PixelAt(d.MemDC, at0.x, at0.y - 1), RGB(0, 255, 0));
    EXPECT_NE(PixelAt(d.MemDC, at180.x, at180.y - 1), RGB(0, 255, 0));
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("half-pupil")));
  });
}

TEST_F(ChoicesTest, DiagnosticsToggle)
{
  CEyeImage image = FullEye();
  image.m_histogramMax = 10.0;
  // A ramp up and down again that peaks at 127 / 12.8 = 9.92 for levels 127 and 128, just under
  // the maximum of 10 set above.
  for (int i = 0; i < 256; ++i) image.m_histogram[i] = i < 128 ? i / 12.8 : (255 - i) / 12.8;
  image.m_pupilThreshold = 40;
  image.m_pupilGridStep = 100;
  image.m_workMask.Create(101, 101);
  std::fill(image.m_workMask.data, image.m_workMask.data + image.m_workMask.GetCount(), 0);
  // Row 50, column 50 is the middle of the 101 × 101 mask, so this cell lies 10 columns to its
  // right. With a grid step of 100 µm that is 1,000 µm or 53.3 pixels, which puts the expected
  // green pixel at x = 373 on the centre row.
  image.m_workMask(50, 60) = 3;
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    // 5,000 µm is 266.67 pixels, rounded to 267, so the circle crosses the centre row near x =
    // 587. The pixel checked next must not have the circle's colour before the toggle, or the
    // count afterwards would prove little.
    const CPoint circle(320 + RoundToInt(5000.0 * 640 / 12000.0), 239);
    EXPECT_NE(PixelAt(d.MemDC, circle.x + 1, circle.y), RGB(255, 143, 0));
    Command(d, ID_IR_TOGGLE_DIAGNOSTICS);
    EXPECT_EQ(d.ShowDiagnostics, 1);
    EXPECT_GT(CountColour(d.MemDC, RGB(255, 143, 0)), 500) << "the 5,000 µm circle";
    // The column equals the pupil threshold of 40 set on the image.
    EXPECT_EQ(PixelAt(d.MemDC, 40, kHeight - 200), RGB(255, 255, 0)) << "the marker line";
    EXPECT_EQ(PixelAt(d.MemDC, RoundToInt(10 * 100 * 640 / 12000.0 + 320), 239), RGB(0, 255, 0)) << "grid cell";
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("pupil-diagnostics")));

    // With the rings selected the diagnostics hide the found rings and the vertex cross.
    Command(d, IDC_IR_RINGS);
    // No yellow at all also rules out the marker line seen above, so the pupil's diagnostics must
    // go when the rings are selected.
    EXPECT_EQ(CountColour(d.MemDC, RGB(255, 255, 0)), 0);
    Command(d, ID_IR_TOGGLE_DIAGNOSTICS);
    EXPECT_GT(CountColour(d.MemDC, RGB(255, 255, 0)), 1000);
  });
}

TEST_F(ChoicesTest, FailedAutoShowsOneBoxAndClearsThePupil)
{
  CEyeImage image = SimulatedEye();
  // An evenly grey picture has no edge for the search to find, which makes it fail for certain.
  std::fill(image.m_pixels.data, image.m_pixels.data + image.m_pixels.GetCount(), (unsigned char)128);
  // The last argument is 1, a wavefront image: on a topography image (0) the Auto button of the
  // pupil is disabled.
  CImageDlg dlg(nullptr, &image, 1);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    // Command would get through even to a disabled button, so this has to be asserted before it.
    ASSERT_TRUE(Enabled(d, IDC_IR_PUPIL_AUTO));
    Command(d, IDC_IR_PUPIL_AUTO);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(Utf8(m_boxes.Boxes()[0].text), "Unable to find pupil.");
    EXPECT_EQ(Utf8(m_boxes.Boxes()[0].caption), "Information");
    // Choice 2 is No and 3 is Auto. A failed search falls back to No, and the buttons must follow
    // the choice.
    EXPECT_EQ(d.PupilChoice, 2);
    EXPECT_TRUE(Checked(d, IDC_IR_NO_PUPIL));
    EXPECT_FALSE(Checked(d, IDC_IR_PUPIL_AUTO));
    EXPECT_EQ(d.Image.m_pupilFound, 0);
    for (double r : d.Image.m_pupilR) ASSERT_EQ(r, EYE_UNSET);
  });
}

TEST_F(ChoicesTest, AutoFindsThePupilOfTheSimulatedEye)
{
  CEyeImage image = SimulatedFrameImage();
  CImageDlg dlg(nullptr, &image, 1);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    Command(d, IDC_IR_PUPIL_AUTO);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts().front();
    ASSERT_EQ(d.Image.m_pupilFound, 1);
    EXPECT_EQ(d.PupilChoice, 3);
    EXPECT_NEAR(d.Image.m_pupilMeanR, 2600.0, 100.0);
    // rfind with position 0 tests for a prefix. The tolerance above allows mean radii from 2,500
    // to 2,700 µm, so diameters from 5.0 to 5.4 mm, and only the leading 5 is fixed.
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_STATUS)).rfind("Pupil: (D) = (5.", 0), 0u);
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("pupil-auto-simulated")));
    // Re-selecting the limbus with Auto current runs the enhanced search on a copy.
    Command(d, IDC_IR_LIMBUS);
    Command(d, IDC_IR_LIMBUS_AUTO);
    // The dialog edits its own copy in d.Image, and the caller's image is still as it was opened,
    // so it serves as the reference for the pixels.
    EXPECT_EQ(std::memcmp(d.Image.m_pixels.data, image.m_pixels.data, (size_t)image.m_pixels.GetCount()), 0)
        << "the shown pixels stay";
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("limbus-auto-simulated")));
  });
}

TEST_F(ChoicesTest, MissingFeaturesOpenWithOriginalDisabled)
{
  CEyeImage image = SimulatedEye();
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    // No pupil was found in this image, so there is no original to go back to and the group opens
    // on No.
    EXPECT_FALSE(Enabled(d, IDC_IR_PUPIL_ORIGINAL));
    EXPECT_TRUE(Checked(d, IDC_IR_NO_PUPIL));
    EXPECT_EQ(d.PupilChoice, 2);
    EXPECT_FALSE(Enabled(d, IDC_IR_PUPIL_AUTO)) << "no Auto pupil on a topography image";
    EXPECT_TRUE(Enabled(d, IDC_IR_PUPIL_MANUAL));
    EXPECT_FALSE(Enabled(d, IDC_IR_LIMBUS_ORIGINAL)) << "other groups wait for their selector";
    Command(d, IDC_IR_RINGS);
    // The rings have no Manual choice here even while their group is selected, unlike the pupil
    // above.
    EXPECT_FALSE(Enabled(d, IDC_IR_RINGS_MANUAL));
    EXPECT_TRUE(Checked(d, IDC_IR_NO_RINGS));
    EXPECT_FALSE(Enabled(d, IDC_IR_PUPIL_MANUAL)) << "deselected";
  });
}

TEST_F(ChoicesTest, NoRingsClearsTheVertexAndOriginalRestoresIt)
{
  CEyeImage image = FullEye();
  const CEyeImage before = image;
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    Command(d, IDC_IR_RINGS);
    Command(d, IDC_IR_NO_RINGS);
    // The vertex is cleared together with the rings, while the choice of the vertex group stays at
    // Original, as the check mark below shows. Data and choice may therefore differ.
    EXPECT_EQ(d.Image.m_vertexFound, 0);
    EXPECT_EQ(d.Image.m_ringsFound, 0);
    Command(d, IDC_IR_VERTEX);
    EXPECT_TRUE(Checked(d, IDC_IR_VERTEX_ORIGINAL)) << "the vertex choice is not changed";
    Command(d, IDC_IR_NO_VERTEX);
    Command(d, IDC_IR_RINGS);
    Command(d, IDC_IR_RINGS_ORIGINAL);
    // Original takes the rings and the vertex back from the caller's image, again without touching
    // the vertex choice: the vertex is found at 350 µm although its group still says No.
    EXPECT_EQ(d.Image.m_vertexFound, 1);
    EXPECT_EQ(d.Image.m_vertexX, 350.0);
    EXPECT_EQ(d.VertexChoice, 2);
    Command(d, IDC_IR_VERTEX);
    EXPECT_TRUE(Checked(d, IDC_IR_NO_VERTEX));
    // Several choices, then Cancel: the caller's image is untouched.
    Command(d, IDC_IR_PUPIL);
    Command(d, IDC_IR_PUPIL_MANUAL);
    Command(d, IDC_IR_NO_PUPIL);
    Command(d, IDC_IR_LIMBUS);
    Command(d, IDC_IR_NO_LIMBUS);
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_TRUE(SameImage(image, before));
  // The ring radii are compared on their own, byte for byte; m_rings must stay an array inside the
  // image for sizeof to cover it.
  EXPECT_EQ(std::memcmp(image.m_rings, before.m_rings, sizeof image.m_rings), 0);
}

TEST_F(ChoicesTest, OkWritesTheWorkingCopyBack)
{
  CEyeImage image = FullEye();
  CImageDlg dlg(nullptr, &image, 0);
  const int result = Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    Command(d, IDC_IR_RINGS);
    Command(d, IDC_IR_NO_RINGS);
    EXPECT_TRUE(Enabled(d, IDOK));
    ui::PressButton(&d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(image.m_vertexFound, 0);
  EXPECT_EQ(image.m_ringsFound, 0);
  int unset = 0;
  for (const auto& ring : image.m_rings)
    for (double r : ring) unset += r == EYE_UNSET;
  EXPECT_EQ(unset, 9360);
  // Only what was changed may be affected: the pupil comes back from the working copy as it went
  // in.
  EXPECT_EQ(image.m_pupilFound, 1) << "the rest as it was";

  // OK without any choice must change nothing, so opening and saving may not tidy up or recompute
  // fields. The comparison relies on FullEye giving the same image at each call.
  CEyeImage unchanged = FullEye();
  CImageDlg again(nullptr, &unchanged, 0);
  Run<CImageDlg>(again, [&](CImageDlg& d) { ui::PressButton(&d, IDOK); });
  EXPECT_TRUE(SameImage(unchanged, FullEye()));
}

TEST_F(ChoicesTest, ShowBoxesOfTheRulerDialogs)
{
  CEyeImage image = FullEye();
  CImageDlg1 dlg(nullptr, &image, 0);
  Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    Command(d, IDC_IR_LIMBUS);
    // The box of the selected feature is checked and locked, since that feature is drawn anyway;
    // the boxes of the others are free to add their overlays.
    EXPECT_TRUE(Checked(d, IDC_IR_SHOW_LIMBUS));
    EXPECT_FALSE(Enabled(d, IDC_IR_SHOW_LIMBUS));
    EXPECT_FALSE(Checked(d, IDC_IR_SHOW_PUPIL));
    EXPECT_TRUE(Enabled(d, IDC_IR_SHOW_PUPIL));
    const CPoint pupilCross = d.ToPixel(300.0, -200.0);
    EXPECT_NE(PixelAt(d.MemDC, pupilCross.x + 4, pupilCross.y), RGB(0, 255, 0));
    // Pressed as a button, not sent through Command, which by itself would leave the box's mark as
    // it is. The status line must still describe the selected limbus.
    ui::PressButton(&d, IDC_IR_SHOW_PUPIL);
    EXPECT_EQ(PixelAt(d.MemDC, pupilCross.x + 4, pupilCross.y), RGB(0, 255, 0)) << "shown by its box";
    EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_STATUS)), "Limbus: (D) = (11.200mm)");
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("image-dlg1-limbus")));
  });
}

// TestCircle is a plain function and cannot capture a local counter, so its calls are counted
// here; each case sets the count back to zero.
int g_votes = 0;
// Stands in for the circle search. It stores a pupil at 111, 222, a place that tells its result
// apart from that of the ordinary search.
int TestCircle(CEyeImage* image)
{
  ++g_votes;
  SetPupil(*image, 111.0, 222.0, 2000.0);
  return 1;
}

TEST_F(ChoicesTest, RulerDialogVotesForAPupilFarFromTheVertex)
{
  // Where the ordinary search puts the pupil of the simulated eye.
  CEyeImage probe = SimulatedFrameImage();
  // The vertex is placed relative to the pupil found here, so the cases depend on the distance
  // alone and not on where exactly the search puts the pupil.
  probe.FindPupil();
  ASSERT_EQ(probe.m_pupilFound, 1);
  struct Case {
    double distance;
    bool replaced;
  } cases[] = {{1200.0, true}, {1000.0, false}};
  for (const Case& c : cases) {
    g_votes = 0;
    g_CircleVotingHook = TestCircle;
    CEyeImage image = SimulatedFrameImage();
    image.m_vertexFound = 1;
    image.m_vertexX = probe.m_pupilX + c.distance;
    image.m_vertexY = probe.m_pupilY;
    CImageDlg2 dlg(nullptr, &image, 0);
    Run<CImageDlg2>(dlg, [&](CImageDlg2& d) {
      Command(d, IDC_IR_PUPIL_AUTO);
      EXPECT_EQ(g_votes, c.replaced ? 1 : 0) << c.distance;
      // An exact comparison: the search in the dialog must give the same position as the probe for
      // the same picture.
      EXPECT_EQ(d.Image.m_pupilX, c.replaced ? 111.0 : probe.m_pupilX) << c.distance;
      EXPECT_EQ(d.PupilChoice, 3);
    });
  }
  // Without the hook the far pupil stays cleared and the box says so.
  g_CircleVotingHook = nullptr;
  CEyeImage image = SimulatedFrameImage();
  image.m_vertexFound = 1;
  image.m_vertexX = probe.m_pupilX + 1500.0;
  image.m_vertexY = probe.m_pupilY;
  CImageDlg2 dlg(nullptr, &image, 0);
  Run<CImageDlg2>(dlg, [&](CImageDlg2& d) {
    Command(d, IDC_IR_PUPIL_AUTO);
    EXPECT_EQ(d.Image.m_pupilFound, 0);
    EXPECT_EQ(d.PupilChoice, 2);
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to find pupil."});
}

}  // namespace
}  // namespace review_test
