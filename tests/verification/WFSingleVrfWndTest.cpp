// The verification display: its layout and children, point review with the re-fit and the save of
// a stored exam taken on the simulated instrument, the side record, the writable rule of the point
// buttons, the opacity grade and signal scale, the defocus sweep and the animated scan on one
// timer, the menus and the eye-image choice that cannot load.
#include "database/Database.h"
#include "database/Patient.h"
#include "database/ExamSourceLists.h"
#include "database/SelectImgDlg.h"
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "exam/Indices.h"
#include "exam/RecordFiles.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/RSDWnd.h"
#include "screens/detail/SignalWnd.h"
#include "settings/Settings.h"
#include "tests/verification/SimulatedExam.h"
#include "tests/verification/VerificationFixture.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace verificationtest {
namespace {

// The label colours: a rejected point in red, an accepted one in white, the count of rejected
// points in yellow.
const COLORREF kRed = RGB(255, 0, 0), kYellow = RGB(255, 255, 0), kWhite = RGB(255, 255, 255);

// Returns a copy, so a fit kept from before a command can be compared with the exam after it.
std::vector<double> Coefficients(const CWFExam& exam)
{
  return std::vector<double>(exam.m_wavefront.m_c, exam.m_wavefront.m_c + ZERNIKE_TERMS);
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  double d = 0.0;
  // Compares the terms both vectors have.
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

std::string MenuOf(CWFSingleVrfWnd& w, int index)
{
  // The index stays active after the call, so a test that sends a command to another sub-display
  // sets m_Active again.
  w.m_Active = index;
  delete w.m_pMenu;
  w.m_pMenu = new CXPMenu;
  w.BuildContextMenu();
  return WideToUtf8(w.m_pMenu->Dump().str());
}

// The ids of a menu dump marked with a radio dot or a check mark.
std::vector<UINT> Marked(const std::string& dump)
{
  std::vector<UINT> out;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    unsigned id = 0;
    char mark = 0;
    // Both the number and the mark have to be read, which skips lines without an id; a '-' in the
    // mark's place means the entry is unmarked.
    if (sscanf(dump.substr(start, end - start).c_str(), " %u\t%c", &id, &mark) == 2 && mark != '-') out.push_back(id);
    start = end + 1;
  }
  return out;
}

bool Has(const std::string& dump, const char* text) { return dump.find(text) != std::string::npos; }

TEST_F(VerificationTest, LayoutOfATwoShotExamOnAFullHdScreen)
{
  CWFExam exam;
  MakeReviewExam(exam);
  ASSERT_EQ(exam.GetShotCount(), 2);
  CWFSingleVrfWnd& w = Build(exam, 1500, 900, 1, 1);

  // Three columns of 488 with four gaps of 9 fill the width: 3 · 488 + 4 · 9 = 1,500. The rows are
  // 396 high from 90, with the same gap: 90 to 486, then 495 to 891. The large rectangle spans the
  // first two columns and both rows.
  EXPECT_EQ(CRect(w.m_Rect[0]), CRect(9, 90, 497, 486));
  EXPECT_EQ(CRect(w.m_Rect[1]), CRect(9, 495, 497, 891));
  EXPECT_EQ(CRect(w.m_Rect[3]), CRect(506, 495, 994, 891));
  EXPECT_EQ(w.m_Rect[4].left, 1003);
  EXPECT_EQ(w.m_Rect[4].right, 1491);
  EXPECT_EQ(CRect(w.m_LargeRect), CRect(9, 90, 994, 891));

  // Six buttons of side 67, touching, from "1st shot" to "Reject point".
  CBtn* order[6] = {&w.firstShotButton, &w.secondShotButton, &w.previousPointButton,
                    &w.nextPointButton, &w.acceptPointButton, &w.rejectPointButton};
  // The row is 6 · 67 = 402 wide, from 1046 to 1448, so its middle is 1247, the middle of the
  // third column.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ButtonRect(*order[i]), CRect(1046 + 67 * i, 822, 1113 + 67 * i, 889)) << i;
  EXPECT_EQ(w.firstShotButton.m_Tip, CString(L"1st shot"));
  EXPECT_EQ(w.rejectPointButton.m_Tip, CString(L"Reject point"));
  EXPECT_TRUE(w.previousPointButton.m_Image.HasPixels());
  EXPECT_TRUE(w.firstShotButton.m_Image.HasPixels());
  // The button of the shot on display is the disabled one; a new display starts on the first shot.
  EXPECT_FALSE(w.firstShotButton.m_Enabled);
  EXPECT_TRUE(w.secondShotButton.m_Enabled);

  auto* eye = dynamic_cast<CEyeWnd*>(w.m_pDispWnd[0]);
  auto* spots = dynamic_cast<CRSDWnd*>(w.m_pDispWnd[1]);
  auto* x = dynamic_cast<CSignalWnd*>(w.m_pDispWnd[2]);
  auto* y = dynamic_cast<CSignalWnd*>(w.m_pDispWnd[3]);
  ASSERT_TRUE(eye && spots && x && y);
  EXPECT_EQ(eye->m_Type, 1);
  EXPECT_EQ(eye->m_ShowLimbus, 0);
  EXPECT_EQ(spots->m_TypeLines[0], CString(L"Retinal Spot Diagram"));
  EXPECT_EQ(x->m_TypeLines[0], CString(L"Horizontal Point Profile"));
  EXPECT_EQ(y->m_TypeLines[0], CString(L"Vertical Point Profile"));
  EXPECT_EQ(x->horizontal, 1);
  EXPECT_EQ(y->horizontal, 0);
  EXPECT_EQ(w.GetTitle(), CString(L"WF Verification Display"));

  // The series label in magenta over the third column, the first point's label in white.
  EXPECT_GT(CountColor(CRect(1003, 54, 1491, 81), RGB(255, 0, 255)), 0);
  EXPECT_GT(CountColor(w.pointLabelRect, kWhite), 0);
  EXPECT_EQ(w.pointLabelRect.top, 54);
  EXPECT_EQ(w.pointLabelRect.bottom, 81);
  // The two labels share an edge, and the second is wider to hold the count of rejected points.
  EXPECT_EQ(w.rejectedLabelRect.left, w.pointLabelRect.right);
  EXPECT_GT(w.rejectedLabelRect.right - w.rejectedLabelRect.left, w.pointLabelRect.right - w.pointLabelRect.left);
  korvane::test::SaveRender(&w, "vrf-two-shot-exam");
}

TEST_F(VerificationTest, AOneShotExamHasFourButtonsAndItsScanEndsAfterOneRound)
{
  CWFExam exam;
  MakeOneShotExam(exam);
  CWFSingleVrfWnd& w = Build(exam);
  // The shot buttons are not created at all, so they have no window handle, and ButtonRect would
  // give an empty rectangle.
  EXPECT_FALSE(w.firstShotButton.GetSafeHwnd());
  EXPECT_FALSE(w.secondShotButton.GetSafeHwnd());
  // The same place as in the six-button row: 1046 + 2 · 67 = 1180 = 1247 − 67. The point buttons
  // do not move up into the gap.
  EXPECT_EQ(ButtonRect(w.previousPointButton).left, 1247 - 67);

  const int n = exam.GetShotPointCount();
  SendCommand(ID_VRF_ANIMATE_SCAN);
  ASSERT_NE(w.stepTimer, 0u);
  // OnTimer is called directly, so the test does not wait for real ticks. From point 0, n − 1
  // ticks reach the last point, one more wraps to the first with the timer still on, and the next
  // stops it: n + 1 ticks in all.
  for (int i = 0; i < n - 1; ++i) w.OnTimer(1);
  EXPECT_EQ(exam.m_currentPoint, n - 1);
  w.OnTimer(1);  // back round to the first point
  EXPECT_EQ(exam.m_currentPoint, 0);
  EXPECT_NE(w.stepTimer, 0u);
  w.OnTimer(1);
  EXPECT_EQ(w.stepTimer, 0u);
  EXPECT_EQ(exam.m_currentShot, 0);
  EXPECT_EQ(exam.m_currentPoint, 0);
}

TEST_F(VerificationTest, TheAnimatedScanWalksBothShotsAndEndsOnTheFirstPoint)
{
  CWFExam exam;
  MakeReviewExam(exam);
  CWFSingleVrfWnd& w = Build(exam);
  // GetShotPointCount counts the points of the current shot, so each shot is selected in turn; the
  // exam is back on the first one before the scan starts.
  exam.m_currentShot = 1;
  const int second = exam.GetShotPointCount();
  exam.m_currentShot = 0;
  const int first = exam.GetShotPointCount();

  w.StartAnimatedScan();
  const UINT_PTR id = w.stepTimer;
  w.StartAnimatedScan();  // already running: nothing changes
  EXPECT_EQ(w.stepTimer, id);
  // One tick more than the first shot has points, which brings the scan into the second shot and
  // swaps the enabled shot button.
  for (int i = 0; i <= first; ++i) w.OnTimer(1);
  EXPECT_EQ(exam.m_currentShot, 1);
  EXPECT_TRUE(w.firstShotButton.m_Enabled);
  EXPECT_FALSE(w.secondShotButton.m_Enabled);
  // The timer still runs after as many ticks as the second shot has points; one more tick ends the
  // scan and returns to the first point of the first shot.
  for (int i = 0; i < second; ++i) w.OnTimer(1);
  EXPECT_NE(w.stepTimer, 0u);
  w.OnTimer(1);
  EXPECT_EQ(w.stepTimer, 0u);
  EXPECT_EQ(exam.m_currentShot, 0);
  EXPECT_EQ(exam.m_currentPoint, 0);
}

// The texts drawn in the display's picture while a command runs.
std::vector<DCTextEntry> TextsDrawnBy(CWFSingleVrfWnd& w, const std::function<void()>& command)
{
  std::vector<DCTextEntry> log;
  w.m_MemDC.SetTextLog(&log);
  command();
  // The log is a local vector, so it is detached before the function returns; otherwise later
  // drawing would write through a dead pointer.
  w.m_MemDC.SetTextLog(nullptr);
  return log;
}

// The colour of the last drawing of a text; -1 when it was not drawn.
COLORREF ColorOf(const std::vector<DCTextEntry>& log, const wchar_t* text)
{
  // RGB() leaves the top byte zero, so 0xFFFFFFFF cannot be mistaken for a drawn colour.
  COLORREF color = (COLORREF)-1;
  for (const DCTextEntry& e : log)
    if (e.text == text) color = e.color;
  return color;
}

TEST_F(VerificationTest, RejectingAndAcceptingAPointOfAStoredExamRefitsAndSavesIt)
{
  OpenEmbedded();
  CWFExam exam;
  TakeSimulatedExam(exam);
  // The simulated exam comes back unprocessed, so the fit has to be made before its coefficients
  // can be checked.
  ASSERT_EQ(exam.Process(), 1);
  // The fit is the model eye's: −2.00 D and 0.30 µm of coma over 3 mm.
  ASSERT_EQ(exam.m_wavefront.m_r, 3000.0);
  EXPECT_NEAR(exam.m_wavefront.GetCoefficient(4), 2.0 * 9.0 / (4.0 * std::sqrt(3.0)), 0.03);
  EXPECT_NEAR(exam.m_wavefront.GetCoefficient(7), 0.3, 0.03);
  CPatient patient;
  // One new id goes to both the exam header and the patient, which ties the exam to the patient
  // saved just below.
  patient.id = exam.m_header.patientId = NewGuid();
  patient.lastName = L"Lee";
  ASSERT_NE(theDatabase.SavePatient(patient), 0);
  ASSERT_EQ(theDatabase.SaveWFExam(exam), 1);
  // Saving marks the exam as stored. With this flag a later reject is written to the database; an
  // exam without it is changed in memory alone.
  ASSERT_EQ(exam.m_header.fromDatabase, 1);
  const std::vector<double> fitted = Coefficients(exam);
  const int good = exam.m_acceptedCount;
  ASSERT_EQ(good, exam.m_points.GetCount()) << "every point of the model eye is accepted";

  CWFSingleVrfWnd& w = Build(exam);
  // Four steps from index 0 reach index 4, which the display labels "Point 5".
  for (int i = 0; i < 4; ++i) SendCommand(IDC_VRF_NEXT_POINT);
  ASSERT_EQ(exam.m_currentPoint, 4);
  EXPECT_TRUE(w.rejectPointButton.m_Enabled);
  EXPECT_FALSE(w.acceptPointButton.m_Enabled);

  std::vector<DCTextEntry> texts = TextsDrawnBy(w, [&] { SendCommand(IDC_VRF_REJECT_POINT); });
  EXPECT_EQ(ColorOf(texts, L"Point 5"), kRed);
  EXPECT_EQ(ColorOf(texts, L"1 Points Rejected"), kYellow);
  EXPECT_EQ(exam.m_points.GetAt(4)->m_rejected, 1);
  EXPECT_EQ(exam.m_acceptedCount, good - 1);
  // Leaving one point out has to move the fit measurably; the much tighter 1e-12 further down
  // stands for the same fit.
  EXPECT_GT(LargestDifference(Coefficients(exam), fitted), 1e-7);
  EXPECT_FALSE(w.rejectPointButton.m_Enabled);
  EXPECT_TRUE(w.acceptPointButton.m_Enabled);
  EXPECT_GT(CountColor(w.pointLabelRect, kRed), 0);
  EXPECT_EQ(CountColor(w.pointLabelRect, kWhite), 0);
  EXPECT_GT(CountColor(w.rejectedLabelRect, kYellow), 0);
  // The spot diagram shows the new fit.
  EXPECT_EQ(Coefficients(exam), std::vector<double>(w.SpotDiagram()->surface.m_c, w.SpotDiagram()->surface.m_c + 45));
  korvane::test::SaveRender(&w, "vrf-point-5-rejected");

  CWFExam back;
  // Read into a separate exam, so the checks below see what was stored and not the display's own
  // copy.
  ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 1);
  ASSERT_EQ(back.Process(), 1);  // the fit is not stored: a loaded exam is processed
  EXPECT_EQ(back.m_points.GetAt(4)->m_rejected, 1);
  EXPECT_EQ(back.m_acceptedCount, good - 1);
  EXPECT_LT(LargestDifference(Coefficients(back), Coefficients(exam)), 1e-12);

