// The review frame: the layout by screen size, the picture at 1:1, the keyboard and OK's rule.
#include "tests/imagereview/ReviewFixture.h"

namespace review_test {
namespace {

using LayoutTest = ReviewTest;

// The review fixture fails a test on a report it did not name.
TEST_F(LayoutTest, AnUnexpectedReportFailsTheTest) { korvane::test::ProbeFixtureHandler(m_asserts); }

TEST_F(LayoutTest, TopographyImageDlgLaysOutEveryGroupForTheScreen)
{
  CEyeImage image = FullEye();
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    EXPECT_EQ(d.ImageLeft, 10);
    EXPECT_EQ(d.ImageTop, 10);
    EXPECT_EQ(d.MemDC.m_w, kWidth);
    EXPECT_EQ(d.MemDC.m_h, kHeight);
    CRect client;
    d.GetClientRect(&client);
    // 834 × 666 pixels. The buttons stand on either side of the middle at 417 with a gap of 10
    // between them: Cancel from 268 to 412, OK from 422.
    EXPECT_EQ(client.Width(), 640 + 5 * 10 + 144);
    EXPECT_EQ(client.Height(), 480 + 15 * 10 + 36);
    const CRect ok = ClientRectOf(d, IDOK), cancel = ClientRectOf(d, IDCANCEL);
    EXPECT_EQ(ok.Width(), 144);
    EXPECT_EQ(ok.Height(), 36);
    EXPECT_EQ(cancel.Size(), ok.Size());
    EXPECT_EQ(cancel.left, (int)std::floor(client.Width() / 2.0 - 5 + 0.5) - 144);
    EXPECT_EQ(ok.left, (int)std::floor(client.Width() / 2.0 + 5 + 0.5));
    EXPECT_EQ(ok.top, client.Height() - 36 - 10);
    // Selectors at A + 2m, choices at A + 3m, rows L = 23 apart, groups G = 29 apart.
    const int column[] = {7080, 7081, 7082, 7083, 7084, 7085, 7086, 7087, 7088, 7089,
                          7090, 7091, 7092, 7093, 7094, 7095, 7096, 7097, 7098, 7099};
    int y = 10;
    for (int i = 0; i < 20; ++i) {
      const CRect r = ClientRectOf(d, column[i]);
      EXPECT_EQ(r.left, i % 5 == 0 ? 660 : 670) << column[i];
      EXPECT_EQ(r.top, y) << column[i];
      // The step after a group's last control is G instead of L, so groups begin 4 × 23 + 29 = 121
      // pixels apart: at 10, 131, 252 and 373.
      y += i % 5 == 4 ? 29 : 23;
    }
    EXPECT_EQ(ClientRectOf(d, IDC_IR_STATUS).TopLeft(), CPoint(10, 480 + 25));
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("image-dlg-topography")));
  });
}

TEST_F(LayoutTest, WavefrontImageDlgPlacesOnlyPupilAndVertex)
{
  CEyeImage image = FullEye();
  CImageDlg dlg(nullptr, &image, 1);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    // The vertex is the second group, at 131, and its last choice is four rows further down, at
    // 223.
    EXPECT_EQ(ClientRectOf(d, IDC_IR_VERTEX).TopLeft(), CPoint(660, 10 + 4 * 23 + 29));
    EXPECT_EQ(ClientRectOf(d, IDC_IR_VERTEX_MANUAL).top, 10 + 8 * 23 + 29);
    // Limbus and Rings follow, inside the window.
    CRect client;
    d.GetClientRect(&client);
    // The positions of these controls are not fixed, but they must stay below the vertex group and
    // must not be cut off by the window.
    for (int id : {IDC_IR_LIMBUS, IDC_IR_RINGS, IDC_IR_RINGS_MANUAL}) {
      const CRect r = ClientRectOf(d, id);
      EXPECT_GT(r.top, ClientRectOf(d, IDC_IR_VERTEX_MANUAL).top) << id;
      EXPECT_LE(r.right, client.right) << id;
      EXPECT_LE(r.bottom, client.bottom) << id;
    }
    EXPECT_TRUE(d.GetDlgItem(IDC_IR_PUPIL_AUTO)->IsWindowEnabled()) << "Auto pupil on a wavefront image";
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("image-dlg-wavefront")));
  });
}

