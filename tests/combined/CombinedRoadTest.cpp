// The combined summary screen reached in the running program as an operator reaches it: a
// stored wavefront and topography pair viewed from the exam page, then the WF+CT display button.
#include "app/DisplayFactory.h"
#include "app/MainWndHooks.h"
#include "display/EyeWnd.h"
#include "database/SelectImgDlg.h"
#include "display/MFont.h"
#include "screens/combined/CombinedPair.h"
#include "screens/combined/WFCTAngleSumWnd.h"
#include "screens/combined/WFCTOUSumWnd.h"
#include "screens/combined/WFCTOrlithPtWnd.h"
#include "screens/combined/WFCTSumWnd.h"
#include "screens/combined/WFCTTorAliWnd.h"
#include "planner/PreopToricData.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"
#include "tests/app/StoredPair.h"
#include "tests/device/ToolFixture.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace apptest {
namespace {

class CombinedRoadTest : public AppTest {
protected:
  // The exam page of the patient, the pair viewed, then the WF+CT display button; null (with a
  // failure) where the road breaks.
  CWFCTSumWnd* OpenCombinedSummary(const CPatient& p, const StoredPair& pair)
  {
    OpenExamPageOf(p);
    if (!ViewPair(*main, pair)) {
      ADD_FAILURE() << "the pair is not listed";
      return nullptr;
    }
    EXPECT_EQ(main->m_Page, 3);
    main->SendMessage(WM_COMMAND, MAKEWPARAM(1057, 0), 0);
    ui::RunUntilIdle();
    auto* summary = dynamic_cast<CWFCTSumWnd*>(main->m_Display);
    if (summary) {
      EXPECT_EQ(summary->GetTitle(), L"WF and CT Summary Display");
    }
    return summary;
  }
  // Where a text the eye window drew went, measured in its own font: a DrawText box's left and
  // top, a TextOut's reference point.
  static CRect DrawnExtent(CDC& dc, const DCTextEntry& e)
  {
    CMFont font(e.fontHeight, 400, L"Arial");
    CFont* old = dc.SelectObject(&font);
    const CSize size = dc.GetTextExtent(e.text);
    dc.SelectObject(old);
    return CRect(CPoint(e.rect.left, e.rect.top), size);
  }
  // Every map of the screen whose title reaches the middle of its top edge leaves out the upright
  // "90°" label there: the two would be drawn over each other.
  static void ExpectTitlesClearOfTheTopLabel(CSumWnd& screen, int maps)
  {
    for (int k = 0; k < 6; ++k) {
      auto* eye = dynamic_cast<CEyeWnd*>(screen.m_pDispWnd[k]);
      if (!eye) continue;
      --maps;
      SCOPED_TRACE(eye->m_TypeLines[0]);
      std::vector<DCTextEntry> log;
      eye->m_MemDC.SetTextLog(&log);
      eye->RepaintMemDC();
      eye->m_MemDC.SetTextLog(nullptr);
      const DCTextEntry *title = nullptr, *label = nullptr;
      for (const DCTextEntry& e : log) {
        if (!title && e.text == eye->m_TypeLines[0]) title = &e;
        if (!label && e.text == L" 90°") label = &e;
      }
      ASSERT_NE(title, nullptr);
      if (!label) continue;
      CRect overlap;
      EXPECT_FALSE(overlap.IntersectRect(DrawnExtent(eye->m_MemDC, *title), DrawnExtent(eye->m_MemDC, *label)));
    }
    EXPECT_LE(maps, 0) << "fewer maps than the screen shows";
  }
  // The upright box of an angle label turned by turn degrees, from its TextOut corner: the text
  // runs along (cos t, -sin t) from there, its height along (sin t, cos t).
  static CRect TurnedExtent(CDC& dc, const DCTextEntry& e, int turn)
  {
    const CRect flat = DrawnExtent(dc, e);
    const double t = turn * M_PI / 180, w = flat.Width(), h = flat.Height();
    const double xs[4] = {0, w * std::cos(t), h * std::sin(t), w * std::cos(t) + h * std::sin(t)};
    const double ys[4] = {0, -w * std::sin(t), h * std::cos(t), -w * std::sin(t) + h * std::cos(t)};
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    return CRect(flat.left + (int)std::floor(*x0), flat.top + (int)std::floor(*y0), flat.left + (int)std::ceil(*x1),
                 flat.top + (int)std::ceil(*y1));
  }
  // No small type line of a map (mask, zone) runs into one of its angle labels; the group title
  // runs above them, its meeting with the upright 90° is checked above.
  static void ExpectTypeLinesClearOfTheAngleLabels(CSumWnd& screen)
  {
    for (int k = 0; k < 6; ++k) {
      auto* eye = dynamic_cast<CEyeWnd*>(screen.m_pDispWnd[k]);
      if (!eye) continue;
      SCOPED_TRACE(eye->m_TypeLines[0]);
      std::vector<DCTextEntry> log;
      eye->m_MemDC.SetTextLog(&log);
      eye->RepaintMemDC();
      eye->m_MemDC.SetTextLog(nullptr);
      std::vector<std::pair<CString, CRect>> lines, labels;
      for (const DCTextEntry& e : log) {
        int a = -1;
        if (e.rect.left == e.rect.right && swscanf(e.text.GetString(), L" %d\u00B0", &a) == 1 && e.text.Right(1) == L"\u00B0")
          labels.push_back({e.text, TurnedExtent(eye->m_MemDC, e, a == 90 ? 0 : a - 90)});
        for (int i = 1; i < 5; ++i)
          if (const CString& line = eye->m_TypeLines[i]; !line.IsEmpty() && e.text == line) {
            // Left-aligned and centred in its row; the labels of a map at its full zone, the upright 90° too.
            CRect box = DrawnExtent(eye->m_MemDC, e);
            box.OffsetRect(0, (e.rect.bottom - e.rect.top - box.Height()) / 2);
            lines.push_back({e.text, box});
          }
      }
      // A label that the type lines would cover at their least readable height gives way.
      EXPECT_GE(labels.size(), 10u);
      EXPECT_GE(lines.size(), 1u);
      for (const auto& [line, lineBox] : lines)
        for (const auto& [label, labelBox] : labels) {
          CRect overlap;
          EXPECT_FALSE(overlap.IntersectRect(lineBox, labelBox)) << WideToUtf8(line.GetString()) << " and" << WideToUtf8(label.GetString());
        }
    }
  }
  // A wavefront exam of the simulated instrument (its pupil, limbus and vertex found) stored for
  // the patient's right eye in series 1, its picture brightened by `brighten`, and when asked
  // the topography exam taken with it, linked. The exams are taken before the program starts.
  static StoredPair StoreSimulated(const CPatient& p, bool withTopography, int brighten = 0)
  {
    CWFExam wf = SimulatedWF();
    CCTExam ct = SimulatedCT();
    StoredPair ids{tables_test::NewGuid(), withTopography ? tables_test::NewGuid() : GUID_NULL};
    wf.m_header.examId = ids.wfId;
    ct.m_header.examId = ids.ctId;
    wf.m_header.linkedExamId = ids.ctId;
    ct.m_header.linkedExamId = ids.wfId;
    wf.m_header.seriesNumber = 1;
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->eye = 1;
      h->physicianId = h->clinicId = GUID_NULL;
    }
    auto& pixels = wf.m_eyeImage.m_pixels;
    for (BYTE* b = pixels.data; b != pixels.data + (size_t)pixels.rows * pixels.cols; ++b) *b = (BYTE)std::min(255, *b + brighten);
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    if (withTopography) {
      EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    }
    return ids;
  }
  void BackToThePatientPage()
  {
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
    EXPECT_EQ(main->m_Page, 1);
    EXPECT_EQ(main->m_Display, nullptr);
    EXPECT_TRUE(main->m_ExamLists[0].IsWindowVisible());
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
    EXPECT_EQ(main->m_Page, 0);
  }
};

