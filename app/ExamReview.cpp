// The review of a new acquisition: Accept and Reject on the verification screens, three-exam
// averaging with its averaged exam, the pairing of a wavefront exam with its topography exam,
// the colour-image screen, and the display that opens once the exams are stored.
#include "app/DisplayFactory.h"
#include "app/DisplayRunners.h"
#include "app/DisplayTables.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "app/PatientPage.h"
#include "app/SpreadsheetRecord.h"

#include "database/Database.h"
#include "device/CTAcquisition.h"
#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "export/excel/CTExamSheet.h"
#include "export/excel/WFCTExamSheet.h"
#include "export/excel/WFExamSheet.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

constexpr int kWFVerificationRecords = 0;  // records 0 to 3
constexpr int kCTVerificationRecords = 26;
constexpr int kCTReviewDisplayId = 12;
constexpr int kColorReviewCTDisplayId = 50;
constexpr int kColorReviewPairDisplayId = 51;

bool Averaging() { return g_NewSettings.averageThreeExams != 0; }

bool In(int v, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), v) != codes.end(); }

// Default-display codes that the settings dialogs offer and View Exams opens: Accept opens its
// fallback for them but must not overwrite the operator's choice.
bool WFCodeOfDialogs(int v) { return In(v, {4, 13, 14}); }
bool CTCodeOfDialogs(int v) { return In(v, {4, 12}); }
bool WFCTCodeOfDialogs(int v) { return v == 4 || (v >= 6 && v <= 11); }

DisplayRequest Request(CMainWnd& w, int records)
{
  DisplayRequest r = MainDisplayRequest(w, &g_Settings.maps[records]);
  r.wf[0] = w.m_WFExams[0];
  r.ct[0] = w.m_CTExams[0];
  return r;
}

void HideOverlay(CMainWnd& w)
{
  if (w.m_OverlayWnd) w.m_OverlayWnd->ShowWindow(SW_HIDE);
}

void HideAcceptReject(CMainWnd& w)
{
  w.ShowButton(1040, FALSE);
  w.ShowButton(1041, FALSE);
}

// The verification of one of the acquisition's wavefront exams.
void ShowWFVerification(CMainWnd& w, int index, int averaging)
{
  w.DeleteDisplay();
  DisplayRequest r = Request(w, kWFVerificationRecords);
  r.wf[0] = w.m_WFExams[index];
  r.reviewIndex = index;
  r.averaging = averaging;
  w.m_Display = CreateDisplayWindow("CWFSingleVrfWnd", r);
}

// The point verification of WF0 on show: the step after the window was built.
void ShowPointVerification(CMainWnd& w)
{
  ShowWFVerification(w, 0, 0);
  HideOverlay(w);
  w.m_DisplayId = kPointsDisplayId;
  w.MarkShownDisplay();
}

void ShowColorReview(CMainWnd& w, int displayId)
{
  w.m_DisplayId = displayId;
  w.DeleteDisplay();
  g_CurrentCTDisplay = -1;
  w.m_Display = CreateDisplayWindow("CCTColorImgWnd", Request(w, kCTVerificationRecords));
}

bool ColorImageTaken() { return g_ColorImageTaken.load() == 1; }

// ---- Storing ----

// The saves store nothing on a database that is not writable; the operator hears it once for
// the acquisition instead of believing the exams are kept. The acquisition is the one whose
// exams are still in the lists, so an abandoned review does not silence the next one.
bool AlreadyReported(CMainWnd& w)
{
  const GUID& id = w.m_ReadOnlyReportedExam;
  if (id == GUID_NULL) return false;
  for (int k = 0; k < 3; ++k)
    if (w.m_WFExams[k] && w.m_WFExams[k]->m_header.examId == id) return true;
  return w.m_CTExams[0] && w.m_CTExams[0]->m_header.examId == id;
}
bool MayStore(CMainWnd& w, const CExam& exam)
{
  if (IsDatabaseWritable()) return true;
  if (!AlreadyReported(w)) {
    ErrorBox(L"The database is read-only. The exam was not saved.");
    w.m_ReadOnlyReportedExam = exam.m_header.examId;
  }
  return false;
}
// False when the database refused before the save was tried.
bool StoreWF(CMainWnd& w, CWFExam* exam)
{
  if (!exam || !MayStore(w, *exam)) return false;
  theDatabase.SaveWFExam(*exam);
  return true;
}
void StoreCT(CMainWnd& w, CCTExam* exam)
{
  if (exam && MayStore(w, *exam)) theDatabase.SaveCTExam(*exam);
}

// ---- Three-exam averaging ----