  texts = TextsDrawnBy(w, [&] { SendCommand(IDC_VRF_ACCEPT_POINT); });
  EXPECT_EQ(ColorOf(texts, L"Point 5"), kWhite);
  // With no rejected point left the count is not drawn at all, rather than drawn as zero.
  EXPECT_EQ(ColorOf(texts, L"1 Points Rejected"), (COLORREF)-1);
  EXPECT_EQ(exam.m_points.GetAt(4)->m_rejected, 0);
  EXPECT_EQ(exam.m_acceptedCount, good);
  // With the point back in, the fit is made from the same data as at the start and returns to the
  // same coefficients.
  EXPECT_LT(LargestDifference(Coefficients(exam), fitted), 1e-12);
  EXPECT_EQ(CountColor(w.pointLabelRect, kRed), 0);
  EXPECT_EQ(CountColor(w.rejectedLabelRect, kYellow), 0);
  CWFExam again;
  ASSERT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, again), 1);
  ASSERT_EQ(again.Process(), 1);
  EXPECT_EQ(again.m_points.GetAt(4)->m_rejected, 0);
  EXPECT_EQ(again.m_acceptedCount, good);
  EXPECT_LT(LargestDifference(Coefficients(again), fitted), 1e-12);
}

TEST_F(VerificationTest, AnExamUnderFirstReviewIsNotSaved)
{
  // The database is open and writable, so a missing exam at the end comes from the stored flag and
  // not from a closed database.
  OpenEmbedded();
  CWFExam exam;
  MakeReviewExam(exam);
  ASSERT_EQ(exam.m_header.fromDatabase, 0);
  CWFSingleVrfWnd& w = Build(exam);
  EXPECT_TRUE(w.rejectPointButton.m_Enabled);
  SendCommand(IDC_VRF_REJECT_POINT);
  // The reject itself still takes effect in memory.
  EXPECT_EQ(exam.m_points.GetAt(0)->m_rejected, 1);
  CWFExam back;
  EXPECT_EQ(theDatabase.LoadWFExam(exam.m_header.examId, back), 0);
}

