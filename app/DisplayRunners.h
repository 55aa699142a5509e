// What the display runners share with View Exams, the back step and the tests: the lists of
// exams combined into a shown exam, the exam pickers (replaceable, so that tests answer them),
// the exam preparation both View Exams and a task start run, and the back step from a display.
#pragma once

#include "app/ExamPage.h"
#include "database/ExamSourceLists.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CMainWnd;
class CWnd;
class CWFExam;
class CCTExam;

// GUIDs of the exams combined into the shown exams, in display order (the counts live with the
// exam page, which clears them at every selection): the multi-exam view and the second exam of
// the both-eye screens, and the second exam of the wavefront comparison.
// They are the lists the pickers and the screens read.
constexpr int kMaxListedExams = kMaxSourceExams;
inline auto& g_MultiExamGuidsOD = g_BothEyeSourceIdsOD;
inline auto& g_MultiExamGuidsOS = g_BothEyeSourceIdsOS;
inline auto& g_CompareExamGuidsOD = g_CompareSourceIdsOD;
inline auto& g_CompareExamGuidsOS = g_CompareSourceIdsOS;
inline int& g_CompareExamCountOD = g_CompareSourceCountOD;
inline int& g_CompareExamCountOS = g_CompareSourceCountOS;

// One exam picked of the patient's exams: kind 1 wavefront, 2 topography; eye 1 right, 2 left,
// 5 either; currentNumber the "#" of the row selected in the exam list of the first exam's eye.
// IDOK with chosen (and, where several may be picked, count and list filled), else IDCANCEL.
struct ExamPick {
  GUID chosen = GUID_NULL;
  int count = 0;
  GUID list[kMaxListedExams] = {};
};
using ExamPicker = int (*)(CMainWnd& wnd, int currentNumber, int kind, int eye, ExamPick& pick);
extern ExamPicker g_PickExam;
int RunExamPicker(CMainWnd& wnd, int currentNumber, int kind, int eye, ExamPick& pick);
// A wavefront and a topography exam of the fellow eye (eye 1 right, 2 left).
using TwoExamPicker = int (*)(CMainWnd& wnd, int eye, int wfCount, int ctCount, GUID& wf, GUID& ct);
extern TwoExamPicker g_PickTwoExams;
int RunTwoExamPicker(CMainWnd& wnd, int eye, int wfCount, int ctCount, GUID& wf, GUID& ct);
// Fills the measured cylinders and axes of the topography exam's pre-operative record before
// the toric alignment check opens; set at start-up.
extern void (*g_FillToricCheck)(CMainWnd& wnd, CCTExam& exam);
// That filling, as the toric planner does it too: the Sim K pair, the corneal pair at 4 mm and,
// with a shown wavefront exam, the entire-eye pair at up to 4 mm.
void FillMeasuredToric(CMainWnd& wnd, CCTExam& exam);

// A stored exam loaded and processed for display, the wavefront one with its side file; null
// when it does not load.
CWFExam* LoadWFExamForDisplay(const GUID& id);
CCTExam* LoadCTExamForDisplay(const GUID& id);
// The average of the listed stored exams, each loaded for display; null when any does not load.
CWFExam* LoadAveragedWFExam(const GUID* ids, int count);
// 1 for the right-eye codes (1, 4).
int IsRightEye(int eye);
// The program's information box, on top of every window.
void Information(const wchar_t* text);

// The exam preparation shared by View Exams and a task start: the display records checked, the
// exam page left for the display page, the study values set and every loaded exam processed.
// Destroys and frees a window the main window owns, and forgets it.
void DeleteWnd(CWnd*& wnd);
// The wait cursor for as long as it lives.
struct WaitCursor {
  WaitCursor();
  ~WaitCursor();
};

void BeginExamDisplay(CMainWnd& wnd);
// Damaged overview and lens-selection record groups get copies of the standard records.
void RepairOverviewRecords();
// Every loaded exam processed, the wavefront ones with their side files.
void ProcessLoadedExams(CMainWnd& wnd);
// Study date and time, referring physician and institution from the first exams.
void SetStudyValues(CMainWnd& wnd);
// The automatic spreadsheet record of the selected exams (one wait for the workbook).
void WriteSelectionRecord(CMainWnd& wnd);

// Back from the exam display to the exam list: the windows go, the exams are freed.
void BackFromDisplay(CMainWnd& wnd);
// The display commands and View Exams under their command ids.
void RegisterDisplayRunners();
void RegisterViewExams();