struct Accepted {
  int n = 0;   // how many of the three were accepted
  int last = -1;  // the highest accepted index
};
Accepted CountAccepted(CMainWnd& w)
{
  Accepted a;
  for (int k = 0; k < 3; ++k)
    if (w.m_ReviewAccepted[k] && w.m_WFExams[k]) {
      ++a.n;
      a.last = k;
    }
  return a;
}

std::unique_ptr<CWFExam> BuildAveragedExam(CMainWnd& w, const Accepted& a)
{
  Matrix<CWFExam*> list;
  list.Create(a.n);
  int j = 0;
  for (int k = 0; k < 3; ++k)
    if (w.m_ReviewAccepted[k] && w.m_WFExams[k]) list[j++] = w.m_WFExams[k];
  auto averaged = std::make_unique<CWFExam>();
  averaged->Average(list);
  CExamHeader& h = averaged->m_header;
  h.eye = IsRightEye(w.m_WFExams[0]->m_header.eye) ? 1 : 2;
  CoCreateGuid(&h.examId);
  h.mode = 2;
  h.note = L"Averaged Exam";
  averaged->m_eyeImage = w.m_WFExams[a.last]->m_eyeImage;
  return averaged;
}

// The side record belongs to a stored exam; without the exam it would be a stray file.
void StoreAveragedExam(CMainWnd& w, CWFExam& averaged)
{
  if (!StoreWF(w, &averaged)) return;
  CExamSideRecord record{};
  for (int k = 0; k < ZERNIKE_TERMS; ++k) record.zernike[k] = averaged.m_wavefront.m_c[k];
  SaveExamSideFile(record, GetExamSideFilePath(averaged.m_header.examId));
}

// The averaged exam in WF0's place, processed, with its side record's coefficients. The shown
// window goes first: it may still point at WF0.
void PlaceAveragedExam(CMainWnd& w, std::unique_ptr<CWFExam> averaged, int last)
{
  w.DeleteDisplay();
  averaged->m_eyeImage = w.m_WFExams[last]->m_eyeImage;
  delete w.m_WFExams[0];
  w.m_WFExams[0] = averaged.release();
  w.m_WFExams[0]->Process();
  ApplyExamSideFile(*w.m_WFExams[0]);
}

// The single accepted exam F in WF0's place, as stored. When the stored exam does not load, the
// exam in memory is what the operator accepted, so WF0 becomes a copy of it instead of nothing.
void PlaceSingleAccepted(CMainWnd& w, int f)
{
  if (f <= 0 || !w.m_WFExams[f]) return;
  CWFExam* exam = LoadWFExamForDisplay(w.m_WFExams[f]->m_header.examId);
  if (!exam) {
    exam = new CWFExam(*w.m_WFExams[f]);
    exam->Process();
    ApplyExamSideFile(*exam);
  }
  w.DeleteDisplay();
  delete w.m_WFExams[0];
  w.m_WFExams[0] = exam;
}

// Exams of two eyes are stored each on its own, never linked.
bool LinkPair(CWFExam& wf, CCTExam& ct)
{
  if (!ExamsOfOneEye(wf.m_header, ct.m_header)) return false;
  wf.m_header.linkedExamId = ct.m_header.examId;
  ct.m_header.linkedExamId = wf.m_header.examId;
  return true;
}

// ---- The automatic record ----

void RecordWF(CMainWnd& w, CWFExam* exam)
{
  if (!exam || !BeginSpreadsheetRecord(w)) return;
  const CString path = OpenRecordWorkbook(RecordWorkbook::WF);
  if (!path.IsEmpty()) ExportWFExamToExcel(exam, path);
}
void RecordCT(CMainWnd& w, CCTExam* exam)
{
  if (!exam || !BeginSpreadsheetRecord(w)) return;
  const CString path = OpenRecordWorkbook(RecordWorkbook::CT);
  if (!path.IsEmpty()) ExportCTExamToExcel(exam, path);
}
// One row per wavefront exam, each paired with the topography exam.
void RecordPairs(CMainWnd& w, std::initializer_list<CWFExam*> wfs, CCTExam* ct)
{
  if (!ct) return;
  for (CWFExam* wf : wfs)
    if (wf && !ExamsOfOneEye(wf->m_header, ct->m_header)) {
      for (CWFExam* each : wfs) RecordWF(w, each);
      RecordCT(w, ct);
      return;
    }
  if (!BeginSpreadsheetRecord(w)) return;
  const CString path = OpenRecordWorkbook(RecordWorkbook::WFCT);
  if (path.IsEmpty()) return;
  for (CWFExam* wf : wfs)
    if (wf) ExportWFCTExamsToExcel(wf, ct, path);
}