TEST_F(VerificationTest, AValidSideRecordReplacesTheFitAfterARejectAndADamagedOneDoesNot)
{
  UseWritableTypeWithoutModule();
  CWFExam exam;
  MakeReviewExam(exam);
  CExamSideRecord side{};
  // Values from 0.001 upwards are far from the real fit: term 4 becomes 0.005, where the fit has
  // about 2.6, so it is plain which of the two is in use.
  for (int k = 0; k < ZERNIKE_TERMS; ++k) side.zernike[k] = 0.001 * (k + 1);
  const CString path = GetExamSideFilePath(exam.m_header.examId);
  SaveExamSideFile(side, path);

  // The expected result without a side record: a copy of the exam, made before the display touches
  // it, with the same point rejected and processed directly.
  CWFExam plain(exam);
  plain.m_points.GetAt(0)->m_rejected = 1;
  plain.Process();

  {
    CWFSingleVrfWnd& w = Build(exam);
    SendCommand(IDC_VRF_REJECT_POINT);
    EXPECT_EQ(Coefficients(exam), std::vector<double>(side.zernike, side.zernike + ZERNIKE_TERMS));
    // The side record replaces the coefficients, while the radius remains that of the new fit.
    EXPECT_EQ(exam.m_wavefront.m_r, plain.m_wavefront.m_r);
    (void)w;
  }

  // One byte changed: the digest no longer matches.
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadLocalFile(MapPath(path), bytes));
  ASSERT_GT(bytes.size(), 40u);
  // The XOR changes four bits of the middle byte and leaves the length alone, so the damage does
  // not show in the file size.
  bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_TRUE(WriteLocalFile(MapPath(path), bytes.data(), bytes.size()));
  // The display built in the block above still lives in the fixture. Point 0 is already rejected,
  // so it is accepted first, and the second reject then makes a new fit that meets the damaged
  // file.
  SendCommand(IDC_VRF_ACCEPT_POINT);
  SendCommand(IDC_VRF_REJECT_POINT);
  EXPECT_LT(LargestDifference(Coefficients(exam), Coefficients(plain)), 1e-12);
}

