// The display runners: from the loaded exams, the edition, the running task and the settings
// records, which summary window is built with which records; the screens that need a second
// exam ask for it; the custom tasks run their slots through the same runners.
#include "app/DisplayRunners.h"

#include "app/DisplayFactory.h"
#include "app/DisplayTables.h"
#include "app/ExamPage.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"

#include "database/Database.h"
#include "database/SelectExamDlg.h"
#include "database/SelectTwoExamDlg.h"
#include "display/DispWnd.h"
#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <cwchar>
#include <memory>
#include <vector>

void Information(const wchar_t* text)
{
  // The box has no owner window, so MB_TASKMODAL is what blocks the program's other windows on
  // this thread until it is answered.
  MessageBox(nullptr, text, L"Information", MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_TASKMODAL);
}

ExamPicker g_PickExam = &RunExamPicker;
TwoExamPicker g_PickTwoExams = &RunTwoExamPicker;
void (*g_FillToricCheck)(CMainWnd& wnd, CCTExam& exam) = nullptr;

namespace {

const wchar_t kOrlithScanText[] =
  L"The scan size is less than 2.50mm and cannot be used to generate the Orlith Index.\n Please re-acquire the exam if a OLX is desired.";
const wchar_t kOrlithPatientScanText[] =
  L"The scan size is less than 2.50mm and cannot be used to generate the Orlith Index.\nPlease re-acquire the exam if a OLX is desired.";
// Equals the 2.50 mm of the two messages above. The test is a strict less-than, so 2500 passes and
// 2499 is refused.
constexpr double kOrlithMinScan = 2500.0;  // µm

void LoadFailed() { MessageBox(nullptr, L"Failed to load exams.", L"Error", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL); }

void HideOverlay(CMainWnd& w)
{
  if (w.m_OverlayWnd) w.m_OverlayWnd->ShowWindow(SW_HIDE);
}

CTask* RunningTask(CMainWnd& w)
{
  // m_RunningTask is -1 outside a task. The range check comes before the index into the task
  // table, so callers can use a null result as the test for "no task runs".
  return w.m_RunningTask >= 0 && w.m_RunningTask < kTaskCount ? &g_NewSettings.tasks[w.m_RunningTask] : nullptr;
}
int CurrentSlotCode(CMainWnd& w)
{
  CTask* t = RunningTask(w);
  // -1 without a task or with a slot out of range; it matches none of the slot codes the runners
  // compare against.
  return t && w.m_TaskPos >= 0 && w.m_TaskPos < kTaskSlots ? t->displayCode[w.m_TaskPos] : -1;
}
// The current slot's own records while a task runs; null otherwise.
CMapSettings* OwnSlotRecords(CMainWnd& w)
{
  CTask* t = RunningTask(w);
  // Only a slot with ownDefinition 1 has records of its own. Null tells the runners to use the
  // shared record groups instead.
  if (!t || w.m_TaskPos < 0 || w.m_TaskPos >= kTaskSlots || t->ownDefinition[w.m_TaskPos] != 1) return nullptr;
  return TaskSlotRecords(*t, w.m_TaskPos);
}

// Starts from the main window's request and adds the loaded exams as they are now, so it has to be
// made after a runner has replaced a second exam. Some runners then override single exams in their
// copy.
DisplayRequest Request(CMainWnd& w, CMapSettings* records, int variant = 0)
{
  DisplayRequest r = MainDisplayRequest(w, records);
  r.wf[0] = w.m_WFExams[0];
  r.wf[1] = w.m_WFExams[1];
  r.ct[0] = w.m_CTExams[0];
  r.ct[1] = w.m_CTExams[1];
  r.variant = variant;
  return r;
}
// Overwrites m_Display without freeing the window it held, so a runner calls DeleteDisplay first.
// m_Display becomes null when the class has no factory.
void Build(CMainWnd& w, const char* windowClass, const DisplayRequest& r) { w.m_Display = CreateDisplayWindow(windowClass, r); }
void Build(CMainWnd& w, const char* windowClass, CMapSettings* records, int variant = 0)
{
  Build(w, windowClass, Request(w, records, variant));
}

// Without a wavefront exam the result is 0.0, which falls below the minimum scan and is refused
// like a scan that is too small.
double ScanDiameter(CMainWnd& w) { return w.m_WFExams[0] ? w.m_WFExams[0]->m_scanDiameter : 0.0; }

// WF (type 1) or CT (type 2) headers of the patient's other eye than the first exam's; the last
// one's GUID.
int CountOtherEyeHeaders(int type, bool firstIsRight, GUID* last)
{
  int n = 0;
  const Matrix<CExamHeader>& t = theDatabase.m_examHeaders;
  for (int i = 0; i < t.rows; ++i) {
    if (t[i].type != type || IsRightEye(t[i].eye) == (int)firstIsRight) continue;
    // IsRightEye gives 0 for every code but 1 and 4, so an out-of-range code would otherwise count
    // as a left eye. Here codes 1 and 4 are right, 2 and 3 left.
    if (t[i].eye < 1 || t[i].eye > 4) continue;
    ++n;
    // Written only on a match, so a caller must start it at GUID_NULL to recognise an empty
    // result.
    if (last) *last = t[i].examId;
  }
  return n;
}
int CountHeaders(int type)
{
  int n = 0;
  const Matrix<CExamHeader>& t = theDatabase.m_examHeaders;
  for (int i = 0; i < t.rows; ++i)
    if (t[i].type == type) ++n;
  return n;
}

// The "#" of the row selected in list k (0..3), 0 when none is.
int ListNumber(CMainWnd& w, int k)
{
  CXPListCtrl& list = w.m_ExamLists[k];
  // The number is read from the text of the first column and not from the row index, because the
  // pickers take the number the user sees.
  const int row = list.GetNextItem(-1, LVNI_SELECTED);
  return row < 0 ? 0 : (int)std::wcstol(list.GetItemText(row, 0), nullptr, 10);
}
GUID ListRowGuid(CMainWnd& w, int k, int row)
{
  CXPListCtrl& list = w.m_ExamLists[k];
  if (row < 0 || row >= list.GetItemCount()) return GUID_NULL;
  // The item data is an index into the database's header table. Both the row and that index are
  // checked, so an empty list gives GUID_NULL.
  const int i = (int)list.GetItemData(row);
  return i >= 0 && i < theDatabase.m_examHeaders.rows ? theDatabase.m_examHeaders[i].examId : GUID_NULL;
}

// False also when no exam is loaded; the runners then go on as for a left eye.
bool FirstWFIsRight(CMainWnd& w) { return w.m_WFExams[0] && IsRightEye(w.m_WFExams[0]->m_header.eye); }
bool FirstCTIsRight(CMainWnd& w) { return w.m_CTExams[0] && IsRightEye(w.m_CTExams[0]->m_header.eye); }

// Loads every listed exam; all of them or none.
bool LoadAll(const GUID* ids, int count, std::vector<std::unique_ptr<CWFExam>>& out)
{
  out.clear();
  for (int i = 0; i < count; ++i) {
    // Each exam is held by a unique_ptr, so a failure half-way frees the ones already loaded when
    // the list is cleared.
    std::unique_ptr<CWFExam> e(LoadWFExamForDisplay(ids[i]));
    if (!e) {
      out.clear();
      return false;
    }
    out.push_back(std::move(e));
  }
  return true;
}
CWFExam* AverageOf(const std::vector<std::unique_ptr<CWFExam>>& exams)
{
  Matrix<CWFExam*> list;
  list.Create((int)exams.size());
  // The list only borrows the exams; the vector still owns them, and the callers let it go soon
  // after this returns. The average itself is a new exam that the caller has to free.
  for (size_t i = 0; i < exams.size(); ++i) list[(int)i] = exams[i].get();
  auto* average = new CWFExam();
  average->Average(list);
  return average;
}

// The second wavefront exam of the both-eye screens: the one chosen in the lists, or one (or the
// average of several) of the other eye's exams.
void TakeOtherEyeExam(CMainWnd& w)
{
  // A second exam already there is kept unless m_OtherEyeAsk calls for a new choice. The both-eye
  // screens and the comparisons set that flag after showing their exam.
  if (w.m_WFExams[1] && w.m_OtherEyeAsk == 0) return;
  if (!w.m_WFExams[0]) return;
  const bool right = FirstWFIsRight(w);
  GUID last = GUID_NULL, id = GUID_NULL;
  const int n = CountOtherEyeHeaders(1, right, &last);
  if (n > 1) {
    w.m_PickedCount = 0;
    auto pick = std::make_unique<ExamPick>();
    // The picker is asked for the eye opposite to the first exam: 2 (left) when the first is
    // right, otherwise 1. After a cancel id stays GUID_NULL and no second exam remains.
    if (g_PickExam(w, 0, 1, right ? 2 : 1, *pick) == IDOK) {
      id = pick->chosen;
      w.m_PickedCount = std::min(pick->count, kMaxListedExams);
      std::copy(pick->list, pick->list + w.m_PickedCount, w.m_PickedGuids);
    }
  } else if (n == 1) {
    w.m_PickedCount = 1;
    id = last;
  }
  delete w.m_WFExams[1];
  w.m_WFExams[1] = nullptr;
  if (id == GUID_NULL) return;
  // The second exam's sources are listed under its own eye, so a right first exam fills the OS
  // list. With three left exams picked, the OS count becomes 3 and the second exam is the average
  // of the three.
  int& count = right ? g_MultiExamCountOS : g_MultiExamCountOD;
  GUID* guids = right ? g_MultiExamGuidsOS : g_MultiExamGuidsOD;
  if (w.m_PickedCount <= 1) {
    // A single exam is no average, so the source count is 0 and not 1.
    count = 0;
    w.m_WFExams[1] = LoadWFExamForDisplay(id);
    return;
  }
  std::vector<std::unique_ptr<CWFExam>> exams;
  if (!LoadAll(w.m_PickedGuids, w.m_PickedCount, exams)) {
    // The list names the shown second exam; none is shown.
    count = 0;
    return;
  }
  count = w.m_PickedCount;
  std::copy(w.m_PickedGuids, w.m_PickedGuids + count, guids);
  w.m_WFExams[1] = AverageOf(exams);
}

// The simplified both-eye records: wavefront, refraction or acuity chart, and a total or
// high-order total mask.
void NormaliseQuenbyBothEyeRecords()
{
  CMapSettings* r = RecordsOf(Records::QuenbyBothEyes);
  for (int n = 0; n < 4; ++n) {
    if (r[n].type != 10 && r[n].type != 11 && r[n].type != 14) r[n].type = 14;
    const int mask = GetMaskType(r[n].mask);
    // Mask types 0 and 4 are accepted as they are; only other masks are rebuilt below.
    if (mask == 0 || mask == 4) continue;
    // Switches off the terms below from and switches on the rest: setMask(3) clears terms 0 to 2,
    // setMask(6) clears terms 0 to 5.
    auto setMask = [&](int from) {
      for (int t = 0; t < kZernikeTerms; ++t) r[n].mask[t] = t >= from ? 1 : 0;
    };
    if (n == 0 || n == 2) setMask(3);
    if (n == 1 || n == 2) setMask(6);
  }
}

// A runner failed to get its exams inside a task: back to the slot shown before, or to the
// exam list when none was.
void ReturnToPreviousSlot(CMainWnd& w)
{
  if (!RunningTask(w)) return;
  if (w.m_TaskShownCount > 0) {
    // ShowTaskDisplay has already moved m_TaskPos to the failed slot, while m_TaskPrevPos still
    // holds the last one shown. After this step ShowTaskDisplay copies m_TaskPos back into
    // m_TaskPrevPos, which leaves it unchanged.
    w.m_TaskPos = w.m_TaskPrevPos;
    w.m_DisplayId = TaskDisplayId(w.m_TaskPos);
    w.MarkTaskDisplay();
  } else {
    w.OnBack();
  }
}

// The picker of the depth-of-focus comparison failed to give an exam.
void DofComparisonCancelled(CMainWnd& w)
{
  // ShowWFDisplay keeps the old window until the exams are loaded, so usually one is still on show
  // and nothing has to be done.
  if (!w.m_Display) w.OnPoints();
}

// Returns false when the runner is to end without changing the display id.
bool ShowDofComparison(CMainWnd& w)
{
  const bool right = FirstWFIsRight(w);
  auto pick = std::make_unique<ExamPick>();
  // Eye 5 lets the picker offer either eye. List 0 or 1, by the first exam's eye, supplies the
  // number of the selected row.
  if (g_PickExam(w, ListNumber(w, right ? 0 : 1), 1, 5, *pick) != IDOK || pick->chosen == GUID_NULL) {
    DofComparisonCancelled(w);
    return false;
  }
  CWFExam* second = LoadWFExamForDisplay(pick->chosen);
  if (!second) {
    LoadFailed();
    DofComparisonCancelled(w);
    return false;
  }
  // From here on nothing can be cancelled, so the old window may go. The second exam travels in
  // the request only and never enters m_WFExams, so the new window has to keep and free it.
  w.DeleteDisplay();
  DisplayRequest r = Request(w, RecordsOf(Records::DepthOfFocusCompare));
  r.wf[1] = second;
  Build(w, "CWFDOFCWnd", r);
  if (!w.m_Display) delete second;  // only a window keeps it
  return true;
}

bool ShowNearVision(CMainWnd& w)
{
  const bool right = FirstWFIsRight(w);
  const GUID id = w.m_WFExams[0] ? w.m_WFExams[0]->m_header.examId : GUID_NULL;
  std::unique_ptr<CWFExam> farExam(LoadWFExamForDisplay(id));
  // The same stored exam is loaded a second time, so the window gets two separate objects, one for
  // each role. The second load is skipped when the first has failed.
  std::unique_ptr<CWFExam> nearExam(farExam ? LoadWFExamForDisplay(id) : nullptr);
  if (!farExam || !nearExam) {
    LoadFailed();
    DofComparisonCancelled(w);
    return false;
  }
  w.DeleteDisplay();
  DisplayRequest r = Request(w, nullptr);
  r.wf[0] = farExam.get();
  r.wf[1] = nearExam.get();
  r.variant = CountHeaders(1);          // the patient's wavefront exams
  r.mode = ListNumber(w, right ? 0 : 1);  // the selected row's number
  Build(w, "CWFNearVisionSumWnd", r);
  // The window takes over both exams only if it was made; otherwise the unique_ptrs free them on
  // return.
  if (w.m_Display) {
    farExam.release();
    nearExam.release();
  }
  return true;
}

// Turns a slot's display code into the runner or command that shows it. ShowTaskDisplay calls it
// after setting m_TaskPos, because the runners read the slot's code and records through that
// position.
void StartTaskCode(CMainWnd& w, int code)
{
  const TaskCodeEntry e = TaskCode(code);
  switch (e.action) {
  case TaskAction::Back: w.OnBack(); break;
  case TaskAction::Nothing: break;
  case TaskAction::OUOverview: w.OnOUOverview(); break;
  case TaskAction::WFRunner: w.ShowWFDisplay(e.index); break;
  case TaskAction::CTRunner: w.ShowCTDisplay(e.index); break;
  case TaskAction::CombinedRunner: w.ShowCombinedDisplay(e.index); break;
  case TaskAction::Vfa: w.OnVfa(); break;
  case TaskAction::IolSelection: w.OnIolSelection(); break;
  case TaskAction::ToricPlanner: RunMainWndCommandHook(w, 1061); break;
  case TaskAction::CompareWF: w.OnCompareWF(); break;
  case TaskAction::CompareCT: w.OnCompareCT(); break;
  case TaskAction::CTBothEyes: w.OnCTBothEyes(); break;
  // With topography ShowCombinedDisplay renumbers 7 to 8, and without it 6 stays 6. Index 8, or
  // index 6 under slot code 29, builds CWFCTSumWnd with variant 6 from the slot's own records or
  // the astigmatism source group.
  case TaskAction::AstigmatismSource: w.ShowCombinedDisplay(g_HasTopography ? 7 : 6); break;
  }
}

// The one handler behind all display command ids. RegisterDisplayRunners hooks it to each id of
// the command table, and the id is looked up again here to find the runner and its index.
void RunDisplayCommand(CMainWnd& w, UINT id)
{
  const DisplayCommandEntry e = FindDisplayCommand(id);
  switch (e.command) {
  case DisplayCommand::None: break;
  case DisplayCommand::WF: w.ShowWFDisplay(e.index); break;
  case DisplayCommand::CT: w.ShowCTDisplay(e.index); break;
  case DisplayCommand::Combined: w.ShowCombinedDisplay(e.index); break;
  case DisplayCommand::RunTask: w.OnRunTask(e.index); break;
  case DisplayCommand::TaskSlot: w.ShowTaskDisplay(e.index); break;
  case DisplayCommand::CompareWF: w.OnCompareWF(); break;
  case DisplayCommand::Vfa: w.OnVfa(); break;
  case DisplayCommand::CompareCT: w.OnCompareCT(); break;
  case DisplayCommand::CTBothEyes: w.OnCTBothEyes(); break;
  case DisplayCommand::OUOverview: w.OnOUOverview(); break;
  case DisplayCommand::IolSelection: w.OnIolSelection(); break;
  }
}

}  // namespace

