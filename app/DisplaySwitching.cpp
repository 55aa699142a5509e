// Display changes the shown windows ask for: the planner's full-screen image, the iris-imaging
// overlay and its return with a new map, and the simplified screens' exchange of exams; and the
// mouse wheel and moves that reach the main window itself.
#include "app/DisplayFactory.h"
#include "app/DisplayRunners.h"
#include "app/DisplayTables.h"
#include "app/MainWnd.h"
#include "app/MainWndCommands.h"

#include "database/Database.h"
#include "display/MemWnd.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/MessageBox.h"
#include "screens/summary/SumWnd.h"
#include "settings/MapSettings.h"
#include "settings/RunState.h"

#include <algorithm>

namespace {

// A button the page does not have counts as hidden. IsWindowVisible also looks at the parents, so
// a button on a hidden parent is not visible whatever its own style says.
bool ButtonVisible(CMainWnd& w, int id)
{
  CBtn* b = w.Button(id);
  return b && b->IsWindowVisible();
}

void ShowRepainted(CWnd* wnd)
{
  if (!wnd) return;
  RepaintWindow(wnd);
  wnd->ShowWindow(SW_SHOW);
}

// The planner image over the planner (42) or the toric alignment check (31).
void OpenPlanImage(CMainWnd& w, int imageId, int panel)
{
  // The image frees its zoom cache as it goes.
  DeleteWnd(w.m_PlanBigWnd);
  // The request starts as the main window's own and is then changed: the image covers all of
  // m_ScreenRect, has no patient, and works from the first CT exam and the DICOM record.
  DisplayRequest r = MainDisplayRequest(w, nullptr);
  r.rect = w.m_ScreenRect;
  r.patient = nullptr;
  r.ct[0] = w.m_CTExams[0];
  r.dicomRecord = &w.m_DicomRecord;
  w.m_PlanBigWnd = CreateDisplayWindow("CPlanBigWnd", r);
  w.m_DisplayId = imageId;
  w.m_PlanPanelKind = panel;
  w.HideDisplayPage();
  // The display is hidden and not deleted, so that leaving the image can show the same window
  // again.
  if (w.m_Display) w.m_Display->ShowWindow(SW_HIDE);
  ShowRepainted(w.m_PlanBigWnd);
}

// The records of CT display k back to the map types and views they come with.
void ResetCTGroup(int id, int k, int& code, int subDisplay)
{
  // k comes apart from the id because id 17 also uses group 3; that id matches no branch below and
  // resets nothing.
  CMapSettings* g = RecordsOf(CTGroup(k));
  if (id == 13) {
    const int types[4] = {31, 50, 36, 30};
    for (int i = 0; i < 4; ++i) g[i].type = types[i];
    g[0].showKeratometry = 1;
    g[0].unitsMm = 0;
    g[1].letterSize = 100;
    g[1].refSurface = 0;
    g[2].unitsMm = 1;
    for (int i = 0; i < 4; ++i) {
      CMapSettings& m = g[i];
      m.view3d = 0;
      m.normalSize = m.showEyeImage = m.showSolid = m.showMesh = m.showMap = 1;
      m.showPupil = m.showVertex = m.showLimbus = m.showRings = m.translucent = m.showNumbers = 0;
      m.GetColorScale().step = 0.5;
      m.SetDefaultColors(1);
    }
  } else if (id == 14) {
    g[0].type = 51;
    g[0].normalSize = 0;
  } else if (id == 15) {
    CMapSettings& m = g[0];
    m.type = 34;
    m.normalSize = 0;
    m.view3d = m.showSolid = m.showMesh = 1;
    m.GetColorScale().step = 0.5;
    m.SetDefaultColors(1);
    m.refSurface = 0;
  } else if (id == 16) {
    // Display 16 keeps its records here and hands a type back through code, which the caller then
    // stores. With subDisplay 2, code goes from -1 to 32 and ends up in g[2].type; outside 0 to 3
    // it stays -1 and no type is stored.
    static const int defaults[4] = {31, 34, 32, 33};
    if (subDisplay >= 0 && subDisplay < 4) code = defaults[subDisplay];
  }
}

void ShowErrorBox(const wchar_t* text) { MessageBox(nullptr, text, L"Error", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL); }

}  // namespace

