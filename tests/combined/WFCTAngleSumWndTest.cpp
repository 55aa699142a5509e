// The angle kappa and alpha screen on a fitted wavefront exam with an eye picture and a processed
// topography exam: the labels of the measurements, the limbus taken from the topography exam,
// the review, the inlay flag of this screen, "Return to default" and the menus.
#include "database/ExamSourceLists.h"
#include "database/SelectImgDlg.h"
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "display/XPMenu.h"
#include "exam/RecordFiles.h"
#include "platform/base/File.h"
#include "platform/ui/TestDriver.h"
#include "screens/combined/WFCTAngleSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/SystemConfig.h"
#include "tests/combined/CombinedFixture.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace korvane::test {
namespace {

// Gives the screen two exams whose marks are round numbers in µm, so that each label can be worked
// out by hand. Tests alter wf, ct or angle first and then call OpenAngle, since the screen reads
// them while it is built. The screen member here hides the one of CombinedTest.
class AngleSumTest : public CombinedTest {
protected:
  void SetUp() override
  {
    CombinedTest::SetUp();
    // The tests change these copies and the screen writes into them, so the stored map settings
    // stay as they were.
    for (int i = 0; i < 4; ++i) angle[i] = g_Settings.maps[12 + i];
    // The topography exam's picture serves as the wavefront exam's own: a real eye picture.
    CEyeImage& image = wf->m_eyeImage;
    image.m_width = ct->m_eyeImage.m_width;
    image.m_height = ct->m_eyeImage.m_height;
    image.m_pixels = ct->m_eyeImage.m_pixels;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an exam
    // without a picture.
    ASSERT_TRUE(image.HasPixels());
    // A stored exam keeps its marks through every fit; each is placed against the vertex.
    wf->m_header.fromDatabase = 1;
    // With the vertex at the origin, the other marks' coordinates are already their offsets from
    // it.
    image.m_vertexFound = 1;
    image.m_vertexX = image.m_vertexY = 0.0;
    image.m_pupilFound = 1;
    // Shown in mm as (0.250, -0.120). The distance is the root of 250² + 120², about 277 µm, and
    // the direction -25.6 degrees is written as 334.
    image.m_pupilX = 250.0;
    image.m_pupilY = -120.0;
    // The exam has no limbus of its own, so angle alpha lines can only come from the topography
    // exam.
    image.m_limbusFound = 0;
    image.m_linearRulerSet = 1;
    image.m_linearRulerX1 = image.m_linearRulerY1 = 0.0;
    // The ends are a 3-4-5 triangle apart: 5000 µm, shown as 5.000.
    image.m_linearRulerX2 = 3000.0;
    image.m_linearRulerY2 = 4000.0;
    image.m_radialRulerSet = 1;
    // Rulers and disk are stored as radii and shown as diameters, so 1500 µm reads 3.000.
    image.m_radialRulerR = 1500.0;
    image.m_radialRulerX = 0.0;
    image.m_radialRulerY = 0.0;
    image.m_diskSet = 1;
    image.m_diskR = 2000.0;
    image.m_diskInnerR = -50.0;
    image.m_diskX = 0.0;
    image.m_diskY = 100.0;
    // The topography limbus sits 100 µm right of and 200 µm below its own vertex.
    CEyeImage& topo = ct->m_eyeImage;
    // The vertex is off the origin on purpose: a limbus copied without subtracting it would read
    // 0.140 instead of 140 - 40 = 100 µm. The offset (100, -200) has a length of about 224 µm and
    // a direction of -63.4 degrees, written as 297.
    topo.m_vertexX = 40.0;
    topo.m_vertexY = 60.0;
    topo.m_limbusX = 140.0;
    topo.m_limbusY = -140.0;
    topo.m_limbusMeanR = topo.m_limbusMinR = topo.m_limbusMaxR = 5800.0;
    for (double& r : topo.m_limbusR) r = 5800.0;
  }
  void TearDown() override
  {
    // The screen was given plain pointers to the host, the patient and the exams, so it goes
    // before the base class clears up. The hook is global and is reset here as well, for tests
    // that leave it set or stop early.
    delete screen;
    screen = nullptr;
    g_OpenImageDlg3Hook = nullptr;
    CombinedTest::TearDown();
  }
  CWFCTAngleSumWnd* OpenAngle(bool withTopography = true)
  {
    // A second call replaces the screen, and pointers from Shown() to the old one's windows are
    // then invalid. The host window is made once and reused.
    delete screen;
    screen = nullptr;
    if (!host.GetSafeHwnd()) {
      EXPECT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1500, 900), nullptr, 0));
    }
    screen = new CWFCTAngleSumWnd(&host, CRect(0, 0, 1500, 900), &patient, wf.get(), withTopography ? ct.get() : nullptr,
                                  angle);
    return screen;
  }
  // Gives null both for an empty place and for a window that is no CDispWnd.
  CDispWnd* Shown(int i) const { return dynamic_cast<CDispWnd*>(screen->m_pDispWnd[i]); }
  std::string AngleMenu(int index)
  {
    // The menu is built for the active window, so the index is set first; a new CXPMenu keeps the
    // entries of an earlier call out of the dump.
    screen->m_Active = index;
    delete screen->m_pMenu;
    screen->m_pMenu = new CXPMenu;
    screen->BuildContextMenu();
    return Utf8(screen->m_pMenu->Dump());
  }
  void AngleCommand(int index, UINT id)
  {
    screen->m_Active = index;
    // SendMessage returns only after the command is handled, so the caller can check the result at
    // once.
    screen->SendMessage(WM_COMMAND, id, 0);
  }
  static bool Has(const std::string& dump, UINT id) { return !SummaryTest::Line(dump, id).empty(); }

  // The review as the operator leaves it: what it was given, and the limbus removed.
  static CEyeImage* s_second;
  static int s_reviews;
  // The hook takes a plain function pointer, hence a static function and static records. These
  // outlive a test, so whoever reads them resets them first.
  static int RemoveLimbus(CWnd*, CEyeImage* image, CEyeImage* second)
  {
    ++s_reviews;
    s_second = second;
    image->m_limbusFound = 0;
    return IDOK;
  }

  // The screen is handed this array and changes it, as the zone radius and the return to default
  // show; it must live as long as the screen.
  CMapSettings angle[4]{};
  CWFCTAngleSumWnd* screen = nullptr;
};
CEyeImage* AngleSumTest::s_second = nullptr;
int AngleSumTest::s_reviews = 0;