int IsRightEye(int eye) { return eye == 1 || eye == 4; }

CWFExam* LoadWFExamForDisplay(const GUID& id)
{
  // An empty id gives null without a database call, so callers can pass on the result of a
  // cancelled or skipped choice directly.
  if (id == GUID_NULL) return nullptr;
  auto e = std::make_unique<CWFExam>();
  if (theDatabase.LoadWFExam(id, *e) != 1) return nullptr;
  // The side file is applied to an exam that is already processed, so the order of these two calls
  // matters. The caller owns the returned exam.
  e->Process();
  ApplyExamSideFile(*e);
  return e.release();
}

CWFExam* LoadAveragedWFExam(const GUID* ids, int count)
{
  std::vector<std::unique_ptr<CWFExam>> exams;
  // A count of zero or less gives null; a count of 1 still goes through the averaging.
  if (count <= 0 || !LoadAll(ids, count, exams)) return nullptr;
  return AverageOf(exams);
}

CCTExam* LoadCTExamForDisplay(const GUID& id)
{
  if (id == GUID_NULL) return nullptr;
  auto e = std::make_unique<CCTExam>();
  if (theDatabase.LoadCTExam(id, *e) != 1) return nullptr;
  e->Process();
  return e.release();
}

int RunExamPicker(CMainWnd& wnd, int currentNumber, int kind, int eye, ExamPick& pick)
{
  CSelectExamDlg dlg(&wnd, &wnd.m_CurrentPatient, currentNumber, kind, eye, wnd.m_PanelFont.get());
  if (dlg.DoModal() != IDOK) return IDCANCEL;
  pick.chosen = dlg.m_selectedId;
  // The count is cut to the capacity of pick.list before the copy, which would otherwise run past
  // its end. On a cancel pick is left untouched.
  pick.count = std::min(dlg.m_selectedCount, kMaxListedExams);
  std::copy(dlg.m_selectedIds, dlg.m_selectedIds + pick.count, pick.list);
  return IDOK;
}