// Switches between a screen and its image, 42 with 43 and 31 with 44; other ids are ignored. The
// panel kind saved on the way in tells the way back which commands to show.
LRESULT CMainWnd::OnTogglePlanView(WPARAM, LPARAM)
{
  switch (m_DisplayId) {
  case 42: {
    int panel = m_PlanPanelKind;
    // The panel is read off the buttons before OpenPlanImage hides the display page. A running
    // task wins over any button, and with none visible the kind from last time stays.
    if (m_RunningTask >= 0)
      panel = 3;
    else if (ButtonVisible(*this, 1049))
      panel = 0;
    else if (ButtonVisible(*this, 1056))
      panel = 1;
    else if (ButtonVisible(*this, 1058))
      panel = 2;
    OpenPlanImage(*this, 43, panel);
    break;
  }
  case 31: OpenPlanImage(*this, 44, m_RunningTask >= 0 ? 3 : 2); break;
  case 43: ReturnFromPlanImage(true); break;
  case 44:
    m_DisplayId = 31;
    if (m_PlanBigWnd) m_PlanBigWnd->ShowWindow(SW_HIDE);
    ShowRepainted(m_Display);
    ShowDisplayCommands();
    if (m_PlanPanelKind == 2) ShowWFCTPanel();
    if (m_PlanPanelKind == 3) ShowTaskPanel(m_RunningTask);
    break;
  default: break;
  }
  return 0;
}

LRESULT CMainWnd::OnOpenIrisView(WPARAM subDisplay, LPARAM)
{
  if (m_Display) m_Display->ShowWindow(SW_HIDE);
  // Adding 32 marks the display as covered by the overlay, so 14 becomes 46, and OnCloseIrisView
  // takes it off again. An id already in 45 to 49 is left alone, so opening twice does not shift
  // it twice.
  if (m_DisplayId >= 13 && m_DisplayId <= 17) m_DisplayId += 32;
  DeleteWnd(m_OverlayWnd);
  DisplayRequest r = MainDisplayRequest(*this, nullptr);
  r.patient = nullptr;
  r.ct[0] = m_CTExams[0];
  r.mode = g_CurrentCTDisplay == 3 ? 1 : 0;
  r.variant = m_DisplayId;  // the overlay's menu follows the display it stands for
  r.subDisplay = (int)subDisplay;
  m_OverlayWnd = CreateDisplayWindow("CCTBrennAliWnd", r);
  if (m_OverlayWnd) m_OverlayWnd->ShowWindow(SW_SHOW);
  return 0;
}

// A code of -1 asks for the display's default maps; any other code becomes the map type of view
// subDisplay. The display is then built anew, since its records may have changed.
LRESULT CMainWnd::OnCloseIrisView(WPARAM codeParam, LPARAM subParam)
{
  int code = (int)(INT_PTR)codeParam;
  int subDisplay = (int)subParam;
  if (m_OverlayWnd) m_OverlayWnd->ShowWindow(SW_HIDE);
  int k = 0;
  if (m_DisplayId >= 45 && m_DisplayId <= 48) {
    // Id 47, for example, gives k = 2 and goes back to 15, and the iris-imaging flag of CT display
    // 2 is cleared.
    k = m_DisplayId - 45;
    m_DisplayId -= 32;
    if (int* iris = IrisImagingFlag(k)) *iris = 0;
  } else if (m_DisplayId == 49) {
    // Display 17 shares the records of CT display 3, so k is 3 and not 4; no flag is cleared on
    // this path.
    k = 3;
    m_DisplayId = 17;
  }
  DeleteWnd(m_Display);
  CMapSettings* g = RecordsOf(CTGroup(k));
  if (code == -1) ResetCTGroup(m_DisplayId, k, code, subDisplay);
  // A negative view stands for the whole display: the new type goes to the first record, and 3D is
  // switched off in all four.
  if (subDisplay < 0) {
    subDisplay = 0;
    if (code != -1) {
      g[0].normalSize = 0;
      for (int i = 0; i < 4; ++i) g[i].view3d = 0;
    }
  }
  // code is tested again because ResetCTGroup may have replaced the -1.
  if (code != -1 && subDisplay < 4) g[subDisplay].type = code;
  DisplayRequest r = MainDisplayRequest(*this, g);
  r.ct[0] = m_CTExams[0];
  r.variant = k;
  m_Display = CreateDisplayWindow("CCTSingleSumWnd", r);
  if (m_Display) m_Display->ShowWindow(SW_SHOW);
  return 0;
}