TEST_F(AngleSumTest, LabelsOfTheMeasurementsInTheirColours)
{
  OpenAngle();
  EXPECT_EQ(Utf8(screen->GetTitle()), "Angle Kappa/Alpha");
  CDispWnd* d = Shown(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_Type, MAP_WF_EYE_IMAGE);
  const COLORREF green = RGB(0, 255, 0), blue = RGB(0, 0, 255), orange = RGB(255, 128, 0), yellow = RGB(255, 255, 0),
                 white = RGB(255, 255, 255);
  struct Line {
    bool right;
    int index;
    const char* text;
    COLORREF color;
  } lines[] = {
      {true, 0, "Angle Kappa", green},
      {true, 1, "(X, Y) = (0.250, -0.120)", green},
      {true, 2, "(R, A) = (0.277, 334)", green},
      {true, 3, "Angle Alpha", blue},
      {true, 4, "(X, Y) = (0.100, -0.200)", blue},  // the topography limbus against the vertex
      {true, 5, "(R, A) = (0.224, 297)", blue},
      {false, 0, "Linear Ruler", orange},
      {false, 1, "(D) = (5.000)", orange},
      {false, 2, "Radial Ruler", yellow},
      {false, 3, "(D) = (3.000)", yellow},
      {false, 4, "(X, Y) = (0.000, 0.000)", yellow},
      {false, 6, "Disk", white},
      {false, 7, "(D) = (4.000)", white},
      {false, 8, "(Inner_D) = (0.000)", white},
      {false, 9, "(X, Y) = (0.000, 0.100)", white},
      {false, 10, "(R, A) = (0.100, 90)", white},
  };
  for (const Line& l : lines) {
    const CString& text = l.right ? d->m_BottomRight[l.index] : d->m_BottomLeft[l.index];
    const COLORREF color = l.right ? d->m_BottomRightColors[l.index] : d->m_BottomLeftColors[l.index];
    EXPECT_EQ(Utf8(text), l.text) << (l.right ? "right " : "left ") << l.index;
    EXPECT_EQ(color, l.color) << l.text;
  }
  EXPECT_EQ(wf->m_eyeImage.m_diskInnerR, 0.0) << "a valid disk's negative inner radius is raised in the exam";
  EXPECT_EQ(d->m_BottomBkColor, RGB(0, 0, 0));
  auto* eye = dynamic_cast<CEyeWnd*>(d);
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->m_ShowLimbus, angle[0].showLimbus) << "the record's limbus flag reaches the picture";
  EXPECT_EQ(eye->m_ShowRadialRuler, 1);
  EXPECT_EQ(eye->m_ShowDisk, 1);

  // The angle panel beside it, with the limbus size.
  auto log = LogTexts(screen->m_MemDC, [&] { screen->RepaintMemDC(); });
  EXPECT_NE(FirstText(log, " Limbus / Pupil / Scan"), nullptr);
  SaveRender(screen, "wfct-angle-kappa");

  // Hiding the disk takes it off the picture and leaves its lines.
  AngleCommand(0, 316);
  // The window is fetched again, because a command may have replaced the one held in eye.
  eye = dynamic_cast<CEyeWnd*>(Shown(0));
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->m_ShowDisk, 0);
  EXPECT_EQ(Utf8(eye->m_BottomLeft[6]), "Disk");
}