TEST_F(LayoutTest, SmallAndOddWidthPicturesKeepTheirGeometry)
{
  // An odd row length: 642 × 3 bytes, padded to 1,928 in the picture.
  CEyeImage wide = SimulatedEye(642, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 642; ++x) {
      // The columns of m_pixels count bytes, three to a pixel, and the rows follow each other
      // without padding, unlike those of the picture they are copied into.
      unsigned char* p = wide.m_pixels.data + (size_t)y * wide.m_pixels.cols + 3 * x;
      p[0] = p[1] = p[2] = (x >= 300 && x < 340) ? 250 : 20;
    }
  CImageDlg dlg(nullptr, &wide, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    // Setting the mark this way sends no click to the dialog, so the picture has to be redrawn by
    // hand.
    d.CheckDlgButton(IDC_IR_PUPIL, BST_UNCHECKED);  // no overlay over the bar
    d.RedrawImage();
    // A copy that ignored the two padding bytes would shift each row a little more: by 67 pixels
    // at row 100 and by 319 at row 479. The columns on both sides of the bar's two edges would
    // show it.
    for (int y : {0, 100, 479})
      for (int x : {299, 300, 339, 340}) {
        const int v = (x >= 300 && x < 340) ? 250 : 20;
        EXPECT_EQ(PixelAt(d.MemDC, x, y), RGB(v, v, v)) << x << "," << y;
      }
  });

  CEyeImage small = SimulatedEye(320, 240);
  CImageDlg dlg2(nullptr, &small, 0);
  Run<CImageDlg>(dlg2, [&](CImageDlg& d) {
    CRect client;
    d.GetClientRect(&client);
    // The window does not shrink with a small picture, but the memory picture keeps its own size
    // and the status line moves up to just below it.
    EXPECT_EQ(client.Width(), 640 + 5 * 10 + 144) << "sized as for 640 × 480";
    EXPECT_EQ(client.Height(), 480 + 15 * 10 + 36);
    EXPECT_EQ(d.MemDC.m_w, 320);
    EXPECT_EQ(ClientRectOf(d, IDC_IR_STATUS).top, 240 + 25);
  });
}

TEST_F(LayoutTest, RulerDialogsUseTheirOwnStepsAndShowBoxes)
{
  CEyeImage image = FullEye();
  {
    CImageDlg2 dlg(nullptr, &image, 0);
    Run<CImageDlg2>(dlg, [&](CImageDlg2& d) {
      // The limbus group comes second, at 129. Rows are as far apart as in the plain dialog; only
      // the step between groups is smaller.
      EXPECT_EQ(ClientRectOf(d, IDC_IR_LIMBUS).top, 10 + 4 * 23 + 27) << "L 23, G 27";
      EXPECT_EQ(ClientRectOf(d, IDC_IR_SHOW_RADIAL).TopLeft(), CPoint(10 + 435, 480 + 75));
      EXPECT_EQ(ClientRectOf(d, IDC_IR_SHOW_LINEAR).TopLeft(), CPoint(10, 480 + 105));
      // The pupil is selected when the dialog opens, so its box is checked and locked.
      EXPECT_EQ(d.IsDlgButtonChecked(IDC_IR_SHOW_PUPIL), (UINT)BST_CHECKED);
      EXPECT_FALSE(d.GetDlgItem(IDC_IR_SHOW_PUPIL)->IsWindowEnabled());
      EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("image-dlg2")));
    });
  }
  {
    CImageDlg1 dlg(nullptr, &image, 1);
    Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
      EXPECT_EQ(ClientRectOf(d, IDC_IR_PUPIL_ORIGINAL).top, 10 + 21) << "L 21";
      // With 1 as the last argument this dialog shuts off the whole vertex group and the Auto
      // pupil, where the plain dialog offers Auto for the same value.
      EXPECT_FALSE(d.GetDlgItem(IDC_IR_VERTEX)->IsWindowEnabled()) << "infrared image";
      EXPECT_FALSE(d.GetDlgItem(IDC_IR_PUPIL_AUTO)->IsWindowEnabled());
      EXPECT_EQ(d.StatusRectWide, CRect(10, 480 + 25, 500, 480 + 55));
      for (int id : {8260, 8261, 8262, 8263, 8264, 8266, 8267, 8268})
        EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
      EXPECT_EQ(ClientRectOf(d, IDC_IR_SHOW_DISK).TopLeft(), CPoint(10 + 290, 480 + 135 + 15));
      EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("image-dlg1")));
    });
  }
  {
    // The third argument of this dialog is a pointer, not a number, and null is accepted.
    CImageDlg3 dlg(nullptr, &image, nullptr);
    Run<CImageDlg3>(dlg, [&](CImageDlg3& d) {
      EXPECT_FALSE(d.GetDlgItem(IDC_IR_LIMBUS_AUTO)->IsWindowVisible());
      EXPECT_FALSE(d.GetDlgItem(IDC_IR_LIMBUS_MANUAL)->IsWindowVisible());
      const CRect no = ClientRectOf(d, IDC_IR_NO_LIMBUS), note = ClientRectOf(d, IDC_IR_LIMBUS_NOTE);
      // The note takes the place of the two hidden limbus choices: one row of 21 and 5 more below
      // No. The vertex group then starts a fixed 60 below the note.
      EXPECT_EQ(note.top, no.top + 21 + 5);
      EXPECT_EQ(ClientRectOf(d, IDC_IR_VERTEX).top, note.top + 60);
      EXPECT_EQ(Utf8(ui::GetText(&d, IDC_IR_LIMBUS_NOTE)), "Note: Use the Rings Display to manually edit the Limbus");
      EXPECT_TRUE(d.GetDlgItem(IDC_IR_PUPIL_AUTO)->IsWindowEnabled());
      EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("image-dlg3")));
    });
  }
}