int RunTwoExamPicker(CMainWnd& wnd, int eye, int wfCount, int ctCount, GUID& wf, GUID& ct)
{
  CSelectTwoExamDlg dlg(&wnd, &wnd.m_CurrentPatient, eye, wnd.m_PanelFont.get(), wfCount, ctCount, wnd.m_PairMarks);
  if (dlg.DoModal() != IDOK) return IDCANCEL;
  wf = dlg.m_wfExamId;
  ct = dlg.m_ctExamId;
  return IDOK;
}

void DeleteWnd(CWnd*& wnd)
{
  if (!wnd) return;
  // The window is destroyed while its object still exists, and only then is the object freed.
  // Because the pointer is passed by reference, the caller's copy becomes null and a second call
  // does nothing.
  wnd->DestroyWindow();
  delete wnd;
  wnd = nullptr;
}

WaitCursor::WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
// Sets the arrow whatever cursor was shown before.
WaitCursor::~WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

void CMainWnd::DeleteDisplay() { DeleteWnd(m_Display); }

void CMainWnd::ShowWFDisplay(int index)
{
  WaitCursor wait;
  if (index < 0 || index > 6) return;
  const bool inTask = RunningTask(*this) != nullptr;
  if (m_DisplayId == WFDisplayId(index)) {
    // Choosing the shown display again normally does nothing. These two run again because they may
    // ask for another exam: the simplified both-eye screen while the pair is not fixed, and index
    // 3 with topography.
    const bool again = (index == 1 && g_IsQuenbyEdition && !m_PairFixed) || (index == 3 && g_HasTopography);
    if (!again) return;
  }
  ApplyPanelToggle();
  g_CurrentCTDisplay = -1;
  g_WFDisplayIndex2 = index == 2 ? 1 : 0;

  bool simplified = g_IsQuenbyEdition != 0;
  if (inTask) {
    const int c = CurrentSlotCode(*this);
    // Slot codes 3 and 4 use the simplified windows in any edition. If the paired display id is on
    // show, the task moves to the first slot holding the other code: code 3 with display id 3
    // looks for a slot with code 4. If no slot holds it, simplified keeps the edition's value.
    if (c == 3 || c == 4) {
      const int pairedId = c == 3 ? 3 : 2;
      if (m_DisplayId == pairedId) {
        const int wanted = c == 3 ? 4 : 3;
        CTask* t = RunningTask(*this);
        for (int s = 0; s < kTaskSlots; ++s) {
          if (t->displayCode[s] != wanted) continue;
          m_TaskPos = s;
          m_DisplayId = TaskDisplayId(s);
          MarkTaskDisplay();
          simplified = true;
          break;
        }
      } else {
        simplified = true;
      }
    }
  }
  // The simplified windows work on their own record groups, so a slot's own records are ignored
  // for them.
  CMapSettings* own = simplified ? nullptr : OwnSlotRecords(*this);
  // The depth-of-focus comparison and near vision keep the shown window until their exams are
  // there, so that a cancelled picker or a failed load leaves it on show.
  const bool dofComparison = !simplified && !own && g_HasTopography && ((index == 3 && !inTask) || (index == 5 && inTask));
  const bool nearVision = !simplified && !own && g_HasTopography && index == 6;
  if (!dofComparison && !nearVision) DeleteDisplay();

  if (simplified) {
    if (index == 0) {
      Build(*this, "CWFSingleQuenbyWnd", RecordsOf(Records::QuenbySingle));
    } else if (index == 1) {
      NormaliseQuenbyBothEyeRecords();
      TakeOtherEyeExam(*this);
      Build(*this, "CWFDoubleQuenbyWnd", RecordsOf(Records::QuenbyBothEyes));
      // Unless the pair is fixed, the next both-eye screen chooses the second exam anew instead of
      // keeping this one.
      if (!m_PairFixed) m_OtherEyeAsk = 1;
    }
  } else if (own) {
    // The angle window uses the shared WF2 group even when the slot has its own records. Index 3
    // becomes variant 4 with topography, the same variant the task table gives it.
    if (index == 2)
      Build(*this, "CWFCTAngleSumWnd", RecordsOf(Records::WF2));
    else if (index == 3)
      Build(*this, "CWFSingleSumWnd", own, g_HasTopography ? 4 : 3);
    else
      Build(*this, "CWFSingleSumWnd", own, index);
  } else {
    // The same index means different screens from a button and in a task, so each has its own
    // table. Index 1 is the angle window from a button but the WF1 summary in a task; index 4 is
    // WF1 from a button and WF3 in a task.
    struct Choice {
      const char* window;  // null: the comparison or near vision
      Records records;
      int variant;
    };
    static const Choice kButton[7] = {
      {"CWFSingleSumWnd", Records::WF0, 0}, {"CWFCTAngleSumWnd", Records::WF2, 0},
      {"CWFSingleSumWnd", Records::DepthOfFocus, 4}, {nullptr, Records::WF0, 0},
      {"CWFSingleSumWnd", Records::WF1, 1}, {"CWFSingleSumWnd", Records::WF3, 3}, {nullptr, Records::WF0, 0},
    };
    static const Choice kTask[7] = {
      {"CWFSingleSumWnd", Records::WF0, 0}, {"CWFSingleSumWnd", Records::WF1, 1},
      {"CWFCTAngleSumWnd", Records::WF2, 0}, {"CWFSingleSumWnd", Records::DepthOfFocus, 4},
      {"CWFSingleSumWnd", Records::WF3, 3}, {nullptr, Records::WF0, 0}, {nullptr, Records::WF0, 0},
    };
    const Choice& c = (inTask ? kTask : kButton)[index];
    if (c.window) {
      Build(*this, c.window, RecordsOf(c.records), c.variant);
    } else if (nearVision) {
      // An early return leaves the display id, the overlay and the marked button as they were,
      // matching the window still on show.
      if (!ShowNearVision(*this)) return;
    } else if (!ShowDofComparison(*this)) {
      return;
    }
  }
  m_DisplayId = WFDisplayId(index);
  HideOverlay(*this);
  MarkShownDisplay();
}