TEST_F(AngleSumTest, DiskCorrectionsOnTheWayToTheLabels)
{
  struct Case {
    double outer, inner;
    int flagAfter;
    double innerAfter;
    const char* innerLine;
  } cases[] = {
      {0.0, -50.0, 0, -50.0, ""},  // no disk: the flag is cleared, its radii are left alone
      {2000.0, -50.0, 1, 0.0, "(Inner_D) = (0.000)"},
      {2000.0, 600.0, 1, 600.0, "(Inner_D) = (1.200)"},
  };
  for (const Case& c : cases) {
    // All three values are set for every case, since opening the screen may have cleared the flag
    // or raised the inner radius in the exam. An inner radius of 600 µm is shown as the diameter
    // 1.200.
    wf->m_eyeImage.m_diskSet = 1;
    wf->m_eyeImage.m_diskR = c.outer;
    wf->m_eyeImage.m_diskInnerR = c.inner;
    OpenAngle();
    ASSERT_NE(Shown(0), nullptr);
    EXPECT_EQ(wf->m_eyeImage.m_diskSet, c.flagAfter) << c.outer;
    EXPECT_EQ(wf->m_eyeImage.m_diskInnerR, c.innerAfter) << c.outer;
    EXPECT_EQ(Utf8(Shown(0)->m_BottomLeft[8]), c.innerLine) << c.outer;
    EXPECT_EQ(Utf8(Shown(0)->m_BottomLeft[6]), c.flagAfter ? "Disk" : "") << c.outer;
  }
}

TEST_F(AngleSumTest, TopographyLimbusAndTheReviewWithAndWithoutTheTopographyExam)
{
  // Opening the screen writes the topography limbus into the exam and the review removes it again,
  // so each pass starts from this untouched copy.
  const CWFExam prepared = *wf;
  for (const bool withTopography : {true, false}) {
    SCOPED_TRACE(withTopography ? "with topography" : "wavefront exam alone");
    // The old screen still points to the old exam, so it is deleted before that exam is replaced.
    delete screen;
    screen = nullptr;
    wf = std::make_unique<CWFExam>(prepared);
    const double ownLimbusX = wf->m_eyeImage.m_limbusX;
    OpenAngle(withTopography);
    ASSERT_NE(Shown(0), nullptr);
    if (withTopography) {
      EXPECT_EQ(wf->m_eyeImage.m_limbusFound, 1);
      EXPECT_DOUBLE_EQ(wf->m_eyeImage.m_limbusX, 100.0);
      EXPECT_DOUBLE_EQ(wf->m_eyeImage.m_limbusMeanR, 5800.0);
      EXPECT_EQ(Utf8(Shown(0)->m_BottomRight[3]), "Angle Alpha");
    } else {
      EXPECT_EQ(wf->m_eyeImage.m_limbusFound, 0) << "the exam keeps its own limbus";
      EXPECT_EQ(wf->m_eyeImage.m_limbusX, ownLimbusX);
      EXPECT_EQ(Utf8(Shown(0)->m_BottomRight[3]), "");
    }
    EXPECT_EQ(Utf8(Shown(0)->m_BottomRight[0]), "Angle Kappa");

    // The review: the topography picture beside the exam's; the limbus removed there empties
    // the alpha lines and leaves the kappa lines as they were.
    s_reviews = 0;
    // A value that is neither null nor a real image: if the hook never ran, it would stay and fail
    // the comparison, where a null could pass for the expected one.
    s_second = reinterpret_cast<CEyeImage*>(1);
    g_OpenImageDlg3Hook = &RemoveLimbus;
    MessageBoxRecorder boxes;  // the stored exam is saved again, into no database here
    CDispWnd* before = Shown(0);
    AngleCommand(0, 5051);
    g_OpenImageDlg3Hook = nullptr;
    EXPECT_EQ(s_reviews, 1);
    EXPECT_EQ(s_second, withTopography ? &ct->m_eyeImage : nullptr);
    ASSERT_EQ(Shown(0), before) << "the labels are rewritten in place";
    for (int i = 3; i < 6; ++i) EXPECT_EQ(Utf8(Shown(0)->m_BottomRight[i]), "") << i;
    EXPECT_EQ(Utf8(Shown(0)->m_BottomRight[1]), "(X, Y) = (0.250, -0.120)");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(0)->m_BottomRightColors[i], RGB(0, 255, 0)) << i;
  }
}

