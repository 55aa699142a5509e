// "View Exams": the selected rows of the four exam lists become an exam display. The exams are
// loaded, prepared (processing, side files, repaired measuring tools, study values), recorded
// in the automatic spreadsheet, combined by series, and the display the selection and the
// default-display settings call for is opened.
#include "app/DisplayRunners.h"
#include "app/DisplayFactory.h"
#include "app/DisplayTables.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "app/SpreadsheetRecord.h"

#include "database/Clinic.h"
#include "database/Database.h"
#include "database/Physician.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "export/excel/CTExamSheet.h"
#include "export/excel/WFCTExamSheet.h"
#include "export/excel/WFExamSheet.h"
#include "platform/base/MessageBox.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const wchar_t kOrlithScanText[] =
  L"The scan size is less than 2.50mm and cannot be used to generate the Orlith Index.\n Please re-acquire the exam if a OLX is desired.";

CString PhysicianOf(const CExamHeader& h)
{
  // A null id or an unknown physician gives an empty text, which SetStudyValues takes as a reason
  // to ask the topography exam instead.
  if (h.physicianId == GUID_NULL) return CString();
  CPhysician* p = theDatabase.FindPhysician(h.physicianId);
  return p ? p->lastName + L". " + p->firstName : CString();
}
CString ClinicOf(const CExamHeader& h)
{
  if (h.clinicId == GUID_NULL) return CString();
  CClinic* c = theDatabase.FindClinic(h.clinicId);
  return c ? c->name : CString();
}
CString DateText(const CExamHeader& h)
{
  CString t;
  t.Format(L"%04i%02i%02i", h.year, h.month, h.day);
  return t;
}
CString TimeText(const CExamHeader& h)
{
  CString t;
  // The fixed width makes text order the same as time order, on which SetStudyValues relies:
  // 09:05:00 becomes 090500 and sorts before 101500.
  t.Format(L"%02i%02i%02i", h.hour, h.minute, h.second);
  return t;
}

// A measuring tool is broken in either image: its flag goes in both, and the exam is stored
// again. The tools' points are µm from the image centre, so a linear ruler anywhere is valid
// unless its two ends coincide.
void RepairMeasuringTools(CCTExam& exam)
{
  CEyeImage* images[2] = {&exam.m_eyeImage, &exam.m_colorImage};
  // Gathers over the three repairs below, so the exam is stored at most once, and not at all when
  // nothing was broken.
  bool changed = false;
  auto repair = [&](auto broken, auto clear) {
    if (!broken(*images[0]) && !broken(*images[1])) return;
    for (CEyeImage* im : images) clear(*im);
    changed = true;
  };
  // Only a tool that is set is tested; a zero radius with the flag off is left alone.
  repair([](const CEyeImage& im) { return im.m_diskSet && im.m_diskR <= 0.0; }, [](CEyeImage& im) { im.m_diskSet = 0; });
  repair([](const CEyeImage& im) { return im.m_radialRulerSet && im.m_radialRulerR <= 0.0; },
         [](CEyeImage& im) { im.m_radialRulerSet = 0; });
  repair(
    [](const CEyeImage& im) {
      return im.m_linearRulerSet && im.m_linearRulerX1 == im.m_linearRulerX2 && im.m_linearRulerY1 == im.m_linearRulerY2;
    },
    [](CEyeImage& im) { im.m_linearRulerSet = 0; });
  if (changed) theDatabase.SaveCTExam(exam);
}