void CMainWnd::ShowCTDisplay(int k)
{
  WaitCursor wait;
  if (k < 0 || k > 4) return;
  // The plan state and the current index are set before the check for a repeated choice, so they
  // are refreshed even when the window stays.
  ResetCTPlanState();
  g_CurrentCTDisplay = k;
  if (m_DisplayId == CTDisplayId(k)) return;
  ApplyPanelToggle();
  m_DisplayId = CTDisplayId(k);
  const int* iris = IrisImagingFlag(k);
  // The flag pointer may be null for a screen without this mode. With the flag at 1 the main
  // display is only hidden and a fresh overlay window is shown in its place.
  if (iris && *iris == 1) {
    if (m_Display) m_Display->ShowWindow(SW_HIDE);
    DeleteWnd(m_OverlayWnd);
    DisplayRequest r = Request(*this, nullptr, CTDisplayId(k));
    r.patient = nullptr;
    r.mode = k == 3 ? 1 : 0;
    m_OverlayWnd = CreateDisplayWindow("CCTBrennAliWnd", r);
    if (m_OverlayWnd) m_OverlayWnd->ShowWindow(SW_SHOW);
    MarkShownDisplay();
    // Stored after MarkShownDisplay, which runs while the id is still that of the CT display
    // underneath.
    m_DisplayId = CTOverlayDisplayId(k);
    return;
  }
  DeleteDisplay();
  CMapSettings* own = OwnSlotRecords(*this);
  // With its own records a slot keeps k as the variant, even 4. The shared groups end at 3, so k =
  // 4 then uses group 3 and variant 3.
  if (own)
    Build(*this, "CCTSingleSumWnd", own, k);
  else
    Build(*this, "CCTSingleSumWnd", RecordsOf(CTGroup(k < 4 ? k : 3)), k < 4 ? k : 3);
  HideOverlay(*this);
  MarkShownDisplay();
}