TEST_F(VerificationTest, PointButtonsFollowTheWritableRuleAndThePoint)
{
  CWFExam exam;
  MakeReviewExam(exam);
  {
    SCOPED_TRACE("no database");
    // SetUp leaves the database type at 2 with nothing loaded, which counts as read-only, so
    // neither button is enabled.
    CWFSingleVrfWnd& w = Build(exam);
    EXPECT_FALSE(w.rejectPointButton.m_Enabled);
    EXPECT_FALSE(w.acceptPointButton.m_Enabled);
  }
  {
    SCOPED_TRACE("embedded database opened read-only");
    OpenEmbedded(1);
    ASSERT_EQ(theDatabase.m_IsReadOnly(), 1);
    CWFSingleVrfWnd& w = Build(exam);
    EXPECT_FALSE(w.rejectPointButton.m_Enabled);
    // Moving to another point sets the button states anew; the read-only rule has to hold then
    // too, not just when the display is built.
    SendCommand(IDC_VRF_NEXT_POINT);
    EXPECT_FALSE(w.rejectPointButton.m_Enabled);
    EXPECT_FALSE(w.acceptPointButton.m_Enabled);
    theDatabase.Close();
  }
  {
    SCOPED_TRACE("an invalid first point");
    UseWritableTypeWithoutModule();
    // The point is marked rejected as well, which on a valid point would enable the accept button.
    // An invalid signal overrules that and disables both.
    exam.m_points.GetAt(0)->m_signalInvalid = 1;
    exam.m_points.GetAt(0)->m_rejected = 1;
    // The block before left the exam on its second point; the checks here rely on a new display
    // starting at the first point again.
    CWFSingleVrfWnd& w = Build(exam);
    EXPECT_FALSE(w.rejectPointButton.m_Enabled);
    EXPECT_FALSE(w.acceptPointButton.m_Enabled);
    // The second point has a valid signal and is not rejected, so reject becomes available. Going
    // back by the key command disables it again.
    SendCommand(IDC_VRF_NEXT_POINT);
    EXPECT_TRUE(w.rejectPointButton.m_Enabled);
    EXPECT_FALSE(w.acceptPointButton.m_Enabled);
    SendCommand(ID_VRF_PREVIOUS_POINT_KEY);
    EXPECT_EQ(exam.m_currentPoint, 0);
    EXPECT_FALSE(w.rejectPointButton.m_Enabled);
  }
}