// Two or more wavefront exams of one eye and nothing else: one exam per run of equal series
// numbers, a run of several averaged.
void CombineSeries(CMainWnd& w)
{
  // The eye, 0 for OD and 1 for OS, which is also its index in m_LoadedCount. It stays -1 unless
  // exactly one eye has several wavefront exams and the other has none.
  int k = -1;
  if (w.m_LoadedCount[0] > 1 && w.m_LoadedCount[1] == 0) k = 0;
  if (w.m_LoadedCount[1] > 1 && w.m_LoadedCount[0] == 0) k = 1;
  if (k < 0 || w.m_CTCount != 0) return;
  const int n = w.m_WFCount;
  // Runs are found by comparing neighbours, so equal series numbers must lie side by side. The
  // stable sort keeps the loaded order within a series.
  std::stable_sort(w.m_WFExams, w.m_WFExams + n,
                   [](const CWFExam* a, const CWFExam* b) { return a->m_header.seriesNumber < b->m_header.seriesNumber; });
  GUID* guids = k == 0 ? g_MultiExamGuidsOD : g_MultiExamGuidsOS;
  // Noted before the exams are replaced: the list holds the id of each exam that went in, not one
  // per averaged run.
  for (int i = 0; i < n; ++i) guids[i] = w.m_WFExams[i]->m_header.examId;
  (k == 0 ? g_MultiExamCountOD : g_MultiExamCountOS) = n;
  std::vector<CWFExam*> combined;
  for (int start = 0; start < n;) {
    // Series numbers 1, 1, 2 give the runs 0 to 1 and 2 alone: one average and one copy, so three
    // exams become two.
    int end = start + 1;
    while (end < n && w.m_WFExams[end]->m_header.seriesNumber == w.m_WFExams[start]->m_header.seriesNumber) ++end;
    auto* e = new CWFExam();
    if (end - start == 1) {
      *e = *w.m_WFExams[start];
    } else {
      Matrix<CWFExam*> run;
      run.Create(end - start);
      for (int i = start; i < end; ++i) run[i - start] = w.m_WFExams[i];
      e->Average(run);
    }
    combined.push_back(e);
    start = end;
  }
  // The copies and averages read the loaded exams, so these may be freed only now, and the results
  // are put in their place afterwards.
  w.FreeExams();
  for (size_t i = 0; i < combined.size(); ++i) w.m_WFExams[i] = combined[i];
  // Both counts must follow, as StudyDescription and OpenDisplay choose by them. Four exams of a
  // single series leave a count of 1 and open as one wavefront exam.
  w.m_LoadedCount[k] = w.m_WFCount = (int)combined.size();
}

// Names the study from the loaded and selected counts; the first match wins, and a mixture that
// fits none gives an empty text. It reads the counts after CombineSeries, so an averaged series
// counts as one exam.
CString StudyDescription(const CMainWnd& w)
{
  const int W = w.m_WFCount, C = w.m_CTCount;
  const int odWF = w.m_LoadedCount[0], osWF = w.m_LoadedCount[1], odCT = w.m_LoadedCount[2], osCT = w.m_LoadedCount[3];
  // The selected count is tested, not C: a topography pair that was loaded but not chosen leaves
  // the study a plain wavefront one.
  if (W == 1 && w.m_SelCTTotal == 0) return odWF == 1 ? L"OD Wavefront" : L"OS Wavefront";
  if (odWF == 1 && osWF == 1 && C == 0) return L"OU Wavefront";
  if (odWF > 1 && osWF == 0) return L"Multi OD Wavefront";
  if (odWF == 0 && osWF > 1) return L"Multi OS Wavefront";
  if (w.m_SelWFTotal == 0 && C == 1) return odCT == 1 ? L"OD Corneal Topography" : L"OS Corneal Topography";
  if (odCT == 1 && osCT == 1 && W == 0) return L"OU Corneal Topography";
  if (W == 1 && C == 1) return odCT == 1 ? L"OD Wavefront and Corneal Topography" : L"OS Wavefront and Corneal Topography";
  return CString();
}

void ApplyFlags(CMainWnd& w, int toggle, int planner, int lensOrder, int edit, int exportData)
{
  // The argument order is the layout of m_DisplayButtonFlags. ShowDisplayCommands comes after the
  // copy, so that it finds the new flags.
  const int flags[5] = {toggle, planner, lensOrder, edit, exportData};
  std::copy(flags, flags + 5, w.m_DisplayButtonFlags);
  w.ShowDisplayCommands();
}