// Puts the second exam in the first one's place and leaves the second slot empty. Returns false,
// with both exams as they were, when there is no second exam or the load fails.
bool CMainWnd::RemakeFirstFromSecond(bool copyCompareList)
{
  CWFExam* second = m_WFExams[1];
  if (!second) return false;
  // An averaged exam has no id of its own to load by, so it is averaged again from the picked
  // exams.
  const bool averaged = second->m_header.examId == GUID_NULL;
  // The new first exam is made before the old one goes, so that a failed load keeps both.
  CWFExam* made = averaged ? LoadAveragedWFExam(m_PickedGuids, m_PickedCount) : LoadWFExamForDisplay(second->m_header.examId);
  if (!made) {
    ShowErrorBox(L"Failed to load exams.");
    return false;
  }
  if (averaged && copyCompareList) {
    if (IsRightEye(second->m_header.eye)) {
      // The clamp bounds the copy below, so a count out of range can neither go negative nor pass
      // kMaxListedExams.
      g_MultiExamCountOD = std::clamp(g_CompareExamCountOD, 0, kMaxListedExams);
      std::copy(g_CompareExamGuidsOD, g_CompareExamGuidsOD + g_MultiExamCountOD, g_MultiExamGuidsOD);
    } else {
      g_MultiExamCountOS = std::clamp(g_CompareExamCountOS, 0, kMaxListedExams);
      std::copy(g_CompareExamGuidsOS, g_CompareExamGuidsOS + g_MultiExamCountOS, g_MultiExamGuidsOS);
    }
  }
  delete m_WFExams[0];
  m_WFExams[0] = made;
  // The old second exam goes last, since its id and eye are read above.
  delete m_WFExams[1];
  m_WFExams[1] = nullptr;
  return true;
}

LRESULT CMainWnd::OnShowOtherExam(WPARAM screen, LPARAM eye)
{
  const int w = (int)screen, l = (int)eye;
  m_PairFixed = 0;
  m_OtherEyeAsk = 1;
  for (int id : {1043, 1048, 1044})
    if (CBtn* b = Button(id)) b->m_Enabled = 1;
  if (w == 0 || w == 1) {
    const CWFExam* first = m_WFExams[0];
    const bool firstRight = first && IsRightEye(first->m_header.eye);
    const bool firstLeft = first && (first->m_header.eye == 2 || first->m_header.eye == 3);
    // The exams are exchanged only when the first is a right eye and l is 1, or a left eye (codes
    // 2 and 3) and l is 0. Otherwise the first exam is already the one to show.
    if (((l == 1 && firstRight) || (l == 0 && firstLeft)) && !RemakeFirstFromSecond(false)) return 0;
    ShowWFDisplay(w);
  } else if (w == 2) {
    ShowWFDisplay(1);
  } else if (w == 3) {
    // Here l = 1 moves the second exam to the front along with its compare list, while any other
    // value drops the second exam and keeps the first.
    if (l == 1) {
      if (!RemakeFirstFromSecond(true)) return 0;
    } else {
      delete m_WFExams[1];
      m_WFExams[1] = nullptr;
    }
    ShowWFDisplay(1);
  }
  return 0;
}

void CMainWnd::OnMouseMove(UINT flags, CPoint point)
{
  HidePreviews();
  CWnd::OnMouseMove(flags, point);
}

BOOL CMainWnd::OnMouseWheel(UINT flags, short delta, CPoint point)
{
  // Windows that AsMemWnd does not recognise, and null ones, are skipped.
  auto wheel = [&](CWnd* wnd) {
    if (CMemWnd* m = AsMemWnd(wnd)) m->HandleMouseWheel(flags, delta, point.x, point.y);
  };
  const bool overlay = m_DisplayId >= 45 && m_DisplayId <= 49;
  if (m_Display) {
    // The ids are tested before the summary cast because m_Display still exists, hidden, under an
    // image or overlay and would otherwise take the wheel. In a summary each child gets the event;
    // none is picked by position here.
    if (m_DisplayId == 43 || m_DisplayId == 44)
      wheel(m_PlanBigWnd);
    else if (overlay)
      wheel(m_OverlayWnd);
    else if (auto* summary = dynamic_cast<CSumWnd*>(m_Display))
      for (CMemWnd* child : summary->m_pDispWnd)
        if (child) child->HandleMouseWheel(flags, delta, point.x, point.y);
  } else if (overlay) {
    wheel(m_OverlayWnd);
  }
  return CWnd::OnMouseWheel(flags, delta, point);
}