TEST_F(VerificationTest, AnExamWithoutScanPointsShowsNoPointAndDisablesThePointButtons)
{
  UseWritableTypeWithoutModule();
  // A default exam has no scan points and no fit, so the commands below find no current point to
  // work on.
  CWFExam exam;
  exam.m_header.eye = 2;
  CWFSingleVrfWnd& w = Build(exam);
  EXPECT_EQ(w.CurrentPoint(), nullptr);
  for (CBtn* b : {&w.previousPointButton, &w.nextPointButton, &w.acceptPointButton, &w.rejectPointButton})
    EXPECT_FALSE(b->m_Enabled);
  EXPECT_EQ(CountColor(w.pointLabelRect, kWhite), 0);
  for (UINT id : {(UINT)IDC_VRF_NEXT_POINT, (UINT)IDC_VRF_PREVIOUS_POINT, (UINT)IDC_VRF_ACCEPT_POINT,
                  (UINT)IDC_VRF_REJECT_POINT, (UINT)ID_VRF_ANIMATE_SCAN})
    SendCommand(id);
  // The scan command was sent just before, so these ticks go through the timer handling with no
  // point to step to.
  w.OnTimer(1);
  w.OnTimer(1);
  EXPECT_EQ(w.CurrentPoint(), nullptr);
  EXPECT_FALSE(w.rejectPointButton.m_Enabled);
}

TEST(OpacityGrade, MeanAndSpreadTable)
{
  struct Case {
    double mean, sd, grade;
  } cases[] = {{0.80, 0.05, 1.5}, {0.95, 0.02, 0.0}, {0.60, 0.20, 4.0}, {0.60, -0.20, 4.0},
               {0.69, 0.03, 1.5}, {0.76, 0.06, 1.5}, {0.91, 0.12, 1.5}, {0.85, 0.0, 0.5}};
  // The sign of the spread does not matter: 0.60 with 0.20 or −0.20 gives 4.0. A large spread can
  // outweigh a better mean: 0.91 with 0.12 gets 1.5, but 0.85 with no spread gets 0.5.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(OpacityGrade(c.mean, c.sd), c.grade) << c.mean << " " << c.sd;
}