TEST_F(LayoutTest, OkFollowsTheDatabaseRule)
{
  struct Case {
    const char* name;
    int type;  // -1: no key
    int readOnly;
    // Only type 0 looks at the read-only flag. A missing key is not treated as type 0: it disables
    // OK although the database is writable.
    bool ok;
  } cases[] = {{"MySQL", 1, 0, true},          {"legacy Jet", 2, 0, false}, {"no key", -1, 0, false},
               {"Jet writable", 0, 0, true},   {"Jet read-only", 0, 1, false}};
  for (const Case& c : cases) {
    theDatabase.Close();
    // The database is opened as type 0 in each case and the case's type is written afterwards, so
    // OK must follow the setting as it stands when the dialog opens.
    SetDatabaseType(0);
    theDatabase.Open(c.readOnly);
    // A null value removes the key from the file, which is not the same as writing an empty one.
    if (c.type < 0) WritePrivateProfileString(g_SystemIniSection, L"Database Type", nullptr, g_SystemIniPath);
    else SetDatabaseType(c.type);
    CEyeImage image = FullEye();
    CImageDlg dlg(nullptr, &image, 0);
    Run<CImageDlg>(dlg, [&](CImageDlg& d) {
      EXPECT_EQ(d.GetDlgItem(IDOK)->IsWindowEnabled(), c.ok ? TRUE : FALSE) << c.name;
      EXPECT_TRUE(d.GetDlgItem(IDCANCEL)->IsWindowEnabled()) << c.name;
    });
  }
}