TEST_F(AngleSumTest, SideRecordAtEveryBuildAndAfterTheReview)
{
  const CString mainFolder = g_MainFolder;
  g_MainFolder = L"C:\\Halden";
  ASSERT_TRUE(CreateDirectoryTree(g_MainFolder + L"\\Data"));
  CExamSideRecord side{};
  // The first three coefficients stay 0. The others run from -3e-5 to 3e-5, so neighbours differ
  // and a shifted read would show: 4 gives 1e-5, 7 gives -3e-5.
  for (int i = 3; i < 45; ++i) side.zernike[i] = (i % 7 - 3) * 1e-5;
  SaveExamSideFile(side, GetExamSideFilePath(wf->m_header.examId));
  const double radius = wf->m_wavefront.m_r;
  OpenAngle();
  auto sideCoefficients = [&] {
    // Exact equality is meant: the coefficients must come from the record unchanged, while the
    // radius stays the exam's own.
    for (int i = 0; i < 45; ++i)
      if (wf->m_wavefront.m_c[i] != side.zernike[i]) return false;
    return wf->m_wavefront.m_r == radius;
  };
  EXPECT_TRUE(sideCoefficients()) << "after the builds of the constructor";
  g_OpenImageDlg3Hook = &RemoveLimbus;
  MessageBoxRecorder boxes;
  // Processing the exam again replaces the coefficients. The assertion after it proves this, so
  // the last check cannot pass on values left from the constructor.
  wf->Process();
  ASSERT_FALSE(sideCoefficients());
  AngleCommand(0, 5051);
  EXPECT_TRUE(sideCoefficients()) << "after the review";
  g_MainFolder = mainFolder;
}

TEST_F(AngleSumTest, InlayFlagOfThisScreenAndReturnToDefault)
{
  SetEdition(5);
  for (int i = 0; i < 4; ++i) {
    angle[i].normalSize = 1;
    // Both sets of flags are cleared before one flag of this screen's set is raised, so a screen
    // reading the wrong set would find 0.
    g_NewSettings.vessantZoneSingle2[i] = 0;
    g_NewSettings.vessantZoneSingle[i] = 0;
  }
  angle[0].type = MAP_WAVEFRONT;
  angle[0].zoneRadius = 3000;
  angle[1].type = MAP_ZONAL_REFRACTION;
  g_NewSettings.vessantZoneSingle2[0] = 1;
  OpenAngle();
  EXPECT_EQ(screen->m_InlayZone[0], 1) << "read from this screen's stored flags";
  // The 3000 asked for above is overwritten in the caller's record while the inlay flag is on. The
  // zone is then fixed, which is why the larger and smaller buttons are absent.
  EXPECT_EQ(angle[0].zoneRadius, 1700);
  CDispWnd* d = Shown(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Utf8(d->m_TypeLines[2]), "Vessant 2.4mm");
  EXPECT_EQ(d->m_ZoneLargerButton, nullptr);
  EXPECT_EQ(d->m_ZoneSmallerButton, nullptr);
  // The refraction depends on the fitted exam, so only its form is checked: signed sphere and
  // cylinder with two decimals, then a whole axis.
  EXPECT_TRUE(std::regex_match(Utf8(d->m_BottomRight[5]), std::regex(" [+-]\\d+\\.\\d\\d D [+-]\\d+\\.\\d\\d D x \\d+\u00B0 ")))
      << Utf8(d->m_BottomRight[5]);
  EXPECT_EQ(g_NewSettings.vessantZoneSingle[0], 0) << "the wavefront summary's flags are not this screen's";

  // The chart of a 3 mm zone: 31 points, a label at every millimetre of diameter.
  auto* chart = dynamic_cast<CChartWnd*>(Shown(1));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->m_Data.rows, 31);
  // Thirty steps over a 3 mm radius are 0.1 mm each, or 0.2 mm of diameter, so row 5 is labelled 1
  // and row 30 is labelled 6.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(Utf8(chart->m_XLabelsBottom[i]), i % 5 ? "" : std::to_string(i / 5)) << i;

  // Return to default: one large eye image with pupil, limbus and vertex, inlay off and stored.
  angle[0].showLimbus = 0;
  // The command is offered only while the record differs from the default; further down, the
  // limbus flag alone is enough to bring it back.
  EXPECT_TRUE(Has(AngleMenu(0), 351));
  AngleCommand(0, 351);
  EXPECT_EQ(g_NewSettings.vessantZoneSingle2[0], 0);
  EXPECT_EQ(screen->m_InlayZone[0], 0);
  int shown = 0;
  for (CMemWnd* w : screen->m_pDispWnd) shown += w != nullptr;
  EXPECT_EQ(shown, 1);
  auto* eye = dynamic_cast<CEyeWnd*>(Shown(0));
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(angle[0].type, MAP_WF_EYE_IMAGE);
  EXPECT_EQ(angle[0].normalSize, 0);
  EXPECT_EQ(eye->m_ShowPupil, 1);
  EXPECT_EQ(eye->m_ShowLimbus, 1);
  EXPECT_EQ(eye->m_ShowVertex, 1);
  EXPECT_FALSE(Has(AngleMenu(0), 351)) << "at its default";
  angle[0].showLimbus = 0;
  EXPECT_TRUE(Has(AngleMenu(0), 351)) << "the limbus belongs to this screen's default";
  SaveRender(screen, "wfct-angle-default");
}