TEST_F(VerificationTest, OpacityMapGradeLineAndSignalScale)
{
  CWFExam exam;
  MakeReviewExam(exam);
  // Set before Build, since the sub-displays are created from the records; type 5 is the opacity
  // map.
  records[1].type = 5;
  {
    CWFSingleVrfWnd& w = Build(exam);
    auto* map = dynamic_cast<CEyeWnd*>(w.m_pDispWnd[1]);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->m_TypeLines[0], CString(L"Opacity Map"));
    EXPECT_EQ(map->m_TypeLines[1], OpacityGradeText(map->m_Map));
    EXPECT_EQ(map->m_TypeLines[1].Left(8), CString(L"Grade = "));
    EXPECT_EQ(map->m_ShowMap, 1);
    EXPECT_DOUBLE_EQ(map->m_Middle, 0.5);
    korvane::test::SaveRender(&w, "vrf-opacity-map");
  }
  CWFExam unfitted;
  MakeReviewExam(unfitted);
  // The points and coefficients are still there; clearing the flag alone makes the grade
  // unavailable.
  unfitted.m_wavefrontFitted = 0;
  {
    CWFSingleVrfWnd& w = Build(unfitted);
    EXPECT_EQ(static_cast<CEyeWnd*>(w.m_pDispWnd[1])->m_TypeLines[1], CString(L"Grade is unavailable"));
  }
  records[1].type = 4;
  // In these pairs the shift is the largest that keeps the peak below 65,536: 255 · 2^8 = 65,280
  // fits; 300 · 2^7 = 38,400 fits but 300 · 2^8 does not; 16,384 · 2 = 32,768 fits but 16,384 · 4
  // is exactly 65,536.
  for (auto [peak, shift] : {std::pair{255, 8}, std::pair{300, 7}, std::pair{16384, 1}}) {
    exam.m_highestPeak = peak;
    CWFSingleVrfWnd& w = Build(exam);
    EXPECT_EQ(static_cast<CSignalWnd*>(w.m_pDispWnd[2])->amplitudeShift, shift) << peak;
    EXPECT_EQ(static_cast<CSignalWnd*>(w.m_pDispWnd[3])->amplitudeShift, shift) << peak;
  }
}

TEST_F(VerificationTest, DefocusSweepClimbsTurnsAndResetsWhileRunning)
{
  CWFExam exam;
  MakeReviewExam(exam);
  ASSERT_DOUBLE_EQ(exam.m_wavefront.m_r, 3000.0);
  CWFSingleVrfWnd& w = Build(exam);
  CRSDWnd* spots = w.SpotDiagram();
  ASSERT_TRUE(spots);
  const double c4 = spots->surface.m_c[4];

  SendCommand(ID_VRF_DEFOCUS_SWEEP);
  ASSERT_NE(w.sweepTimer, 0u);
  // Each tick adds 0.1 dpt, so 100 ticks reach 10.0 dpt. Term 4 then differs by −3000e-6 · 10 ·
  // 0.25 = −0.0075.
  for (int i = 0; i < 100; ++i) w.OnTimer(1);
  EXPECT_EQ(spots->m_TypeLines[1], CString(L"Added defocus = 10.0 dpt "));
  EXPECT_NEAR(spots->surface.m_c[4] - c4, -0.0075, 1e-12);
  // At the top the direction turns from 1 to 0, and the same tick already takes the first step
  // down, to 99 and 9.9 dpt.
  w.OnTimer(1);
  EXPECT_EQ(w.sweepStep, 99);
  EXPECT_EQ(w.sweepDirection, 0);
  EXPECT_NEAR(spots->addedDefocus, 9.9, 1e-9);

  // The reset restores the fitted term 4, the count and the upward direction but leaves the timer
  // on, so the next tick starts a new climb at step 1.
  SendCommand(ID_VRF_DEFOCUS_RESET);
  EXPECT_EQ(spots->addedDefocus, 0.0);
  EXPECT_EQ(spots->surface.m_c[4], exam.m_wavefront.m_c[4]);
  EXPECT_EQ(w.sweepStep, 0);
  EXPECT_EQ(w.sweepDirection, 1);
  EXPECT_NE(w.sweepTimer, 0u);
  w.OnTimer(1);
  EXPECT_EQ(w.sweepStep, 1);

  // By hand the count stays where it is.
  SendCommand(ID_VRF_DEFOCUS_INCREASE);
  SendCommand(ID_VRF_DEFOCUS_INCREASE);
  SendCommand(ID_VRF_DEFOCUS_DECREASE);
  // The tick after the reset left 0.1 dpt; two increases and one decrease by 0.1 make 0.2.
  EXPECT_NEAR(spots->addedDefocus, 0.2, 1e-9);
  EXPECT_EQ(w.sweepStep, 1);

  // The animated scan takes the timer over; F4 then starts the sweep and stops the scan.
  SendCommand(ID_VRF_ANIMATE_SCAN);
  EXPECT_EQ(w.sweepTimer, 0u);
  EXPECT_NE(w.stepTimer, 0u);
  // A tick now moves the scan point and leaves the defocus alone, though both animations use the
  // same timer.
  w.OnTimer(1);
  EXPECT_EQ(exam.m_currentPoint, 1);
  EXPECT_NEAR(spots->addedDefocus, 0.2, 1e-9);
  SendCommand(ID_VRF_DEFOCUS_SWEEP);
  EXPECT_EQ(w.stepTimer, 0u);
  EXPECT_NE(w.sweepTimer, 0u);
  // The same command sent while the sweep runs stops it.
  SendCommand(ID_VRF_DEFOCUS_SWEEP);
  EXPECT_EQ(w.sweepTimer, 0u);
}

