// Screens reached from the exam page as the operator reaches them, on a combined pair of the
// simulated instrument: the lens-order screen ("Lumora Display") with its axial map, panel and
// cell menu; the angle screen ("Angle K/A") and its eye-image review, stored with the exam; the
// iris overlay's review, stored and shown again after a restart on the same data; "Select eye
// image" of an exam averaged on viewing, on every screen that offers it, and its failed load.
#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"

#include "app/DisplayTables.h"
#include "app/MainWndHooks.h"
#include "display/EyeWnd.h"
#include "imagereview/ImageDlg3.h"
#include "imagereview/ImageReviewDlg.h"
#include "imagereview/ImageReviewHooks.h"
#include "display/ImageReviewOpeners.h"
#include "screens/combined/WFCTAngleSumWnd.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "screens/wavefront/WFQuenbyCmpWnd.h"
#include "screens/wavefront/WFSingleCmpWnd.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "screens/wavefront/WFSingleSumWnd.h"
#include "database/SelectExamDlg.h"
#include "database/SelectImgDlg.h"
#include "imagereview/ImageDlg1.h"
#include "screens/wavefront/LumoraSumWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/summary/SummaryFixture.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

namespace apptest {
namespace {

using korvane::test::LogTexts;
using korvane::test::Utf8;
using tables_test::NewGuid;

class PairRoadTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Taken before the program starts: the taking resets the simulator.
    SimulatedWF();
    SimulatedCT();
    WriteSystemIni(Edition());
    Start();
    ASSERT_NE(main, nullptr);
    Started();
  }
  virtual int Edition() const { return 1; }
  // What the program's own start adds: the review dialogs sit above the application library.
  void Started()
  {
    RegisterImageReviewHooks();
    g_Settings.lumoraEnabled = 1;
  }
  void TearDown() override
  {
    AppTest::TearDown();
    g_OpenImageDlgHook = nullptr;
    g_OpenImageDlg1Hook = nullptr;
    g_OpenImageDlg2Hook = nullptr;
    g_OpenImageDlg3Hook = nullptr;
    g_CircleVotingHook = nullptr;
  }
  // The simulated pair of the right eye, linked, with the order data the exam dialog leaves.
  std::pair<GUID, GUID> StorePair(const CPatient& p, const std::function<void(CWFExam&, CCTExam&)>& tweak = {})
  {
    CWFExam wf = SimulatedWF();
    CCTExam ct = SimulatedCT();
    if (tweak) tweak(wf, ct);
    wf.m_header.examId = NewGuid();
    ct.m_header.examId = NewGuid();
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->eye = 1;
      h->physicianId = h->clinicId = GUID_NULL;
    }
    wf.m_header.linkedExamId = ct.m_header.examId;
    ct.m_header.linkedExamId = wf.m_header.examId;
    wf.m_trialLensPower = -2.5;
    wf.m_baseCurve = 1;
    wf.m_otherBaseCurve = L"";
    wf.m_manifestSphere = -2.25;
    wf.m_manifestCylinder = -0.5;
    wf.m_manifestAxis = 95;
    wf.m_lensNotes = L"Left the trial lens on for ten minutes.";
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return {wf.m_header.examId, ct.m_header.examId};
  }
  // Two right-eye exams of one series, the second with a brighter picture: viewed together, one
  // exam averaged from both.
  std::vector<GUID> StoreSeries()
  {
    std::vector<GUID> ids;
    for (int k = 0; k < 2; ++k) {
      CWFExam e = SimulatedWF();
      e.m_header.examId = NewGuid();
      e.m_header.patientId = m_patient.id;
      e.m_header.eye = 1;
      e.m_header.linkedExamId = e.m_header.physicianId = e.m_header.clinicId = GUID_NULL;
      e.m_header.seriesNumber = 1;
      e.m_header.note = L"taken";
      if (k == 1)
        for (int i = 0; i < e.m_eyeImage.m_pixels.rows * e.m_eyeImage.m_pixels.cols; ++i)
          e.m_eyeImage.m_pixels.data[i] = (BYTE)std::min(255, e.m_eyeImage.m_pixels.data[i] + 40);
      EXPECT_EQ(theDatabase.SaveExam(e), 1);
      ids.push_back(e.m_header.examId);
    }
    return ids;
  }
  // The picker's arrow to the second source exam, clicked.
  static void NextImage(CSelectImgDlg& pick)
  {
    CRect face;
    pick.m_nextButton.GetClientRect(&face);
    ui::Click(&pick.m_nextButton, face.CenterPoint());
    ui::RunUntilIdle();
    EXPECT_EQ(pick.m_index, 1);
  }
  void View(const std::vector<GUID>& ids) { ViewExams(m_patient, ids); }
  // The menu of a cell as its right click opens it, answered with command (0: none).
  std::string MenuOfCell(CLumoraSumWnd& screen, int cell, UINT command)
  {
    std::string seen;
    ui::UiScript script;
    script.InspectMenu([&](const CMenu& menu) {
      if (auto* xp = dynamic_cast<const CXPMenu*>(&menu)) seen = Utf8(xp->Dump());
    });
    script.AnswerMenu(command);
    CRect r;
    screen.m_pDispWnd[cell]->GetClientRect(&r);
    ui::Click(screen.m_pDispWnd[cell], r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
    return seen;
  }
  // The wavefront comparison as the operator asks for it, its second exam averaged from ids.
  void CompareWith(const std::vector<GUID>& ids)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto* pick = dynamic_cast<CSelectExamDlg*>(&d);
      ASSERT_NE(pick, nullptr) << "the exam picker first";
      pick->m_selectedId = ids.front();
      pick->m_selectedCount = (int)ids.size();
      std::copy(ids.begin(), ids.end(), pick->m_selectedIds);
      d.EndDialog(IDOK);
    });
    RunMainWndCommandHook(*main, 1048);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogsSeen(), 1);
  }
  // The exam a cell of a wavefront screen shows, or null.
  static CWFExam* ExamOfCell(CSumWnd& s, int cell)
  {
    if (auto* w = dynamic_cast<CWFSingleSumWnd*>(&s)) return w->exam;
    if (auto* w = dynamic_cast<CWFSingleCmpWnd*>(&s)) return cell == 1 ? w->examB : w->examA;
    if (auto* w = dynamic_cast<CWFQuenbyCmpWnd*>(&s)) return cell == 1 ? w->exam2 : w->exam1;
    if (auto* w = dynamic_cast<CWFDoubleQuenbyWnd*>(&s)) return cell < 2 ? w->rightExam : w->leftExam;
    if (auto* w = dynamic_cast<CWFSingleQuenbyWnd*>(&s)) return w->exam;
    if (auto* w = dynamic_cast<CWFSingleVrfWnd*>(&s)) return w->exam;
    return nullptr;
  }
  static std::vector<BYTE> Picture(const CWFExam& e)
  {
    const auto& p = e.m_eyeImage.m_pixels;
    return std::vector<BYTE>(p.data, p.data + p.rows * p.cols);
  }
  // A screen with the command, how the operator reaches it from the viewed series, the cell whose
  // menu is used and the cell active afterwards.
  struct SelectCase {
    const char* name;
    std::function<void()> reach;
    int cell;
    int activeAfter;
    bool activeRecord;  // the clicked cell's record shows the eye image, else record 0
  };
  // "Select eye image" from each screen's cell menu, the second source picture chosen: the cell's
  // exam takes that picture and the note, is fitted again, and the eye image is shown.
  void SelectSecondPictureOn(const std::vector<GUID>& ids, const std::vector<SelectCase>& cases)
  {
    CWFExam stored;
    ASSERT_EQ(theDatabase.LoadWFExam(ids[1], stored), 1);
    const std::vector<BYTE> chosen = Picture(stored);
    for (const SelectCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Viewed afresh: the averaged exam as the view makes it, without an earlier case's picture.
      View(ids);
      ASSERT_FALSE(HasFatalFailure());
      c.reach();
      ASSERT_FALSE(HasFatalFailure());
      auto* screen = dynamic_cast<CSumWnd*>(main->m_Display);
      ASSERT_NE(screen, nullptr);
      CWFExam* exam = ExamOfCell(*screen, c.cell);
      ASSERT_NE(exam, nullptr) << typeid(*screen).name();
      ASSERT_NE(Picture(*exam), chosen) << "a picture to change";
      const double fitted = exam->m_wavefront.m_c[4];
      screen->m_Active = c.cell;
      CMapSettings* shown = c.activeRecord ? screen->GetActiveMapSettings() : &screen->m_pMapSettings[0];
      ASSERT_NE(shown, nullptr);
      shown->showEyeImage = 0;

      ui::UiScript script;
      script.AnswerMenu(352);
      script.AnswerDialog([&](CDialog& d) {
        auto* pick = dynamic_cast<CSelectImgDlg*>(&d);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->m_count, 2);
        NextImage(*pick);
        ui::PressButton(pick, IDOK);
      });
      CRect r;
      screen->m_pDispWnd[c.cell]->GetClientRect(&r);
      ui::Click(screen->m_pDispWnd[c.cell], r.CenterPoint(), ui::Button::Right);
      ui::RunUntilIdle();
      ASSERT_EQ(script.DialogsSeen(), 1) << "the cell's menu offers the command";
      ASSERT_EQ(main->m_Display, screen);
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(Utf8(exam->m_header.note), "Averaged Exam");
      EXPECT_TRUE(Picture(*exam) == chosen) << "the chosen exam's picture";
      EXPECT_NEAR(exam->m_wavefront.m_c[4], fitted, 1e-9 + 1e-3 * std::fabs(fitted)) << "refitted to the same wavefront";
      EXPECT_EQ(screen->m_Active, c.activeAfter);
      EXPECT_EQ(shown->showEyeImage, 1);
      SavePicture(main, std::string("road-select-eye-image-") + c.name + ".png");
    }
  }
  CPatient m_patient;
};