void CMainWnd::ShowCombinedDisplay(int index)
{
  WaitCursor wait;
  ResetCTPlanState();
  // A combined screen needs both exams from one eye. The check comes before the display id or
  // window changes, so after the message the old screen stays.
  if (m_WFExams[0] && m_CTExams[0] && !ExamsOfOneEye(m_WFExams[0]->m_header, m_CTExams[0]->m_header)) {
    Information(OtherEyePairText(m_WFExams[0]->m_header, m_CTExams[0]->m_header));
    return;
  }
  // With topography the incoming numbers are shifted to internal ones: 10 becomes 6, 6 becomes 7,
  // 7 becomes 8 and 8 becomes 9. The else-if chain shifts a number once only, so 10 ends at 6 and
  // does not go on to 7. Index 11 keeps its number but has two conditions on the exams.
  if (g_HasTopography) {
    if (index == 10) {
      if (ScanDiameter(*this) < kOrlithMinScan) {
        Information(kOrlithScanText);
        return;
      }
      index = 6;
    } else if (index == 6) {
      if (ScanDiameter(*this) < kOrlithMinScan) {
        Information(kOrlithPatientScanText);
        return;
      }
      index = 7;
    } else if (index == 7) {
      index = 8;
    } else if (index == 8) {
      index = 9;
    } else if (index == 11) {
      if (!m_WFExams[0] || !m_WFExams[0]->m_alignedOnIrDots) {
        Information(L"The Angle K/A display is only available when viewing a wavefront exam acquired on visual axis.\n"
                    L"The wavefront exam chosen was acquired with pupil centration.");
        return;
      }
      if (!m_CTExams[0] || !m_CTExams[0]->m_eyeImage.m_limbusFound) {
        Information(L"The Angle K/A can not be shown if the limbus was not detected on the CT display.(Limbus detection "
                    L"can be obtained by selecting right click menu 'Edit pupil, limbus and rings' under CT->Rings.)");
        return;
      }
    }
  }
  // Holds the number after the shift. OnOUOverview and OnIolSelection read it to tell a call that
  // was passed on to them from a direct one.
  m_LastCombined = index;
  if (g_HasTopography && index == 3) {
    OnOUOverview();
    return;
  }
  g_WFDisplayIndex2 = 0;
  const int id = CombinedDisplayId(index);
  // A negative id means the index has no display id of its own; the present id then stays and the
  // check for a repeated choice is skipped.
  if (id >= 0) {
    if (m_DisplayId == id) return;
    m_DisplayId = id;
  }
  DeleteDisplay();
  ApplyPanelToggle();
  g_CurrentCTDisplay = -1;
  CMapSettings* own = OwnSlotRecords(*this);
  const bool inTask = RunningTask(*this) != nullptr;
  if (index >= 0 && index <= 5) {
    // A group reaching past the display table has no records to show.
    CMapSettings* records = own ? own : RecordsOf(CombinedGroup(index));
    if (records) Build(*this, "CWFCTSumWnd", records, index);
  } else if (index == 6) {
    // Inside a task the slot code decides between the two windows of index 6: 28 for the Orlith
    // window, 29 for the astigmatism source. Outside a task it depends on topography.
    const int code = CurrentSlotCode(*this);
    if (inTask) {
      if (code == 28)
        Build(*this, "CWFCTOrlithWnd", RecordsOf(Records::OrlithAnalysis), 6);
      else if (code == 29)
        Build(*this, "CWFCTSumWnd", own ? own : RecordsOf(Records::AstigmatismSource), 6);
    } else if (g_HasTopography) {
      Build(*this, "CWFCTOrlithWnd", RecordsOf(Records::OrlithAnalysis), 6);
    } else {
      Build(*this, "CWFCTSumWnd", RecordsOf(Records::AstigmatismSource), 6);
    }
  } else if (index == 7) {
    Build(*this, "CWFCTOrlithPtWnd", RecordsOf(Records::OrlithPatient));
  } else if (index == 8) {
    // Passes variant 6, so the window is the same one as the astigmatism source screen of index 6.
    Build(*this, "CWFCTSumWnd", inTask && own ? own : RecordsOf(Records::AstigmatismSource), 6);
  } else if (index == 9) {
    Build(*this, "CWFCTSumWnd", RecordsOf(Records::Combined9), 3);
  } else if (index == 11) {
    Build(*this, "CWFCTAngleSumWnd", RecordsOf(Records::WF2));
  } else if (index == 12) {
    // The window gets no settings records, so the measured values are put into the exam before it
    // is built. The hook is null until RegisterDisplayRunners has run.
    if (g_FillToricCheck && m_CTExams[0]) g_FillToricCheck(*this, *m_CTExams[0]);
    Build(*this, "CWFCTTorAliWnd", nullptr);
  }
  HideOverlay(*this);
  MarkShownDisplay();
}