TEST_F(VerificationTest, AnAcceptKeepsTheAddedDefocusOnTheNewFit)
{
  UseWritableTypeWithoutModule();
  CWFExam exam;
  MakeReviewExam(exam);
  CWFSingleVrfWnd& w = Build(exam);
  // Ten steps of 0.1 make 1.0 dpt.
  for (int i = 0; i < 10; ++i) SendCommand(ID_VRF_DEFOCUS_INCREASE);
  SendCommand(IDC_VRF_REJECT_POINT);
  CRSDWnd* spots = w.SpotDiagram();
  EXPECT_NEAR(spots->addedDefocus, 1.0, 1e-9);
  // The offset is added to the newly fitted term 4: −3000e-6 · 1.0 · 0.25 = −0.00075. Term 7 is
  // taken over unchanged.
  EXPECT_NEAR(spots->surface.m_c[4], exam.m_wavefront.m_c[4] - 3000e-6 * 1.0 * 0.25, 1e-12);
  EXPECT_EQ(spots->surface.m_c[7], exam.m_wavefront.m_c[7]);
}

TEST_F(VerificationTest, ContextMenusOfTheEyeImageAndTheSecondSubDisplay)
{
  CWFExam exam;
  MakeReviewExam(exam);
  // The exam is of eye 1, which uses the OD list. The list is filled before Build, because the
  // display takes its count and changes the outline settings when it is created.
  g_BothEyeSourceCountOD = 1;
  g_BothEyeSourceIdsOD[0] = NewGuid();
  CWFSingleVrfWnd& w = Build(exam);
  EXPECT_EQ(w.examGuidCount, 1);
  // A list to choose from turns the outlines off in records 0 and 1.
  EXPECT_EQ(records[0].showPupil, 0);
  EXPECT_EQ(records[1].showVertex, 0);
  EXPECT_EQ(records[0].showScanPoints, 1);

  std::string eye = MenuOf(w, 0);
  EXPECT_TRUE(Has(eye, "Select eye image"));
  EXPECT_TRUE(Has(eye, "Show scan points"));
  EXPECT_FALSE(Has(eye, "Show pupil"));  // the exam has no eye image
  EXPECT_FALSE(Has(eye, "Edit lens dots"));
  EXPECT_FALSE(Has(eye, "Return to default"));

  records[0].showScanPoints = 0;
  g_Settings.lumoraEnabled = 1;
  // The menu is built anew by each MenuOf call, so the changed record and setting show up without
  // rebuilding the display.
  eye = MenuOf(w, 0);
  EXPECT_TRUE(Has(eye, "Show lens dots"));
  EXPECT_TRUE(Has(eye, "Edit lens dots"));
  EXPECT_TRUE(Has(eye, "Return to default"));
  g_Settings.lumoraEnabled = 0;

  std::string second = MenuOf(w, 1);
  EXPECT_TRUE(Has(second, "Select eye image"));
  // Record 1 holds type 4, the spot diagram, and 5052 is the one marked entry; command 5053
  // further down switches the record to type 5.
  EXPECT_EQ(Marked(second), std::vector<UINT>{5052});
  EXPECT_FALSE(Has(second, "Return to default"));
  EXPECT_TRUE(MenuOf(w, 2).empty());

  // A stored colour image in record 1 is kept, and its menu marks neither kind.
  records[1].type = 2;
  // The last MenuOf call left index 2 active, and CreateChildDisplay works on the active
  // sub-display, so index 1 is set again.
  w.m_Active = 1;
  w.CreateChildDisplay();
  EXPECT_EQ(static_cast<CEyeWnd*>(w.m_pDispWnd[1])->m_TypeLines[0], CString(L"Color Image"));
  EXPECT_EQ(records[1].showScanPoints, 0);
  second = MenuOf(w, 1);
  EXPECT_TRUE(Marked(second).empty());
  EXPECT_TRUE(Has(second, "Return to default"));
  w.m_Active = 1;
  SendCommand(ID_VRF_RETURN_TO_DEFAULT);
  EXPECT_EQ(records[1].type, 4);
  EXPECT_TRUE(dynamic_cast<CRSDWnd*>(w.m_pDispWnd[1]));

  // "Opacity Map" through the summary screen's command, then the large window and back.
  w.m_Active = 1;
  SendCommand(5053);
  EXPECT_EQ(records[1].type, 5);
  second = MenuOf(w, 1);
  EXPECT_TRUE(Has(second, "Translucent map"));
  EXPECT_TRUE(Has(second, "Map colors"));
  w.m_Active = 2;
  // This command toggles the size. The active sub-display becomes large and the other three are
  // destroyed, leaving null pointers that later drawing has to skip; sending it again brings all
  // four back.
  SendCommand(5100);
  EXPECT_EQ(records[2].normalSize, 0);
  EXPECT_FALSE(w.m_pDispWnd[0] || w.m_pDispWnd[1] || w.m_pDispWnd[3]);
  ASSERT_TRUE(w.m_pDispWnd[2]);
  CRect large;
  w.m_pDispWnd[2]->GetWindowRect(&large);
  EXPECT_EQ(large.Width(), CRect(w.m_LargeRect).Width());
  SendCommand(IDC_VRF_NEXT_POINT);  // only the children that exist are drawn
  EXPECT_EQ(exam.m_currentPoint, 1);
  w.m_Active = 2;
  SendCommand(5100);
  EXPECT_TRUE(w.m_pDispWnd[0] && w.m_pDispWnd[1] && w.m_pDispWnd[2] && w.m_pDispWnd[3]);
}