TEST_F(PairRoadTest, LensOrderShowsTheAxialMapItsPanelAndItsMenu)
{
  m_patient = StorePatient();
  const auto [wfId, ctId] = StorePair(m_patient);
  View({wfId, ctId});
  ASSERT_FALSE(HasFatalFailure());
  SavePicture(main, "road-lens-order-viewed.png");
  Press(1027);
  ASSERT_FALSE(HasFatalFailure());
  auto* screen = dynamic_cast<CLumoraSumWnd*>(main->m_Display);
  ASSERT_NE(screen, nullptr) << "Lumora Display shows the lens-order screen";
  ASSERT_NE(screen->ctExam, nullptr) << "the pair's topography exam comes along";
  for (int cell = 0; cell < 3; ++cell) ASSERT_NE(screen->m_pDispWnd[cell], nullptr) << cell;

  // The wavefront exam carries its fit, and the zone is held to the smaller of the two surfaces.
  const CWFExam& wf = *screen->wfExam;
  EXPECT_GT(wf.m_wavefront.m_r, 0.0);
  EXPECT_GT(std::fabs(wf.m_wavefront.m_c[4]), 0.0) << "the model eye's defocus is fitted";
  EXPECT_DOUBLE_EQ(g_MaxZoneRadius, std::min(wf.m_wavefront.m_r, screen->ctExam->m_cornealWavefront.m_r));
  auto* axial = dynamic_cast<CEyeWnd*>(screen->m_pDispWnd[2]);
  ASSERT_NE(axial, nullptr);
  EXPECT_EQ(axial->m_Units, CString(L"D"));

  // What is drawn in the two exam panels and the lens panel.
  std::vector<DCTextEntry> drawn = LogTexts(screen->m_MemDC, [&] { screen->RepaintMemDC(); });
  auto inside = [&](const RECT& box, const wchar_t* text) {
    return std::any_of(drawn.begin(), drawn.end(), [&](const DCTextEntry& e) {
      const CPoint c((e.rect.left + e.rect.right) / 2, (e.rect.top + e.rect.bottom) / 2);
      return e.text == CString(text) && CRect(box).PtInRect(c);
    });
  };
  EXPECT_TRUE(inside(screen->m_CTInfoRect, L" Best Fit Sphere")) << "the topography panel is drawn";
  EXPECT_TRUE(inside(screen->m_LensRect, L"   Power  -2.50 D"));
  EXPECT_TRUE(inside(screen->m_LensRect, L"   Base Curve  Median"));
  EXPECT_TRUE(inside(screen->m_LensRect, L"   Sph  -2.25 D   Cyl  -0.50 D x 95°"));
  SavePicture(main, "road-lens-order-pair.png");

  // Cell 2's menu: the eye image, the units with the dioptres marked, the middle value, step, colours.
  const std::string menu = MenuOfCell(*screen, 2, 5161);
  const char* eyeMark = RecordsOf(Records::LensOrder)[2].showEyeImage ? "C" : "-";
  EXPECT_EQ(menu.rfind(std::string("5124\t") + eyeMark + "\tShow eye image\t\n---\n5160\tR\tDiopters\t\n5161\t-\tMillimeters\t\n---\n"
                       "> Map middle value\n",
                       0),
            0u)
      << menu;
  EXPECT_NE(menu.find("5143\tR\tAuto\t"), std::string::npos) << menu;
  // Millimeters rebuilds the axial map in millimetres.
  axial = dynamic_cast<CEyeWnd*>(screen->m_pDispWnd[2]);
  ASSERT_NE(axial, nullptr);
  EXPECT_EQ(axial->m_Units, CString(L"mm"));
  EXPECT_EQ(RecordsOf(Records::LensOrder)[2].unitsMm, 1);
  SavePicture(main, "road-lens-order-pair-mm.png");
}