void SetFlags(CMainWnd& w, std::initializer_list<int> flags)
{
  std::copy(flags.begin(), flags.end(), w.m_DisplayButtonFlags);
  w.ShowDisplayCommands();
}

// ---- The displays after storing ----

// The point review of an averaged acquisition's result.
void ShowAveragedResult(CMainWnd& w, std::unique_ptr<CWFExam> averaged, const Accepted& a)
{
  w.ApplyPanelToggle();
  w.DeleteDisplay();
  g_CurrentCTDisplay = -1;
  if (averaged)
    PlaceAveragedExam(w, std::move(averaged), a.last);
  else if (a.n == 1)
    PlaceSingleAccepted(w, a.last);
  ShowPointVerification(w);
}

void ShowWFDefault(CMainWnd& w, std::unique_ptr<CWFExam> averaged, bool averagedResult, const Accepted& a)
{
  BYTE& v = g_Settings.defaultWfDisplay;
  if (v <= 3) {
    static const int kTopographyIndex[4] = {0, 4, 1, 5};
    w.ShowWFDisplay(g_HasTopography ? kTopographyIndex[v] : v);
  } else if (v == 10) {
    w.m_OtherEyeAsk = 1;
    w.OnVfa();
  } else if (v == 12) {
    w.m_OtherEyeAsk = 1;
    w.OnCompareWF();
  } else {
    if (!WFCodeOfDialogs(v)) v = 11;
    if (averagedResult)
      ShowAveragedResult(w, std::move(averaged), a);
    else
      w.OnPoints();
  }
}

void ShowCTDefault(CMainWnd& w)
{
  BYTE& v = g_Settings.defaultCtDisplay;
  if (v <= 3) {
    w.ShowCTDisplay(v);
  } else if (v == 10) {
    w.m_OtherEyeAsk = 1;
    w.OnCTBothEyes();
  } else {
    if (!CTCodeOfDialogs(v)) v = 11;
    w.OnRings();
  }
}

// The combined default index, 0 for the codes the review does not open itself.
int CombinedDefaultIndex()
{
  BYTE& v = g_Settings.defaultWfCtDisplay;
  if (v <= 3) return v;
  if (!WFCTCodeOfDialogs(v)) v = 0;
  return 0;
}

// ---- The flows ----

void ShowCTAlone(CMainWnd& w)
{
  SetFlags(w, {0, 0, 0, 1, 1});
  w.ShowCTPanel();
  ShowCTDefault(w);
}

void StoreCTAndShow(CMainWnd& w)
{
  HideAcceptReject(w);
  StoreCT(w, w.m_CTExams[0]);
  ShowCTAlone(w);
}

// A combined pair without averaging: linked, stored, the combined display.
void CompletePair(CMainWnd& w)
{
  HideAcceptReject(w);
  CWFExam* wf = w.m_WFExams[0];
  CCTExam* ct = w.m_CTExams[0];
  const bool paired = LinkPair(*wf, *ct);
  StoreWF(w, wf);
  StoreCT(w, ct);
  if (!paired) {
    ShowCTAlone(w);
    return;
  }
  SetFlags(w, {1, 1, 1, 1, 1});
  w.ShowWFCTPanel();
  const int index = CombinedDefaultIndex();
  w.ShowCombinedDisplay(index);
}

void AcceptWF(CMainWnd& w, int i)
{
  RecordWF(w, w.m_WFExams[i]);
  const bool averaging = Averaging();
  if (averaging && i < 2) {
    StoreWF(w, w.m_WFExams[i]);
    w.m_ReviewAccepted[i] = 1;
    w.m_ReviewIndex = ++i;
    ShowWFVerification(w, i, 1);
    return;
  }
  HideAcceptReject(w);
  w.m_ReviewAccepted[i] = 1;
  std::unique_ptr<CWFExam> averaged;
  Accepted a;
  const bool result = averaging && i == 2;
  if (result) {
    a = CountAccepted(w);
    if (a.n >= 2) {
      averaged = BuildAveragedExam(w, a);
      StoreAveragedExam(w, *averaged);
    }
  }
  StoreWF(w, w.m_WFExams[i]);
  SetFlags(w, {0, 0, 1, 1, 1});
  w.ShowWFPanel();
  ShowWFDefault(w, std::move(averaged), result, a);
}