void EnableButton(CMainWnd& w, int id, int enabled)
{
  // A button that does not exist is passed over.
  if (CBtn* b = w.Button(id)) {
    b->m_Enabled = enabled;
    b->Repaint();
  }
}

// A single wavefront exam, perhaps with its stored topography pair.
void ShowSingleWF(CMainWnd& w)
{
  // 1 when the topography pair came along; it switches the toggle and planner flags on.
  const int t = w.m_CTCount == 1 ? 1 : 0;
  ApplyFlags(w, t, t, 1, 1, 1);
  w.ShowWFPanel();
  // This edition has its own display setting and returns before the general one is looked at. A
  // value outside 0 to 3 opens no display.
  if (g_IsQuenbyEdition) {
    // Takes back what the two-eye branch of OpenDisplay sets, where the pair is fixed and the same
    // three buttons are disabled.
    w.m_PairFixed = 0;
    for (int id : {1043, 1048, 1044}) EnableButton(w, id, 1);
    w.m_OtherEyeAsk = 1;
    switch (g_NewSettings.quenbyDisplay) {
    case 0: w.OnPoints(); break;
    case 1: w.ShowWFDisplay(1); break;
    case 2: w.ShowWFDisplay(0); break;
    case 3: w.OnVfa(); break;
    default: break;
    }
    return;
  }
  // A reference into the settings: a value without a case, such as 7, is itself changed to 11 in
  // the default branch.
  BYTE& v = g_Settings.defaultWfDisplay;
  switch (v) {
  case 0: w.ShowWFDisplay(0); break;
  case 1: w.m_OtherEyeAsk = 1; w.ShowWFDisplay(4); break;
  case 2: w.m_OtherEyeAsk = 1; w.ShowWFDisplay(1); break;
  case 3: w.m_OtherEyeAsk = 1; w.ShowWFDisplay(5); break;
  case 4: {
    w.m_DisplayId = kDofSummaryDisplayId;
    // The old display goes first, because m_Display is overwritten below.
    w.DeleteDisplay();
    DisplayRequest r = MainDisplayRequest(w, RecordsOf(Records::DepthOfFocus));
    r.wf[0] = w.m_WFExams[0];
    r.variant = 4;
    w.m_Display = CreateDisplayWindow("CWFSingleSumWnd", r);
    w.MarkShownDisplay();
    break;
  }
  case 10: w.m_OtherEyeAsk = 1; w.OnVfa(); break;
  case 12: w.m_OtherEyeAsk = 1; w.OnCompareWF(); break;
  case 13: w.ShowWFDisplay(3); break;
  case 14: w.ShowWFDisplay(6); break;
  default:
    w.m_OtherEyeAsk = 1;
    v = 11;
    w.OnPoints();
    break;
  }
}

void ShowMultiExamView(CMainWnd& w)
{
  ApplyFlags(w, 0, 0, 0, 0, 0);
  g_CurrentCTDisplay = -1;
  if (w.m_OverlayWnd) w.m_OverlayWnd->ShowWindow(SW_HIDE);
  w.DeleteDisplay();
  DisplayRequest r = MainDisplayRequest(w, &g_Settings.maps[25]);
  // The array goes in with its count, as the number of exams varies here; the single display fills
  // only wf[0].
  r.wfList = w.m_WFExams;
  r.wfCount = w.m_WFCount;
  w.m_Display = CreateDisplayWindow("CWFMultiSumWnd", r);
  w.m_DisplayId = kMultiExamDisplayId;
  w.MarkShownDisplay();
}

void ShowSingleCT(CMainWnd& w)
{
  const int t = w.m_WFCount == 1 ? 1 : 0;
  ApplyFlags(w, t, t, t, 1, 1);
  w.ShowCTPanel();
  // A reference again. Values 0 to 4 are display numbers as they stand, 10 and 12 have their own
  // commands, and the rest is set to 11, so a stored 8 opens the rings.
  BYTE& v = g_Settings.defaultCtDisplay;
  if (v <= 4) {
    w.ShowCTDisplay(v);
    return;
  }
  w.m_OtherEyeAsk = 1;
  if (v == 10) {
    w.OnCTBothEyes();
  } else if (v == 12) {
    w.OnCompareCT();
  } else {
    v = 11;
    w.OnRings();
  }
}