TEST_F(LayoutTest, KeysOfTheAcceleratorDialogs)
{
  CEyeImage image = FullEye();
  CImageDlg dlg(nullptr, &image, 0);
  const int result = Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    CWnd* focus = d.GetDlgItem(IDC_IR_PUPIL);
    ui::PressKey(focus, VK_RETURN);
    // The key has to pass through the message loop before its effect, or the lack of one, can be
    // checked.
    ui::RunUntilIdle();
    EXPECT_TRUE(IsOpen(d)) << "Enter does not press OK";
    ui::PressKey(focus, 'D', false, true);
    ui::RunUntilIdle();
    EXPECT_EQ(d.ShowDiagnostics, 1);
    ui::PressKey(focus, VK_ESCAPE);
    ui::RunUntilIdle();
    // The dialog object belongs to the test and outlives its window, so it can still be asked
    // after closing.
    EXPECT_FALSE(IsOpen(d)) << "Esc cancels";
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(LayoutTest, DiskDialogsIgnoreEnterEscAndCtrlD)
{
  CEyeImage image = FullEye();
  CImageDlg1 dlg(nullptr, &image, 0);
  const int result = Run<CImageDlg1>(dlg, [&](CImageDlg1& d) {
    CWnd* focus = d.GetDlgItem(IDC_IR_PUPIL);
    for (UINT key : {(UINT)VK_RETURN, (UINT)VK_ESCAPE}) {
      ui::PressKey(focus, key);
      ui::RunUntilIdle();
      EXPECT_TRUE(IsOpen(d)) << key;
    }
    ui::PressKey(focus, 'D', false, true);
    ui::RunUntilIdle();
    EXPECT_EQ(d.ShowDiagnostics, 0);
    // Neither key closes this dialog, so the script has to press Cancel, or the modal loop would
    // go on.
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(LayoutTest, WheelActsOnlyInManualAndKeepsItsLimits)
{
  // The counts are static and carry over from one dialog to the next, so the test sets them to
  // zero before it starts and again at its end.
  CImageDlg::WheelCount = 0;
  CImageDlg2::WheelCount = 0;
  CEyeImage image = FullEye();
  CImageDlg dlg(nullptr, &image, 0);
  Run<CImageDlg>(dlg, [&](CImageDlg& d) {
    EXPECT_EQ(d.OnMouseWheel(0, 120, CPoint(100, 100)), FALSE);
    EXPECT_EQ(CImageDlg::WheelCount, 0) << "Original takes no wheel";
    d.SendMessage(WM_COMMAND, IDC_IR_PUPIL_MANUAL, 0);
    for (int i = 0; i < 200; ++i) d.OnMouseWheel(0, 120, CPoint(100, 100));
    EXPECT_EQ(CImageDlg::WheelCount, 200);
    // A LastWheelCount other than zero makes the next notch start afresh: the count becomes 1, not
    // 201, and LastWheelCount returns to 0.
    d.LastWheelCount = 7;
    EXPECT_EQ(d.OnMouseWheel(0, 120, CPoint(100, 100)), FALSE);
    EXPECT_EQ(CImageDlg::WheelCount, 1) << "re-based";
    EXPECT_EQ(d.LastWheelCount, 0);
    // −240 is two notches of 120 back, from 1 to −1; the count may go below zero.
    d.OnMouseWheel(0, -240, CPoint(100, 100));
    EXPECT_EQ(CImageDlg::WheelCount, -1);
  });
  EXPECT_EQ(CImageDlg::WheelCount, -1) << "the count outlives the dialog";

  CImageDlg2 dlg2(nullptr, &image, 0);
  Run<CImageDlg2>(dlg2, [&](CImageDlg2& d) {
    d.SendMessage(WM_COMMAND, IDC_IR_PUPIL_MANUAL, 0);
    // 520 notches against a limit of 500. This dialog class has a count of its own, unaffected by
    // the 200 notches above.
    for (int i = 0; i < 520; ++i) d.OnMouseWheel(0, 120, CPoint(100, 100));
    EXPECT_EQ(CImageDlg2::WheelCount, 500) << "clamped";
  });
  CImageDlg::WheelCount = 0;
  CImageDlg2::WheelCount = 0;
}

TEST_F(LayoutTest, NullImageOpensNothing)
{
  struct Case {
    // Factories instead of finished dialogs, so that each one is built inside its own case and
    // whatever it reports counts there.
    std::function<std::unique_ptr<CImageReviewDlg>()> make;
    // The source position given in the report. The string has to follow when the reporting
    // statement moves within its file.
    const char* where;
  } cases[] = {{[] { return std::make_unique<CImageDlg>(nullptr, nullptr, 0); }, "ImageDlg.cpp:64"},
               {[] { return std::make_unique<CImageDlg1>(nullptr, nullptr, 0); }, "ImageDlg1.cpp:86"},
               {[] { return std::make_unique<CImageDlg2>(nullptr, nullptr, 0); }, "ImageDlg2.cpp:77"},
               {[] { return std::make_unique<CImageDlg3>(nullptr, nullptr, nullptr); }, "ImageDlg3.cpp:87"}};
  // The reports are named before any dialog is built, since the fixture fails the test on a report
  // it was not told of. The colon and space end the number, so that 64 does not match 640.
  for (const Case& c : cases) m_asserts.Expect(std::string(c.where) + ": ");
  for (const Case& c : cases) {
    // Forgets the report of the case before, so that exactly one may be seen for this dialog.
    m_asserts.ClearSeen();
    ui::UiScript script;
    auto dlg = c.make();
    EXPECT_EQ(dlg->DoModal(), IDCANCEL) << c.where;
    // DoModal must give up before a window appears; IDCANCEL alone could also come from a dialog
    // that was opened and closed.
    EXPECT_EQ(script.DialogsSeen(), 0) << c.where;
    const std::vector<std::string> seen = m_asserts.Seen();
    ASSERT_EQ(seen.size(), 1u) << c.where;
    EXPECT_EQ(seen[0].rfind(std::string(c.where) + ": ", 0), 0u) << seen[0];
  }
}

}  // namespace
}  // namespace review_test