void CMainWnd::OnVfa()
{
  // With a fixed pair there is no other exam to choose, so showing the screen again would change
  // nothing. Otherwise the command runs again and may ask for the second exam.
  if (g_IsQuenbyEdition && m_DisplayId == kVfaDisplayId && m_PairFixed) return;
  WaitCursor wait;
  TakeOtherEyeExam(*this);
  DeleteDisplay();
  ApplyPanelToggle();
  g_CurrentCTDisplay = -1;
  Build(*this, g_IsQuenbyEdition ? "CWFQuenbyVfaWnd" : "CWFDoubleSumWnd", RecordsOf(Records::Vfa));
  if (!m_PairFixed) m_OtherEyeAsk = 1;
  HideOverlay(*this);
  m_DisplayId = kVfaDisplayId;
  MarkShownDisplay();
}

void CMainWnd::OnCompareWF()
{
  WaitCursor wait;
  const bool right = FirstWFIsRight(*this);
  auto pick = std::make_unique<ExamPick>();
  GUID id = GUID_NULL;
  // The picker is asked for the first exam's own eye, unlike the both-eye screens, which ask for
  // the other one.
  if (g_PickExam(*this, ListNumber(*this, right ? 0 : 1), 1, right ? 1 : 2, *pick) == IDOK) {
    id = pick->chosen;
    m_PickedCount = std::min(pick->count, kMaxListedExams);
    std::copy(pick->list, pick->list + m_PickedCount, m_PickedGuids);
    // ShowTaskDisplay reads this flag after the slot has run; 0 makes it return to the previous
    // slot.
    m_CompareDoneWF = 1;
  } else {
    m_CompareDoneWF = 0;
  }
  // Both exams are of one eye, so the sources go under the first exam's eye: a right exam fills
  // the OD list.
  int& count = right ? g_CompareExamCountOD : g_CompareExamCountOS;
  GUID* guids = right ? g_CompareExamGuidsOD : g_CompareExamGuidsOS;
  bool show = false;
  if (id == GUID_NULL) {
    // When the task's first slot is cancelled there is no earlier screen to return to, so the exam
    // list comes back.
    if (RunningTask(*this) && m_TaskShownCount == 0) OnBack();
  } else if (m_PickedCount <= 1) {
    // The new exam is loaded before the window and the old second exam are given up, so a failed
    // load leaves the screen as it was.
    if (CWFExam* second = LoadWFExamForDisplay(id)) {
      DeleteDisplay();
      delete m_WFExams[1];
      m_WFExams[1] = second;
      count = 0;
      show = true;
    }
  } else {
    std::vector<std::unique_ptr<CWFExam>> exams;
    if (LoadAll(m_PickedGuids, m_PickedCount, exams)) {
      count = m_PickedCount;
      std::copy(m_PickedGuids, m_PickedGuids + count, guids);
      DeleteDisplay();
      delete m_WFExams[1];
      m_WFExams[1] = AverageOf(exams);
      show = true;
    }
  }
  if (show) {
    ApplyPanelToggle();
    g_CurrentCTDisplay = -1;
    Build(*this, g_IsQuenbyEdition ? "CWFQuenbyCmpWnd" : "CWFSingleCmpWnd", RecordsOf(Records::WFCompare));
    m_DisplayId = kWFCompareDisplayId;
    MarkShownDisplay();
  }
  HideOverlay(*this);
  // The second place may now hold an exam of the same eye, so the both-eye screens must choose
  // theirs again and not reuse it.
  m_OtherEyeAsk = 1;
}