TEST_F(VerificationTest, SelectingAnEyeImageThatCannotBeLoadedChangesNothing)
{
  CWFExam exam;
  MakeReviewExam(exam);
  exam.m_header.note = L"Own note";
  // This id belongs to no stored exam, so choosing it cannot yield an image.
  const GUID missing = NewGuid();
  g_BothEyeSourceCountOD = 1;
  g_BothEyeSourceIdsOD[0] = missing;
  CWFSingleVrfWnd& w = Build(exam);
  // Away from the first point, so that an unwanted reset of the point would be noticed.
  for (int i = 0; i < 3; ++i) SendCommand(IDC_VRF_NEXT_POINT);
  const std::vector<double> fitted = Coefficients(exam);
  // Kept to check by its address that the sub-display was not destroyed and created anew.
  CMemWnd* eye = w.m_pDispWnd[0];

  int shown = 0;
  {
    korvane::ui::test::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto* select = dynamic_cast<CSelectImgDlg*>(&d);
      ASSERT_TRUE(select);
      ++shown;
      // The dialog is answered with OK, so it is the failed load, not a cancelled choice, that
      // leaves the exam alone.
      select->m_selectedId = missing;
      select->EndDialog(IDOK);
    });
    w.m_Active = 0;
    SendCommand(ID_VRF_SELECT_EYE_IMAGE);
  }

  // Shows that the dialog did open; without this the checks below would also pass if the command
  // did nothing.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(exam.m_header.note, CString(L"Own note"));
  EXPECT_EQ(exam.m_currentPoint, 3);
  EXPECT_EQ(Coefficients(exam), fitted);
  EXPECT_EQ(w.m_pDispWnd[0], eye);
}

TEST_F(VerificationTest, EditingThePupilOpensTheReviewOnTheExamImageAndRefitsOnOk)
{
  CWFExam exam;
  MakeReviewExam(exam);
  exam.m_eyeImage.m_width = 64;
  exam.m_eyeImage.m_height = 48;
  // The image needs just a size and allocated pixels, 48 rows of the stride for 64 columns, for
  // the pupil entries to appear in the menu.
  exam.m_eyeImage.m_pixels.Create(48, CBasicImage::GetStride(64));
  ASSERT_TRUE(exam.m_eyeImage.HasPixels());
  CWFSingleVrfWnd& w = Build(exam);
  const std::string menu = MenuOf(w, 0);
  EXPECT_TRUE(Has(menu, "Show pupil"));
  EXPECT_TRUE(Has(menu, "Edit pupil and vertex"));

  // Static, so that the hook below can use them without capturing anything.
  static CEyeImage* seen = nullptr;
  static int flag = -1, answer = IDCANCEL;
  // The hook is global, so the previous one is kept and put back at the end of the test.
  const OpenImageDlgHook previous = g_OpenImageDlgHook;
  g_OpenImageDlgHook = [](CWnd*, CEyeImage* image, int isWFImage) {
    seen = image;
    flag = isWFImage;
    return answer;
  };
  // The true value is near 0.3, so 1.0 remains after Cancel and disappears after OK, when the exam
  // is processed again.
  exam.m_wavefront.m_c[7] = 1.0;  // a fit that only a new processing puts right
  SendCommand(ID_VRF_EDIT_PUPIL);
  EXPECT_EQ(seen, &exam.m_eyeImage);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(exam.m_wavefront.m_c[7], 1.0) << "Cancel changes nothing";
  answer = IDOK;
  SendCommand(ID_VRF_EDIT_PUPIL);
  EXPECT_NE(exam.m_wavefront.m_c[7], 1.0);
  g_OpenImageDlgHook = previous;

  // Without a registered lens-dot editor the command ends as on Cancel.
  SendCommand(ID_VRF_EDIT_LENS_DOTS);
}

}  // namespace
}  // namespace verificationtest