void AcceptCT(CMainWnd& w)
{
  if (g_Settings.autoExcelRecord == 1 && !w.m_ExcelRecordDone) {
    RecordCT(w, w.m_CTExams[0]);
    w.m_ExcelRecordDone = 1;
  }
  if (ColorImageTaken() && w.m_DisplayId == kCTReviewDisplayId) {
    ShowColorReview(w, kColorReviewCTDisplayId);
    return;
  }
  StoreCTAndShow(w);
}

void AcceptPair(CMainWnd& w)
{
  if (g_Settings.autoExcelRecord == 1) {
    ++w.m_CombinedAcceptCount;
    // The second Accept is the topography exam's: the pair is complete for the record.
    if (!w.m_ExcelRecordDone && w.m_CombinedAcceptCount == 2) {
      RecordPairs(w, {w.m_WFExams[0]}, w.m_CTExams[0]);
      w.m_ExcelRecordDone = 1;
    }
  }
  if (w.m_DisplayId == kPointsDisplayId) {
    w.OnRings();
    return;
  }
  if (w.m_DisplayId == kCTReviewDisplayId && ColorImageTaken()) {
    ShowColorReview(w, kColorReviewPairDisplayId);
    return;
  }
  CompletePair(w);
}

void AcceptAveragedPair(CMainWnd& w, int i)
{
  switch (w.m_DisplayId) {
  case kPointsDisplayId:
    w.m_ReviewAccepted[i] = 1;
    if (i < 2) {
      w.m_ReviewIndex = ++i;
      ShowWFVerification(w, i, 1);
    } else {
      w.OnRings();
    }
    break;
  case kCTReviewDisplayId:
    if (ColorImageTaken()) {
      ShowColorReview(w, kColorReviewPairDisplayId);
      break;
    }
    [[fallthrough]];
  case kColorReviewPairDisplayId:
    HideAcceptReject(w);
    w.CompleteCombinedAveraging();
    break;
  default: break;
  }
}

// Another workstation may have deleted the patient while his exams were taken. Every save of the
// review would be refused, each with its message, so the review ends before anything is stored
// or recorded: told once, the exams dropped, the patient list as stored now.
bool EndReviewIfPatientGone(CMainWnd& w)
{
  if (IsPatientStillStored(w, w.m_CurrentPatient.id)) return false;
  BackFromDisplay(w);
  w.BackToPatientPage();
  w.FillPatientList();
  return true;
}

void RunReviewCommand(CMainWnd& w, UINT id)
{
  switch (id) {
  case 1040: w.OnAcceptExam(); break;
  case 1041: w.OnRejectExam(); break;
  case 1042: w.OnToggle(); break;
  case 1043: w.OnPoints(); break;
  case 1050: w.OnRings(); break;
  default: break;
  }
}

}  // namespace

void CMainWnd::OnAcceptExam()
{
  if (EndReviewIfPatientGone(*this)) return;
  const int i = std::clamp(m_ReviewIndex, 0, 2);
  if (m_WFExams[i] && !m_CTExams[0])
    AcceptWF(*this, i);
  else if (!m_WFExams[0]) {
    if (m_CTExams[0]) AcceptCT(*this);
  } else if (m_CTExams[0]) {
    if (Averaging())
      AcceptAveragedPair(*this, i);
    else
      AcceptPair(*this);
  }
}

void CMainWnd::OnRejectExam()
{
  if (EndReviewIfPatientGone(*this)) return;
  const int i = std::clamp(m_ReviewIndex, 0, 2);
  const bool averaging = Averaging();
  if (m_DisplayId == kColorReviewCTDisplayId && m_CTExams[0]) {
    m_CTExams[0]->m_colorImage.Clear();
    StoreCTAndShow(*this);
    return;
  }
  if (m_DisplayId == kColorReviewPairDisplayId && m_CTExams[0] && m_WFExams[0]) {
    m_CTExams[0]->m_colorImage.Clear();
    if (averaging) {
      HideAcceptReject(*this);
      CompleteCombinedAveraging();
    } else {
      CompletePair(*this);
    }
    return;
  }
  if (averaging && m_DisplayId == kPointsDisplayId && i < 2 && m_WFExams[i + 1]) {
    m_ReviewAccepted[i] = 0;
    m_ReviewIndex = i + 1;
    ShowWFVerification(*this, i + 1, 1);
    return;
  }
  if (averaging && m_DisplayId == kPointsDisplayId && i == 2) {
    m_ReviewAccepted[2] = 0;
    const Accepted a = CountAccepted(*this);
    if (m_WFExams[0] && m_CTExams[0]) {
      if (a.n > 0)
        OnRings();
      else
        BackFromDisplay(*this);
      return;
    }
    if (a.n == 0) {
      BackFromDisplay(*this);
      return;
    }
    std::unique_ptr<CWFExam> averaged;
    if (a.n >= 2) {
      averaged = BuildAveragedExam(*this, a);
      StoreAveragedExam(*this, *averaged);
    }
    HideDisplayPage();
    SetFlags(*this, {0, 0, 1, 1, 1});
    ShowWFPanel();
    ShowAveragedResult(*this, std::move(averaged), a);
      return;
  }
  BackFromDisplay(*this);
}