void CMainWnd::OnCompareCT()
{
  WaitCursor wait;
  ResetCTPlanState();
  const bool right = FirstCTIsRight(*this);
  auto pick = std::make_unique<ExamPick>();
  GUID id = GUID_NULL;
  // Lists 2 and 3 hold the topography exams of the right and left eye. Unlike the wavefront
  // comparison, only the one chosen exam is used; a list of several is ignored.
  if (g_PickExam(*this, ListNumber(*this, right ? 2 : 3), 2, right ? 1 : 2, *pick) == IDOK) {
    id = pick->chosen;
    m_CompareDoneCT = 1;
  } else {
    m_CompareDoneCT = 0;
  }
  if (id == GUID_NULL) {
    if (RunningTask(*this) && m_TaskShownCount == 0) OnBack();
  } else if (CCTExam* second = LoadCTExamForDisplay(id)) {
    DeleteDisplay();
    delete m_CTExams[1];
    m_CTExams[1] = second;
    ApplyPanelToggle();
    g_CurrentCTDisplay = -1;
    Build(*this, "CCTSingleCmpWnd", RecordsOf(Records::CTCompare));
    m_DisplayId = kCTCompareDisplayId;
    MarkShownDisplay();
  }
  HideOverlay(*this);
  m_OtherEyeAsk = 1;
}

void CMainWnd::OnCTBothEyes()
{
  WaitCursor wait;
  ResetCTPlanState();
  // The second exam is reused unless m_OtherEyeAsk is 1. Otherwise one exam of the other eye is
  // taken without asking, two or more open the picker, and none leaves id at GUID_NULL, so the
  // screen is built without a second exam.
  if (!m_CTExams[1] || m_OtherEyeAsk == 1) {
    const bool right = FirstCTIsRight(*this);
    GUID id = GUID_NULL;
    const int n = CountOtherEyeHeaders(2, right, &id);
    if (n >= 2) {
      auto pick = std::make_unique<ExamPick>();
      id = g_PickExam(*this, 0, 2, right ? 2 : 1, *pick) == IDOK ? pick->chosen : GUID_NULL;
    }
    delete m_CTExams[1];
    m_CTExams[1] = LoadCTExamForDisplay(id);
  }
  DeleteDisplay();
  ApplyPanelToggle();
  g_CurrentCTDisplay = -1;
  Build(*this, "CCTDoubleSumWnd", RecordsOf(Records::CTBothEyes));
  m_DisplayId = kCTBothEyesDisplayId;
  HideOverlay(*this);
  MarkShownDisplay();
}

void CMainWnd::OnOUOverview()
{
  WaitCursor wait;
  // With topography and no task, a direct call goes to the IOL selection. Setting 4 first makes
  // OnIolSelection build its screen instead of passing the call on. The overview itself is reached
  // through ShowCombinedDisplay(3), which leaves 3 here.
  if (g_HasTopography && m_RunningTask < 0 && m_LastCombined != 3) {
    m_LastCombined = 4;
    OnIolSelection();
    return;
  }
  const bool right = FirstWFIsRight(*this);
  const int c = CountOtherEyeHeaders(1, right, nullptr), a = CountOtherEyeHeaders(2, right, nullptr);
  GUID wfId = GUID_NULL, ctId = GUID_NULL;
  // With exactly one exam of each kind, row 0 of the other eye's two lists is taken without
  // asking. With two wavefront and no topography exams, for example, neither branch runs and the
  // overview opens without second exams.
  if (c == 1 && a == 1) {
    wfId = ListRowGuid(*this, right ? 1 : 0, 0);
    ctId = ListRowGuid(*this, right ? 3 : 2, 0);
  } else if (c > 0 && a > 0) {
    if (g_PickTwoExams(*this, right ? 2 : 1, c, a, wfId, ctId) != IDOK) wfId = ctId = GUID_NULL;
  }
  // Both second exams load before either replaces the shown one, so a failure leaves the
  // shown screen with the exams it was built with.
  std::unique_ptr<CWFExam> wf(LoadWFExamForDisplay(wfId));
  std::unique_ptr<CCTExam> ct(LoadCTExamForDisplay(ctId));
  // An empty id is no failure, only an id that was chosen and did not load.
  if ((wfId != GUID_NULL && !wf) || (ctId != GUID_NULL && !ct)) {
    LoadFailed();
    ReturnToPreviousSlot(*this);
    return;
  }
  delete m_WFExams[1];
  m_WFExams[1] = wf.release();
  delete m_CTExams[1];
  m_CTExams[1] = ct.release();
  HideOverlay(*this);
  m_DisplayId = kOUOverviewDisplayId;
  DeleteDisplay();
  m_DicomRecord.StudyDescription = L"OU Wavefront and Corneal Topography";
  g_CurrentCTDisplay = -1;
  Build(*this, "CWFCTOUSumWnd", RecordsOf(Records::OUOverview));
  MarkShownDisplay();
  // Cleared so that the next direct call is passed on again.
  m_LastCombined = 0;
}