// The Orlith default with a scan too small for it: the first other combined display the panel
// offers, or the exam list.
void OrlithScanCheck(CMainWnd& w, int v)
{
  // The diameter is in µm: 2500.0 is the 2.50mm of the message, and a scan of exactly that size
  // passes. A missing wavefront exam is treated as too small.
  if (w.m_WFExams[0] && w.m_WFExams[0]->m_scanDiameter >= 2500.0) {
    w.ShowCombinedDisplay(v);
    return;
  }
  MessageBox(nullptr, kOrlithScanText, L"Information", MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL);
  int slot = -1;
  // The lowest slot that is switched on wins, and 5 and 6 are passed over: with 2, 6 and 7 on,
  // slot becomes 2. It stays -1 when no other slot is on.
  for (int i = 0; i <= 8 && slot < 0; ++i)
    if (i != 5 && i != 6 && g_NewSettings.wfCtDisplaySelection[i]) slot = i;
  if (slot < 0) {
    w.m_Page = 3;
    w.OnBack();
    return;
  }
  CString name = slot == 3 ? CString(L"OU Overview")
                 : slot == 4 ? CString(L"IOL Selection Analysis")
                             : g_Settings.GetDisplayName(2, slot == 8 ? 3 : slot == 7 ? 4 : slot);
  MessageBox(nullptr, L"System will transform to " + name, L"Information", MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL);
  if (slot == 4)
    w.OnOUOverview();
  else
    w.ShowCombinedDisplay(slot);
}

// A wavefront and a topography exam of one eye, both selected.
void ShowCombined(CMainWnd& w)
{
  ApplyFlags(w, 1, 1, 1, 1, 1);
  w.ShowWFCTPanel();
  BYTE& v = g_Settings.defaultWfCtDisplay;
  if (g_HasTopography) {
    // The setting is a menu position here, not a display number: 4 opens display 11, 8 opens 7, 9
    // opens 8 and 11 opens 12. A value above 11 is stored back as 6 and so goes through the scan
    // check.
    if (v > 11) v = 6;
    switch (v) {
    case 0: case 1: case 2: case 3: case 5: w.ShowCombinedDisplay(v); break;
    case 4: w.ShowCombinedDisplay(11); break;
    case 6: case 10: OrlithScanCheck(w, v); break;
    case 7: w.OnOUOverview(); break;
    case 8: w.ShowCombinedDisplay(7); break;
    case 9: w.ShowCombinedDisplay(8); break;
    case 11: w.ShowCombinedDisplay(12); break;
    default: break;
    }
    return;
  }
  // Without topography the positions end at 7. A setting of 10, which is valid in the branch
  // above, is stored back as 6 and opened directly, with no scan check.
  if (v > 7) {
    v = 6;
    w.ShowCombinedDisplay(6);
  } else if (v == 4) {
    w.OnIolSelection();
  } else if (v == 7) {
    w.OnOUOverview();
  } else {
    w.ShowCombinedDisplay(v);
  }
}