TEST_F(CombinedRoadTest, ViewedPairOpensTheCombinedSummaryAndEscapeReturnsToTheList)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(GetDisplayFactory("CWFCTSumWnd"), nullptr);
  const CPatient p = StorePatient();
  const StoredPair pair = StorePair(p);
  ASSERT_FALSE(HasFailure());

  CWFCTSumWnd* summary = OpenCombinedSummary(p, pair);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetTitle(), L"WF and CT Summary Display");
  EXPECT_TRUE(summary->IsWindowVisible());
  EXPECT_EQ(summary->m_pMapSettings, &g_Settings.maps[46]);
  for (int i = 0; i < 4; ++i) EXPECT_NE(summary->m_pDispWnd[i], nullptr) << i;
  EXPECT_GT(summary->m_Pair.radius, 2000.0);
  SavePicture(main, "road-wfct-summary.png");
  ExpectTitlesClearOfTheTopLabel(*summary, 1);
  // The three groups as wavefront maps through their menus' "Wavefront Map", each titled with its group.
  const UINT wavefrontMap[3] = {5083, 5075, 5056};
  for (int group = 0; group < 3; ++group) {
    summary->m_Active = group;
    summary->SendMessage(WM_COMMAND, MAKEWPARAM(wavefrontMap[group], 0), 0);
    ui::RunUntilIdle();
    EXPECT_EQ(g_Settings.maps[46 + group].type, GroupType(group, 0));
  }
  SavePicture(main, "road-wfct-summary-wavefront.png");
  ExpectTitlesClearOfTheTopLabel(*summary, 4);
  ExpectTypeLinesClearOfTheAngleLabels(*summary);

  BackToThePatientPage();
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