void CMainWnd::OnIolSelection()
{
  WaitCursor wait;
  // A direct call with topography and no task opens the Orlith screen instead: ShowCombinedDisplay
  // turns 10 into 6. Only OnOUOverview, which sets 4 first, gets past this point in that case.
  if (g_HasTopography && m_RunningTask < 0 && m_LastCombined != 4) {
    m_LastCombined = 10;
    ShowCombinedDisplay(10);
    return;
  }
  HideOverlay(*this);
  m_DisplayId = kIolSelectionDisplayId;
  DeleteDisplay();
  m_DicomRecord.StudyDescription = L"IOL Selection Analysis";
  g_CurrentCTDisplay = -1;
  DisplayRequest r = Request(*this, RecordsOf(Records::IolSelection));
  // This screen works on one eye, so the second exams are left out of the request; the main window
  // still holds them.
  r.wf[1] = nullptr;
  r.ct[1] = nullptr;
  Build(*this, "CWFCTIolWnd", r);
  MarkShownDisplay();
  m_LastCombined = 0;
}

void CMainWnd::OnRunTask(int task)
{
  if (!CheckTaskSelection(task)) return;
  PrepareTaskExams();
  m_OdPairLoaded = m_LoadedCount[0] == 1 && m_LoadedCount[2] == 1 ? 1 : 0;
  // The runners find the slot's code and records through m_RunningTask, so it is set before the
  // first slot is shown.
  m_RunningTask = task;
  m_DisplayButtonFlags[2] = m_DisplayButtonFlags[3] = m_DisplayButtonFlags[4] = 1;
  ShowDisplayCommands();
  ShowTaskPanel(task);
  // Zero marks the first slot of the run. The runners and ShowTaskDisplay use it to choose between
  // staying on the earlier screen and going back to the exam list.
  m_TaskShownCount = 0;
  ShowTaskDisplay(g_NewSettings.tasks[task].currentSlot);
  m_PendingTitle = 0;
}

void CMainWnd::PrepareTaskExams()
{
  BeginExamDisplay(*this);
  WriteSelectionRecord(*this);
  m_DicomRecord.StudyDescription =
    m_LoadedCount[2] == 1 ? L"OD Wavefront and Corneal Topography" : L"OS Wavefront and Corneal Topography";
}

void CMainWnd::ShowTaskDisplay(int s)
{
  g_WFDisplayIndex2 = 0;
  CTask* t = RunningTask(*this);
  if (!t || s < 0 || s >= kTaskSlots) return;
  int c = t->displayCode[s];
  auto orlith = [](int code) { return code == 28 || code == 30; };
  if (orlith(c) && ScanDiameter(*this) < kOrlithMinScan) {
    Information(kOrlithScanText);
    // Once a display of the task has been shown, it simply stays. On the first one, the first
    // other slot that needs no minimum scan is used: with codes 28, 30, 5 and slot 0 asked for,
    // slot 2 opens with code 5. If there is none, the task ends.
    if (m_TaskShownCount != 0) return;
    int found = -1;
    for (int i = 0; i < std::min(t->displayCount, kTaskSlots) && found < 0; ++i)
      if (i != s && !orlith(t->displayCode[i])) found = i;
    if (found < 0) {
      m_Page = 3;
      OnBack();
      return;
    }
    Information(L"System will transform to " + GetDisplayTypeName(g_NewSettings, m_RunningTask, found));
    s = found;
    c = t->displayCode[s];
  }
  if (m_DisplayId == TaskDisplayId(s)) return;
  m_DisplayId = TaskDisplayId(s);
  ApplyPanelToggle();
  g_CurrentCTDisplay = -1;
  MarkTaskDisplay();
  // Must come before StartTaskCode, since the runners look up the slot's code and own records
  // through it. m_TaskPrevPos still names the last slot shown.
  m_TaskPos = s;
  // Cleared before the slot runs, so that a comparison finished earlier does not pass for this
  // one.
  m_CompareDoneWF = m_CompareDoneCT = 0;
  StartTaskCode(*this, c);
  if (m_RunningTask < 0) return;  // the slot went back to the exam list
  // Codes 13 and 19 are the wavefront and topography comparisons. If their picker was cancelled
  // the old screen is still up, so the position and the marked button return to the previous slot.
  if ((c == 13 && !m_CompareDoneWF) || (c == 19 && !m_CompareDoneCT)) {
    m_TaskPos = m_TaskPrevPos;
    m_DisplayId = TaskDisplayId(m_TaskPos);
    MarkTaskDisplay();
  } else {
    m_TaskPrevPos = m_TaskPos;
  }
  ++m_TaskShownCount;
}

void BackFromDisplay(CMainWnd& w)
{
  // The windows go before FreeExams because they were built with pointers to those exams.
  DeleteWnd(w.m_Display);
  DeleteWnd(w.m_PlanBigWnd);
  DeleteWnd(w.m_OverlayWnd);
  w.m_DisplayId = 0;
  // ShowTaskDisplay checks for this value after running a slot and then stops touching the task's
  // position.
  w.m_RunningTask = -1;
  w.HideDisplayPage();
  w.FreeExams();
  w.m_PreviousPage = 3;
  w.m_Page = 1;
  Sleep(100);
  w.Invalidate(FALSE);
  w.UpdateWindow();
  w.ShowExamPage();
  w.FillExamLists();
}

void RegisterDisplayRunners()
{
  int n = 0;
  const DisplayCommandEntry* commands = DisplayCommands(&n);
  // All ids share one handler, so a new entry in the command table needs no registration of its
  // own here.
  for (int i = 0; i < n; ++i) SetMainWndCommandHook(commands[i].id, &RunDisplayCommand);
  RegisterViewExams();
  g_FillToricCheck = &FillMeasuredToric;
}