TEST_F(PairRoadTest, AngleScreenReviewsTheEyeImageBesideTheTopographyPictureAndStoresTheDisk)
{
  m_patient = StorePatient();
  // The screen wants an exam taken on the visual axis and a limbus on the topography picture (the
  // simulated cornea's, 5.8 mm about the vertex).
  const auto [wfId, ctId] = StorePair(m_patient, [](CWFExam& wf, CCTExam& ct) {
    wf.m_alignedOnIrDots = 1;
    CEyeImage& e = ct.m_eyeImage;
    e.m_limbusFound = 1;
    e.m_limbusX = e.m_limbusY = 0.0;
    std::fill(std::begin(e.m_limbusR), std::end(e.m_limbusR), 5800.0);
    e.m_limbusMinR = e.m_limbusMaxR = e.m_limbusMeanR = 5800.0;
  });
  View({wfId, ctId});
  ASSERT_FALSE(HasFatalFailure());
  const int angle = ButtonCalled(L"Angle K/A");
  ASSERT_NE(angle, 0) << "the combined panel offers Angle K/A";
  Press(angle);
  ASSERT_FALSE(HasFatalFailure());
  auto* screen = dynamic_cast<CWFCTAngleSumWnd*>(main->m_Display);
  ASSERT_NE(screen, nullptr) << "Angle K/A shows the angle screen, not " << angle << " "
                             << (main->m_Display ? typeid(*main->m_Display).name() : "nothing");
  auto* eye = dynamic_cast<CDispWnd*>(screen->m_pDispWnd[0]);
  ASSERT_NE(eye, nullptr);
  ASSERT_EQ(main->m_CTExams[0]->m_header.examId, ctId);
  EXPECT_EQ(Utf8(eye->m_BottomLeft[6]), "") << "no disk yet";

  ui::UiScript script;
  script.AnswerMenu(5051);
  int reviews = 0;
  script.AnswerDialog([&](CDialog& dialog) {
    ++reviews;
    auto* d = dynamic_cast<CImageDlg3*>(&dialog);
    ASSERT_NE(d, nullptr) << "the review with the second picture";
    EXPECT_EQ(d->ExamImage2, &main->m_CTExams[0]->m_eyeImage) << "the pair's topography picture beside it";
    ui::PressButton(d, IDC_IR_DISK);
    ui::PressButton(d, IDC_IR_DISK_AUTO);
    EXPECT_EQ(Utf8(ui::GetText(d, IDC_IR_STATUS)), "Disk : (D) = (2.000mm)");
    SavePicture(d, "road-angle-review.png");
    ui::PressButton(d, IDOK);
  });
  CRect r;
  eye->GetClientRect(&r);
  ui::Click(eye, r.CenterPoint(), ui::Button::Right);
  ui::RunUntilIdle();
  ASSERT_EQ(reviews, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The labels are written again from the new measurement, in white.
  eye = dynamic_cast<CDispWnd*>(screen->m_pDispWnd[0]);
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(Utf8(eye->m_BottomLeft[6]), "Disk");
  EXPECT_EQ(Utf8(eye->m_BottomLeft[7]), "(D) = (2.000)");
  EXPECT_EQ(eye->m_BottomLeftColors[7], RGB(255, 255, 255));
  SavePicture(main, "road-angle-disk.png");

  // The exam came from the database, so it is stored again with its disk.
  CWFExam stored;
  ASSERT_EQ(theDatabase.LoadWFExam(wfId, stored), 1);
  EXPECT_EQ(stored.m_eyeImage.m_diskSet, 1);
  EXPECT_DOUBLE_EQ(stored.m_eyeImage.m_diskR, 1000.0);
}

TEST_F(PairRoadTest, IrisOverlayReviewIsStoredAndShownAfterARestart)
{
  m_patient = StorePatient();
  const GUID ctId = StorePair(m_patient).second;
  // The topography summary's first cell, "Brenn Iris Imaging": the overlay on the exam's picture.
  auto openOverlay = [&]() -> CCTBrennAliWnd* {
    View({ctId});
    if (HasFatalFailure()) return nullptr;
    auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
    EXPECT_NE(summary, nullptr) << "the topography exam's summary";
    if (!summary || !summary->m_pDispWnd[0]) return nullptr;
    ui::UiScript script;
    script.AnswerMenu(307);
    CRect r;
    summary->m_pDispWnd[0]->GetClientRect(&r);
    ui::Click(summary->m_pDispWnd[0], r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
    auto* overlay = dynamic_cast<CCTBrennAliWnd*>(main->m_OverlayWnd);
    EXPECT_TRUE(overlay && overlay->IsWindowVisible()) << "the overlay opens";
    return overlay && overlay->IsWindowVisible() ? overlay : nullptr;
  };
  CCTBrennAliWnd* overlay = openOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(overlay->m_Image, nullptr);
  EXPECT_EQ(overlay->m_Image->m_diskSet, 0);

  {
    ui::UiScript script;
    script.AnswerMenu(IDC_EDIT_EYE_IMAGE);
    int reviews = 0;
    script.AnswerDialog([&](CDialog& dialog) {
      ++reviews;
      auto* d = dynamic_cast<CImageDlg1*>(&dialog);
      ASSERT_NE(d, nullptr) << "the review with rulers and disk";
      ui::PressButton(d, IDC_IR_DISK);
      ui::PressButton(d, IDC_IR_DISK_AUTO);
      EXPECT_EQ(Utf8(ui::GetText(d, IDC_IR_STATUS)), "Disk : (D) = (2.000mm)");
      SavePicture(d, "road-iris-review.png");
      ui::PressButton(d, IDOK);
    });
    CRect r;
    overlay->GetClientRect(&r);
    ui::Click(overlay, r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
    ASSERT_EQ(reviews, 1);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(overlay->m_Image->m_diskSet, 1);
  SavePicture(main, "road-iris-disk.png");

  // The program ends and starts again on the same data: the overlay shows the stored disk.
  Stop();
  Start();
  ASSERT_NE(main, nullptr);
  Started();
  overlay = openOverlay();
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(overlay->m_Image, nullptr);
  EXPECT_EQ(overlay->m_Image->m_diskSet, 1);
  EXPECT_DOUBLE_EQ(overlay->m_Image->m_diskR, 1000.0);
  SavePicture(main, "road-iris-disk-after-restart.png");
}

TEST_F(PairRoadTest, SelectEyeImageOfAnExamAveragedOnViewing)
{
  m_patient = StorePatient();
  // Two exams of one series, the second with a brighter picture, viewed together: one averaged exam.
  const std::vector<GUID> ids = StoreSeries();
  g_Settings.defaultWfDisplay = 0;
  View(ids);
  ASSERT_FALSE(HasFatalFailure());
  auto* screen = dynamic_cast<CWFSingleSumWnd*>(main->m_Display);
  ASSERT_NE(screen, nullptr) << (main->m_Display ? typeid(*main->m_Display).name() : "nothing");
  ASSERT_EQ(screen->examGuidCount, 2);
  CWFExam& shown = *screen->exam;
  const double fitted = shown.m_wavefront.m_c[4];
  screen->m_Active = 2;

  // The second exam's picture, chosen from a map cell's menu.
  ui::UiScript script;
  script.AnswerMenu(352);
  int picks = 0;
  script.AnswerDialog([&](CDialog& d) {
    ++picks;
    auto* pick = dynamic_cast<CSelectImgDlg*>(&d);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->m_count, 2);
    NextImage(*pick);
    SavePicture(pick, "road-select-eye-image.png");
    ui::PressButton(pick, IDOK);
  });
  CRect r;
  screen->m_pDispWnd[2]->GetClientRect(&r);
  ui::Click(screen->m_pDispWnd[2], r.CenterPoint(), ui::Button::Right);
  ui::RunUntilIdle();
  ASSERT_EQ(picks, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(Utf8(shown.m_header.note), "Averaged Exam");
  // The pictures as the database gives them back.
  CWFExam first, second;
  ASSERT_EQ(theDatabase.LoadWFExam(ids[0], first), 1);
  ASSERT_EQ(theDatabase.LoadWFExam(ids[1], second), 1);
  const auto& got = shown.m_eyeImage.m_pixels;
  const auto& chosen = second.m_eyeImage.m_pixels;
  ASSERT_FALSE(std::equal(chosen.data, chosen.data + chosen.rows * chosen.cols, first.m_eyeImage.m_pixels.data));
  ASSERT_EQ(got.rows * got.cols, chosen.rows * chosen.cols);
  ASSERT_GT(got.rows * got.cols, 0);
  EXPECT_TRUE(std::equal(got.data, got.data + got.rows * got.cols, chosen.data)) << "the chosen exam's picture";

  EXPECT_EQ(screen->m_Active, 0);
  EXPECT_EQ(screen->m_pMapSettings[0].showEyeImage, 1);
  EXPECT_NEAR(shown.m_wavefront.m_c[4], fitted, 1e-9 + 1e-3 * std::fabs(fitted)) << "refitted to the same wavefront";
  SavePicture(main, "road-select-eye-image-summary.png");
}

// The comparison and the verification screens of the full edition (the summary above, the angle
// screen shares its command).
TEST_F(PairRoadTest, SelectEyeImageOnTheComparisonAndVerificationScreens)
{
  m_patient = StorePatient();
  const std::vector<GUID> ids = StoreSeries();
  g_Settings.defaultWfDisplay = 0;
  const auto command = [this](UINT id) {
    return [this, id] {
      RunMainWndCommandHook(*main, id);
      ui::RunUntilIdle();
    };
  };
  const auto compare = [&] { CompareWith(ids); };
  // The verification screen rebuilds its cells each made active in turn: the last stays active.
  SelectSecondPictureOn(ids, {
                                 {"comparison-first", compare, 0, 0, false},
                                 {"comparison-second", compare, 1, 0, false},
                                 {"verification", command(1043), 1, 3, true},
                             });
}

PFN_LoadExam g_realLoad = nullptr;
int FailedLoad(const GUID*, void*, int) { return 0; }

class SimplifiedRoadTest : public PairRoadTest {
protected:
  int Edition() const override { return 0; }
  void TearDown() override
  {
    if (main && g_realLoad) theDatabase.m_LoadExam = g_realLoad;
    g_realLoad = nullptr;
    PairRoadTest::TearDown();
  }
};

// The simplified both-eye, aberration and comparison screens: a chosen picture whose exam no
// longer loads leaves the shown exam, its picture and the active cell as they were.
TEST_F(SimplifiedRoadTest, SelectEyeImageThatDoesNotLoadChangesNothing)
{
  m_patient = StorePatient();
  const std::vector<GUID> ids = StoreSeries();
  g_NewSettings.quenbyDisplay = 1;
  View(ids);
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* name;
    int command;  // 0: the screen the view opened
  } cases[] = {{"both-eye refraction", 0}, {"aberration analysis", 1044}, {"comparison", 1048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.command == 1048) {
      // The second exam averaged from the same series: its cell offers that series' pictures.
      CompareWith(ids);
      ASSERT_FALSE(HasFatalFailure());
    } else if (c.command) {
      RunMainWndCommandHook(*main, c.command);
      ui::RunUntilIdle();
    }
    auto* screen = dynamic_cast<CSumWnd*>(main->m_Display);
    ASSERT_NE(screen, nullptr);
    CWFExam* exam = ExamOfCell(*screen, 1);
    ASSERT_NE(exam, nullptr) << typeid(*screen).name();
    // A picture of the series picked from the cell's menu (the second, or the first, whose
    // picture is darker); the exam leaves the database while the picker is open when the load is
    // to fail.
    int picks = 0;
    const auto pick = [&](bool second, bool failing) {
      screen->m_Active = 1;
      ui::UiScript script;
      script.AnswerMenu(352);
      script.AnswerDialog([&](CDialog& d) {
        ++picks;
        auto* picker = dynamic_cast<CSelectImgDlg*>(&d);
        ASSERT_NE(picker, nullptr);
        if (second) NextImage(*picker);
        if (failing) {
          g_realLoad = theDatabase.m_LoadExam;
          theDatabase.m_LoadExam = &FailedLoad;
        }
        ui::PressButton(picker, IDOK);
      });
      CRect r;
      screen->m_pDispWnd[1]->GetClientRect(&r);
      ui::Click(screen->m_pDispWnd[1], r.CenterPoint(), ui::Button::Right);
      ui::RunUntilIdle();
      if (g_realLoad) theDatabase.m_LoadExam = g_realLoad;
      g_realLoad = nullptr;
    };
    // An exam averaged on viewing starts without a picture of its own: it takes the second one
    // first, so that a failed load of the other has a picture to lose.
    pick(true, false);
    ASSERT_EQ(picks, 1);
    ASSERT_GT(exam->m_eyeImage.m_pixels.rows * exam->m_eyeImage.m_pixels.cols, 0) << "the picture was taken";
    const CString note = exam->m_header.note;
    const std::vector<BYTE> picture(exam->m_eyeImage.m_pixels.data,
                                    exam->m_eyeImage.m_pixels.data + exam->m_eyeImage.m_pixels.rows * exam->m_eyeImage.m_pixels.cols);
    pick(false, true);
    ASSERT_EQ(picks, 2);
    EXPECT_EQ(exam->m_header.note, note);
    ASSERT_EQ((size_t)(exam->m_eyeImage.m_pixels.rows * exam->m_eyeImage.m_pixels.cols), picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), exam->m_eyeImage.m_pixels.data)) << "the picture stays";
    EXPECT_EQ(screen->m_Active, 1);
    const std::string shot = std::string("road-select-eye-image-failed-") +
                                (c.command == 1048 ? "comparison" : c.command ? "aberration" : "both-eyes") + ".png";
    SavePicture(main, shot);
  }
}

// The simplified edition's screens with the command: both-eye refraction (the view's own),
// aberration analysis and comparison.
TEST_F(SimplifiedRoadTest, SelectEyeImageOnTheSimplifiedScreens)
{
  m_patient = StorePatient();
  const std::vector<GUID> ids = StoreSeries();
  g_NewSettings.quenbyDisplay = 1;
  const auto compare = [&] { CompareWith(ids); };
  const auto aberration = [this] {
    RunMainWndCommandHook(*main, 1044);
    ui::RunUntilIdle();
  };
  SelectSecondPictureOn(ids, {
                                 {"both-eyes", [] {}, 1, 0, false},
                                 {"aberration", aberration, 1, 0, true},
                                 {"simplified-comparison-first", compare, 0, 0, false},
                                 {"simplified-comparison-second", compare, 1, 0, false},
                             });
}

}  // namespace
}  // namespace apptest