// How often a results text holds a line.
int LinesOf(const CString& text, const wchar_t* line)
{
  int n = 0;
  for (int at = text.Find(line); at >= 0; at = text.Find(line, at + 1)) ++n;
  return n;
}

// Six combined screens opened one after the other on one viewed pair: each measures the angles
// again, and the wavefront exam's results text keeps one kappa and one alpha line; so does the
// exam when it is viewed again from what was stored.
TEST_F(CombinedRoadTest, EveryScreenOfThePairLeavesOneLineOfEachAngle)
{
  SimulatedWF();
  SimulatedCT();
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  const StoredPair pair = StoreSimulated(p, true);
  ASSERT_FALSE(HasFailure());
  const auto expectOnePair = [&](const char* when) {
    ASSERT_NE(main->m_WFExams[0], nullptr) << when;
    const CString& text = main->m_WFExams[0]->m_header.resultText;
    EXPECT_EQ(LinesOf(text, L"\nAngle Kappa"), 1) << when << ": " << WideToUtf8(text.str());
    EXPECT_EQ(LinesOf(text, L"\nAngle Alpha"), 1) << when << ": " << WideToUtf8(text.str());
    if (main->m_CTExams[0]) {
      const CString& ct = main->m_CTExams[0]->m_header.resultText;
      EXPECT_LE(LinesOf(ct, L"\nAngle Kappa"), 1) << when << ": " << WideToUtf8(ct.str());
      EXPECT_LE(LinesOf(ct, L"\nAngle Alpha"), 1) << when << ": " << WideToUtf8(ct.str());
    }
  };

  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  expectOnePair("viewed");
  std::vector<int> screens;
  // The three summaries of the combined panel, the lens screens and the toric check.
  for (UINT id : {1057u, 1058u, 1059u, 373u, 385u, 417u}) {
    const std::string when = "after " + std::to_string(id);
    main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    ui::RunUntilIdle();
    ASSERT_NE(main->m_Display, nullptr) << when;
    screens.push_back(main->m_DisplayId);
    expectOnePair(when.c_str());
  }
  std::sort(screens.begin(), screens.end());
  EXPECT_EQ(std::unique(screens.begin(), screens.end()) - screens.begin(), 6) << "six screens";
  EXPECT_TRUE(boxes.Boxes().empty());
  BackToThePatientPage();
  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  expectOnePair("viewed again");
  BackToThePatientPage();
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

PFN_LoadExam g_realLoad = nullptr;
int FailedLoad(const GUID*, void*, int) { return 0; }

std::vector<BYTE> PictureOf(const CWFExam& e)
{
  const auto& p = e.m_eyeImage.m_pixels;
  return std::vector<BYTE>(p.data, p.data + (size_t)p.rows * p.cols);
}

// "Select eye image" on the angle display of an exam averaged on viewing, from its eye-image
// cell's menu: the second source picture is taken; then a chosen exam that no longer loads
// leaves the picture (the chosen one, not an empty one) and the note as they were.
TEST_F(CombinedRoadTest, SelectEyeImageOnTheAngleDisplayAndItsFailedLoad)
{
  SimulatedWF();
  SimulatedCT();
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  // Two right-eye wavefront exams of one series, the second with a brighter picture.
  const StoredPair first = StoreSimulated(p, false), second = StoreSimulated(p, false, 40);
  CWFExam stored[2];
  ASSERT_EQ(theDatabase.LoadWFExam(first.wfId, stored[0]), 1);
  ASSERT_EQ(theDatabase.LoadWFExam(second.wfId, stored[1]), 1);
  const std::vector<BYTE> pictures[2] = {PictureOf(stored[0]), PictureOf(stored[1])};
  ASSERT_FALSE(pictures[1].empty());
  ASSERT_NE(pictures[0], pictures[1]);
  ASSERT_FALSE(HasFailure());

  ViewExams(p, {first.wfId, second.wfId});
  ASSERT_FALSE(HasFatalFailure());
  main->SendMessage(WM_COMMAND, MAKEWPARAM(1045, 0), 0);
  ui::RunUntilIdle();
  auto* angle = dynamic_cast<CWFCTAngleSumWnd*>(main->m_Display);
  ASSERT_NE(angle, nullptr);
  ASSERT_EQ(angle->examGuidCount, 2) << "one exam averaged from both";
  CWFExam& shown = *angle->exam;

  // The picker's answer: the source picture at index `pick`, the load failing when asked.
  const auto select = [&](int pick, bool failLoad) {
    angle->m_Active = 0;
    ui::UiScript script;
    script.AnswerMenu(352);
    int picks = 0;
    script.AnswerDialog([&](CDialog& d) {
      ++picks;
      auto* picker = dynamic_cast<CSelectImgDlg*>(&d);
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->m_count, 2);
      for (CBtn* arrow = pick > picker->m_index ? &picker->m_nextButton : &picker->m_prevButton; picker->m_index != pick;) {
        const int was = picker->m_index;
        CRect face;
        arrow->GetClientRect(&face);
        ui::Click(arrow, face.CenterPoint());
        ui::RunUntilIdle();
        ASSERT_NE(picker->m_index, was);
      }
      if (failLoad) {
        // The exam goes from the database while the picker is open.
        g_realLoad = theDatabase.m_LoadExam;
        theDatabase.m_LoadExam = &FailedLoad;
      }
      ui::PressButton(picker, IDOK);
    });
    CRect r;
    angle->m_pDispWnd[0]->GetClientRect(&r);
    ui::Click(angle->m_pDispWnd[0], r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
    if (g_realLoad) theDatabase.m_LoadExam = g_realLoad;
    g_realLoad = nullptr;
    EXPECT_EQ(picks, 1) << "the eye-image cell's menu offers the command";
  };

  select(1, false);
  EXPECT_EQ(main->m_Display, angle);
  EXPECT_EQ(shown.m_header.note, CString(L"Averaged Exam"));
  EXPECT_TRUE(PictureOf(shown) == pictures[1]) << "the chosen exam's picture";
  EXPECT_EQ(angle->m_Active, 0);
  EXPECT_EQ(angle->m_pMapSettings[0].showEyeImage, 1);
  SavePicture(main, "road-angle-select-eye-image.png");

  const std::vector<BYTE> before = PictureOf(shown);
  ASSERT_FALSE(before.empty());
  shown.m_header.note = L"kept";
  select(0, true);
  EXPECT_EQ(main->m_Display, angle);
  EXPECT_EQ(shown.m_header.note, CString(L"kept"));
  EXPECT_TRUE(PictureOf(shown) == before) << "the picture stays, not the first exam's or an empty one";
  EXPECT_TRUE(boxes.Boxes().empty());
  SavePicture(main, "road-angle-select-eye-image-failed.png");

  BackToThePatientPage();
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

// Both eyes' pairs on an edition without topography: the overview command opens the both-eye
// overview itself rather than the lens screen.
TEST_F(CombinedRoadTest, OverviewOfBothEyesFromTheCombinedSummary)
{
  WriteSystemIni(0);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(g_HasTopography, 0);
  ASSERT_NE(GetDisplayFactory("CWFCTOUSumWnd"), nullptr);
  const CPatient p = StorePatient();
  const StoredPair od = StorePair(p, {}, 1), os = StorePair(p, {}, 2);
  ASSERT_FALSE(HasFailure());

  ASSERT_NE(OpenCombinedSummary(p, od), nullptr);
  main->SendMessage(WM_COMMAND, MAKEWPARAM(311, 0), 0);
  ui::RunUntilIdle();
  auto* overview = dynamic_cast<CWFCTOUSumWnd*>(main->m_Display);
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->GetTitle(), L"OU WF and CT Overview");
  EXPECT_TRUE(overview->IsWindowVisible());
  ASSERT_NE(overview->m_pWFExamOD, nullptr);
  ASSERT_NE(overview->m_pWFExamOS, nullptr);
  EXPECT_EQ(overview->m_pWFExamOD->m_header.examId, od.wfId);
  EXPECT_EQ(overview->m_pCTExamOS->m_header.examId, os.ctId);
  // Both topography exams processed: the viewed one and the other eye's, loaded for the overview.
  ASSERT_NE(overview->m_pCTExamOD, nullptr);
  EXPECT_EQ(overview->m_pCTExamOD->m_processed, 1);
  EXPECT_EQ(overview->m_pCTExamOS->m_processed, 1);
  for (int i = 0; i < 6; ++i) EXPECT_NE(overview->m_pDispWnd[i], nullptr) << i;
  // Each corneal map coloured through its scale (neither empty nor one colour) beside its legend.
  for (int slot : {0, 3}) {
    SCOPED_TRACE(slot);
    auto* map = dynamic_cast<CEyeWnd*>(overview->m_pDispWnd[slot]);
    ASSERT_NE(map, nullptr);
    std::vector<DCTextEntry> log;
    map->m_MemDC.SetTextLog(&log);
    map->RepaintMemDC();
    map->m_MemDC.SetTextLog(nullptr);
    int colours = 0;
    for (int c = 0; c < map->m_ColorCount; ++c)
      colours += devicetest::CountColor(map->m_MemDC, map->m_Colors[c], map->m_LabelIndent) >= 20;
    EXPECT_GE(colours, 4);
    int legend = 0;
    for (const DCTextEntry& e : log) {
      double v = 0.0;
      legend += e.rect.left < map->m_LabelIndent && swscanf(e.text.GetString(), L" %lf", &v) == 1;
    }
    EXPECT_GE(legend, map->m_ColorCount / 2) << "labels of the colour scale";
  }
  // Both eyes' topography blocks carry values, not labels alone.
  {
    std::vector<DCTextEntry> log;
    overview->m_MemDC.SetTextLog(&log);
    overview->RepaintMemDC();
    overview->m_MemDC.SetTextLog(nullptr);
    for (int e = 0; e < 2; ++e) {
      const CRect block(overview->m_CTBlock[e]);
      int values = 0;
      for (const DCTextEntry& t : log)
        if (block.PtInRect(CPoint(t.rect.left, t.rect.top)) && t.text.GetLength() > 2 &&
            (t.text.Right(2) == L"D " || t.text.Right(2) == L"µ "))
          ++values;
      EXPECT_GE(values, 3) << (e == 0 ? "OD" : "OS");
    }
  }
  // The right eye's corneal map is in the left half.
  EXPECT_LT(overview->m_Rect[0].right, overview->m_XD);
  EXPECT_EQ(overview->m_pStored, g_NewSettings.overviewMaps);
  SavePicture(main, "road-ou-overview.png");

  BackToThePatientPage();
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}


// The toric alignment check from the combined summary's button: the topography exam's record
// carries the measured astigmatism of both exams when the screen opens; its planner and back.
TEST_F(CombinedRoadTest, ToricAlignmentCheckOpensWithTheMeasuredAstigmatismFilled)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(GetDisplayFactory("CWFCTTorAliWnd"), nullptr);
  const CPatient p = StorePatient();
  const StoredPair pair = StorePair(p);
  ASSERT_FALSE(HasFailure());

  ASSERT_NE(OpenCombinedSummary(p, pair), nullptr);
  ASSERT_NE(main->m_CTExams[0], nullptr);
  CPreopToricData& record = main->m_CTExams[0]->m_preopToric;
  ASSERT_EQ(record.cornealCyl, kToricUnsetDouble);
  main->SendMessage(WM_COMMAND, MAKEWPARAM(417, 0), 0);
  ui::RunUntilIdle();
  auto* check = dynamic_cast<CWFCTTorAliWnd*>(main->m_Display);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetTitle(), L"Toric Alignment Check");
  ExpectTitlesClearOfTheTopLabel(*check, 3);
  EXPECT_TRUE(check->IsWindowVisible());
  EXPECT_EQ(check->m_pCTExam, main->m_CTExams[0]);
  EXPECT_NE(record.cornealWfCyl, kToricUnsetDouble);
  EXPECT_EQ(record.cornealCyl, record.cornealWfCyl);
  EXPECT_NE(record.wfEntireCyl, kToricUnsetDouble);
  EXPECT_EQ(record.entireCyl, record.wfEntireCyl);
  EXPECT_EQ(record.entireAxis, record.wfEntireAxis);
  for (int i = 0; i < 3; ++i) EXPECT_NE(check->m_pDispWnd[i], nullptr) << i;
  SavePicture(main, "road-toric-check.png");

  ui::Click(&check->m_PlannerButton, CPoint(3, 3));
  ui::RunUntilIdle();
  EXPECT_EQ(check->m_CheckView, 0);
  EXPECT_EQ(record.mode, 1);
  check->SendMessage(WM_COMMAND, MAKEWPARAM(CWFCTTorAliWnd::kTogglePlanner, 0), 0);
  ui::RunUntilIdle();
  EXPECT_EQ(check->m_CheckView, 1);

  BackToThePatientPage();
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