// Picks the display from the counts, and the order of the tests matters. One chosen wavefront exam
// with an unselected topography pair has W and C both 1; it must be caught by the first test, or
// it would open as a combined display. When nothing fits, the old display is removed and the id
// set to 0.
void OpenDisplay(CMainWnd& w)
{
  const int W = w.m_WFCount, C = w.m_CTCount;
  const int odWF = w.m_LoadedCount[0], osWF = w.m_LoadedCount[1], odCT = w.m_LoadedCount[2], osCT = w.m_LoadedCount[3];
  if (W == 1 && w.m_SelCTTotal == 0) {
    ShowSingleWF(w);
  } else if (odWF == 1 && osWF == 1 && C == 0) {
    ApplyFlags(w, 0, 0, 0, 0, 1);
    w.m_OtherEyeAsk = 0;
    if (g_IsQuenbyEdition) {
      w.m_PairFixed = 1;
      for (int id : {1043, 1048, 1044}) EnableButton(w, id, 0);
      w.ShowWFPanel();
      // Only setting 3 keeps its own display for two eyes; 0, 1 and 2 all open display 1.
      if (g_NewSettings.quenbyDisplay == 3)
        w.OnVfa();
      else
        w.ShowWFDisplay(1);
    } else {
      w.OnVfa();
    }
  } else if (((odWF > 1 && osWF == 0) || (osWF > 1 && odWF == 0)) && C == 0) {
    ShowMultiExamView(w);
  } else if (w.m_SelWFTotal == 0 && C == 1) {
    // Decided by the selected count, so a wavefront exam loaded merely as the pair does not keep
    // the topography exam from its own display.
    ShowSingleCT(w);
  } else if (W == 0 && odCT == 1 && osCT == 1) {
    ApplyFlags(w, 0, 0, 0, 0, 1);
    w.m_OtherEyeAsk = 0;
    w.OnCTBothEyes();
  } else if (W == 1 && C == 1) {
    ShowCombined(w);
  } else {
    w.DeleteDisplay();
    w.m_DisplayId = 0;
  }
}

void RunViewExams(CMainWnd& w, UINT) { w.OnViewExams(); }

}  // namespace

// Turns the window to the display page and makes the loaded exams ready; it has to run before a
// display is opened. SetStudyValues reads only the exam headers, so it can go ahead of the
// processing.
void BeginExamDisplay(CMainWnd& w)
{
  g_Settings.ResetFixedDisplayMaps();
  RepairOverviewRecords();
  w.HideExamPage();
  w.m_Page = 3;
  w.Invalidate(FALSE);
  SetStudyValues(w);
  ProcessLoadedExams(w);
}

void RepairOverviewRecords()
{
  for (Records group : {Records::OUOverview, Records::IolSelection}) {
    CMapSettings* r = RecordsOf(group);
    // The first record's type speaks for the whole group: 1 to 52 leaves all of it alone, while 0
    // or 53 has its first three records filled again from the general maps.
    if (r[0].type >= 1 && r[0].type <= 52) continue;
    r[0] = g_Settings.maps[27];
    r[1] = g_Settings.maps[4];
    r[2] = g_Settings.maps[6];
    // Set on the group's own copy; maps[6] keeps its letter size.
    r[2].letterSize = 100;
  }
}

void ProcessLoadedExams(CMainWnd& w)
{
  for (int i = 0; i < w.m_WFCount; ++i) {
    if (!w.m_WFExams[i]) continue;
    // Done for each loaded exam before CombineSeries runs, so the averages are made from processed
    // exams.
    w.m_WFExams[i]->Process();
    ApplyExamSideFile(*w.m_WFExams[i]);
  }
  // In every edition: the simplified one shows a wavefront exam's topography pair too (the
  // both-eye overview), and an unprocessed exam there gives empty maps and blank values.
  for (int i = 0; i < w.m_CTCount; ++i)
    if (w.m_CTExams[i]) w.m_CTExams[i]->Process();
}