TEST_F(AngleSumTest, MenusOfferTheLimbusAndTheAveragedExamsImage)
{
  OpenAngle();
  std::string dump = AngleMenu(0);
  for (UINT id : {5127u, 5129u, 5132u, 324u, 325u, 316u, 5051u}) EXPECT_TRUE(Has(dump, id)) << id << "\n" << dump;
  EXPECT_FALSE(Has(dump, 352));
  // The record is changed without opening the screen again: the menu follows the record, not the
  // window on show.
  angle[0].type = MAP_WAVEFRONT;
  angle[0].view3d = 0;
  angle[0].showLimbus = 0;
  dump = AngleMenu(0);
  EXPECT_EQ(SummaryTest::Line(dump, 5132), "5132\t-\tShow limbus\t") << dump;
  EXPECT_FALSE(Has(dump, 5051));

  // An averaged exam: "Select eye image" first; a chosen exam that does not load changes nothing.
  g_BothEyeSourceCountOD = 3;
  for (int i = 0; i < 3; ++i) g_BothEyeSourceIdsOD[i] = GUID{0x70u + i, 1, 2, {3}};
  angle[0] = g_Settings.maps[12];
  OpenAngle();
  dump = AngleMenu(0);
  // rfind with position 0 matches only at the start, so the entry must be the first of the menu.
  EXPECT_EQ(dump.rfind("352\t", 0), 0u) << dump;
  wf->m_header.note = L"first";
  const auto& pixels = wf->m_eyeImage.m_pixels;
  // pixels refers to the exam's live picture, so the bytes are copied here to have something to
  // compare after the command.
  const std::vector<BYTE> before(pixels.data, pixels.data + (size_t)pixels.rows * pixels.cols);
  ASSERT_FALSE(before.empty()) << "a picture that a wrong load would replace";
  {
    korvane::ui::test::UiScript script;
    script.AnswerDialog([](CDialog& dlg) {
      // This id is none of the three source exams' ids, so accepting the dialog asks for an exam
      // that cannot be loaded.
      if (auto* pick = dynamic_cast<CSelectImgDlg*>(&dlg)) pick->m_selectedId = GUID{0x99, 9, 9, {9}};
      dlg.EndDialog(IDOK);
    });
    AngleCommand(0, 352);
    // Without this count the unchanged exam would prove nothing, as the dialog might never have
    // opened.
    EXPECT_EQ(script.DialogsSeen(), 1);
  }
  EXPECT_EQ(Utf8(wf->m_header.note), "first");
  EXPECT_TRUE(std::vector<BYTE>(pixels.data, pixels.data + (size_t)pixels.rows * pixels.cols) == before);
  // The count is global; left at 3, it would make later tests see an averaged exam.
  g_BothEyeSourceCountOD = 0;
}

}  // namespace
}  // namespace korvane::test