// The lens screens from the WF+CT panel of the topography edition: "Orlith - MD" and
// "Orlith - PT" on a 3 mm scan, and the scan-size message on a 2 mm one.
TEST_F(CombinedRoadTest, LensScreensFromTheCombinedPanelAndTheScanSizeMessage)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(g_HasTopography, 0);
  ASSERT_NE(GetDisplayFactory("CWFCTOrlithWnd"), nullptr);
  ASSERT_NE(GetDisplayFactory("CWFCTOrlithPtWnd"), nullptr);
  const CPatient p = StorePatient();
  const StoredPair wide = StorePair(p, {}, 1, 1500.0);
  ASSERT_FALSE(HasFailure());

  ASSERT_NE(OpenCombinedSummary(p, wide), nullptr);
  main->SendMessage(WM_COMMAND, MAKEWPARAM(373, 0), 0);
  ui::RunUntilIdle();
  auto* analysis = dynamic_cast<CWFCTOrlithWnd*>(main->m_Display);
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(analysis->GetTitle(), L"Orlith Analysis");
  EXPECT_TRUE(analysis->IsWindowVisible());
  EXPECT_EQ(analysis->m_pMapSettings, g_NewSettings.orlithAnalysisMaps);
  for (int i = 0; i < 4; ++i) EXPECT_NE(analysis->m_pDispWnd[i], nullptr) << i;
  EXPECT_GT(analysis->m_Orlith.orlithRadius, 1000.0);
  SavePicture(main, "road-orlith-analysis.png");

  main->SendMessage(WM_COMMAND, MAKEWPARAM(385, 0), 0);
  ui::RunUntilIdle();
  auto* patientDisplay = dynamic_cast<CWFCTOrlithPtWnd*>(main->m_Display);
  ASSERT_NE(patientDisplay, nullptr);
  EXPECT_EQ(patientDisplay->GetTitle(), L"Orlith Patient Display");
  EXPECT_EQ(patientDisplay->m_pMapSettings, g_NewSettings.orlithPatientMaps);
  for (int i = 0; i < 5; ++i) EXPECT_NE(patientDisplay->m_pDispWnd[i], nullptr) << i;
  SavePicture(main, "road-orlith-patient.png");
  EXPECT_TRUE(boxes.Boxes().empty());
  BackToThePatientPage();

  const StoredPair narrow = StorePair(p, {}, 1, 1000.0);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(OpenCombinedSummary(p, narrow), nullptr);
  boxes.Clear();
  for (UINT id : {373u, 385u}) {
    main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    ui::RunUntilIdle();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << id;
    EXPECT_EQ(boxes.Boxes()[0].text.Find(L"The scan size is less than 2.50mm"), 0) << id;
    EXPECT_NE(dynamic_cast<CWFCTSumWnd*>(main->m_Display), nullptr) << "the summary stays, " << id;
    boxes.Clear();
  }
  BackToThePatientPage();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