// Fills the physician, clinic and study time from the first exam of each kind. The wavefront
// exam's names come first and the topography exam fills what is still empty, while date and time
// come from the earlier of the two.
void SetStudyValues(CMainWnd& w)
{
  DicomPatientRecord& d = w.m_DicomRecord;
  const CWFExam* wf = w.m_WFCount > 0 ? w.m_WFExams[0] : nullptr;
  const CCTExam* ct = w.m_CTCount > 0 ? w.m_CTExams[0] : nullptr;
  // The values of exams shown before do not carry over.
  d.PerformingPhysicianName.Empty();
  d.InstitutionName.Empty();
  if (wf) {
    d.PerformingPhysicianName = PhysicianOf(wf->m_header);
    d.InstitutionName = ClinicOf(wf->m_header);
  }
  if (ct) {
    if (d.PerformingPhysicianName.IsEmpty()) d.PerformingPhysicianName = PhysicianOf(ct->m_header);
    if (d.InstitutionName.IsEmpty()) d.InstitutionName = ClinicOf(ct->m_header);
  }
  if (!wf && !ct) return;
  // Packs the date into a number that sorts by day: 9 March 2021 gives 20210309. A missing exam
  // gives 30000000, later than a real exam date, so the other exam is chosen.
  auto date = [](const CExamHeader* h) { return h ? h->year * 10000 + h->month * 100 + h->day : 30000000; };
  const CExamHeader* hw = wf ? &wf->m_header : nullptr;
  const CExamHeader* hc = ct ? &ct->m_header : nullptr;
  const int dw = date(hw), dc = date(hc);
  bool useCT = dc < dw;
  // On the same day the times decide. Only a strictly later wavefront exam yields to the
  // topography exam; at equal times the wavefront exam is used.
  if (dc == dw && hw && hc) useCT = TimeText(*hw).Compare(TimeText(*hc)) > 0;
  const CExamHeader& h = useCT ? *hc : *hw;
  d.StudyDate = DateText(h);
  d.StudyTime = TimeText(h);
}

void WriteSelectionRecord(CMainWnd& w)
{
  // The selected counts decide, not the loaded ones, so a pair that was only loaded does not turn
  // the row into a combined one. One wavefront with two topography exams matches no workbook and
  // writes nothing.
  const int selWF = w.m_SelWFTotal, selCT = w.m_SelCTTotal;
  RecordWorkbook which;
  if (selWF > 0 && selCT == 0)
    which = RecordWorkbook::WF;
  else if (selCT > 0 && selWF == 0)
    which = RecordWorkbook::CT;
  else if (selWF == 1 && selCT == 1)
    which = RecordWorkbook::WFCT;
  else
    return;
  // Comes before the workbook is looked for, so that with the option off the operator is not asked
  // to close a file.
  if (!BeginSpreadsheetRecord(w)) return;
  const CString path = OpenRecordWorkbook(which);
  if (path.IsEmpty()) return;
  if (which == RecordWorkbook::WF) {
    // Bounded by both counts: an exam loaded beyond the selected number gets no row, and the loop
    // stays within what was loaded.
    for (int i = 0; i < std::min(selWF, w.m_WFCount); ++i)
      if (w.m_WFExams[i]) ExportWFExamToExcel(w.m_WFExams[i], path);
  } else if (which == RecordWorkbook::CT) {
    for (int i = 0; i < std::min(selCT, w.m_CTCount); ++i)
      if (w.m_CTExams[i]) ExportCTExamToExcel(w.m_CTExams[i], path);
  } else if (w.m_WFExams[0] && w.m_CTExams[0]) {
    ExportWFCTExamsToExcel(w.m_WFExams[0], w.m_CTExams[0], path);
  }
}

// Runs the whole command, and its order counts. The spreadsheet rows are written before
// CombineSeries, while each exam still stands alone; the description and the display come after
// it, because they read the combined counts.
void CMainWnd::OnViewExams()
{
  m_RunningTask = -1;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (!CheckAndLoadSelection()) {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return;
  }
  BeginExamDisplay(*this);
  if (!g_IsQuenbyEdition) {
    // Covers the selected topography exams only; one loaded merely as a wavefront exam's pair is
    // neither repaired nor stored again here.
    for (int i = 0; i < std::min(m_SelCTTotal, m_CTCount); ++i)
      if (m_CTExams[i]) RepairMeasuringTools(*m_CTExams[i]);
  }
  WriteSelectionRecord(*this);
  CombineSeries(*this);
  m_DicomRecord.StudyDescription = StudyDescription(*this);
  OpenDisplay(*this);
  m_PendingTitle = 0;
  // Set for exactly one OD wavefront and one OD topography exam; OS pairs leave it 0.
  m_OdPairLoaded = m_LoadedCount[0] == 1 && m_LoadedCount[2] == 1 ? 1 : 0;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void RegisterViewExams() { SetMainWndCommandHook(1023, &RunViewExams); }