void CMainWnd::CompleteCombinedAveraging()
{
  CCTExam* ct = m_CTExams[0];
  if (!ct) return;
  const Accepted a = CountAccepted(*this);
  std::unique_ptr<CWFExam> averaged;
  bool paired = false;
  if (a.n >= 2) {
    averaged = BuildAveragedExam(*this, a);
    paired = LinkPair(*averaged, *ct);
  } else if (a.n == 1) {
    paired = LinkPair(*m_WFExams[a.last], *ct);
  }
  for (int k = 0; k < 3; ++k)
    if (m_ReviewAccepted[k]) StoreWF(*this, m_WFExams[k]);
  if (averaged) StoreAveragedExam(*this, *averaged);
  StoreCT(*this, ct);
  if (!m_ExcelRecordDone) {
    if (averaged)
      RecordPairs(*this, {averaged.get()}, ct);
    else
      RecordPairs(*this, {m_ReviewAccepted[0] ? m_WFExams[0] : nullptr, m_ReviewAccepted[1] ? m_WFExams[1] : nullptr,
                          m_ReviewAccepted[2] ? m_WFExams[2] : nullptr},
                  ct);
    m_ExcelRecordDone = 1;
  }
  if (!paired) {
    ShowCTAlone(*this);
    return;
  }
  SetFlags(*this, {1, 1, 1, 1, 1});
  ShowWFCTPanel();
  const int index = CombinedDefaultIndex();
  if (averaged) {
    // The combined screens read the scan of the exam shown; the average has only its fit.
    const CWFExam& last = *m_WFExams[a.last];
    averaged->m_points = last.m_points;
    averaged->m_signalStorage = 1;
    PlaceAveragedExam(*this, std::move(averaged), a.last);
  } else if (a.n == 1) {
    PlaceSingleAccepted(*this, a.last);
  }
  ShowCombinedDisplay(index);
}

void CMainWnd::OnToggle()
{
  switch (m_PanelKind) {
  case 0:
    HideWFPanel();
    ShowCTPanel();
    m_PendingTitle = 12;
    break;
  case 1:
    HideCTPanel();
    ShowWFCTPanel();
    m_PendingTitle = 23;
    break;
  case 2:
    HideWFCTPanel();
    ShowWFPanel();
    m_PendingTitle = 31;
    break;
  default: break;
  }
}

void CMainWnd::OnPoints()
{
  if (m_DisplayId == kPointsDisplayId) return;
  ApplyPanelToggle();
  DeleteDisplay();
  g_CurrentCTDisplay = -1;
  ShowPointVerification(*this);
}

void CMainWnd::OnRings()
{
  ResetCTPlanState();
  if (m_DisplayId == kCTReviewDisplayId) return;
  DeleteDisplay();
  ApplyPanelToggle();
  g_CurrentCTDisplay = -1;
  m_Display = CreateDisplayWindow("CCTSingleVrfWnd", Request(*this, kCTVerificationRecords));
  HideOverlay(*this);
  m_DisplayId = kCTReviewDisplayId;
  MarkShownDisplay();
}

void CMainWnd::ApplyPanelToggle()
{
  CString& d = m_DicomRecord.StudyDescription;
  switch (m_PendingTitle) {
  case 12: d = d == L"OD Wavefront" ? L"OD Corneal Topography" : L"OS Corneal Topography"; break;
  case 23: d = d == L"OD Corneal Topography" ? L"OD Wavefront and Corneal Topography" : L"OS Wavefront and Corneal Topography"; break;
  case 31: d = d == L"OD Wavefront and Corneal Topography" ? L"OD Wavefront" : L"OS Wavefront"; break;
  default: return;
  }
  m_PendingTitle = 0;
}

void CMainWnd::ResetCTPlanState()
{
  CCTExam* ct = m_CTExams[0];
  if (!ct) return;
  CPreopToricData& p = ct->m_preopToric;
  p.valid = 0;
  p.savedUseAdjustment = p.useAdjustment;
  p.useAdjustment = 0;
}

void CMainWnd::RegisterReviewCommands()
{
  for (UINT id : {1040u, 1041u, 1042u, 1043u, 1050u}) SetMainWndCommandHook(id, &RunReviewCommand);
}
