// The exam page: four lists of the current patient's exams, the selection model their clicks
// keep, the hover previews, the selection checks and the loading of the selected exams.
#include "app/ExamPage.h"
#include "app/DisplayRunners.h"
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"

#include "database/Database.h"
#include "database/ExamPickerLayout.h"
#include "database/Physician.h"
#include "device/Hardware.h"
#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>


namespace {

// The sort callback is a plain function, so it gets its window and list through these two globals.
// SortExamList sets them just before sorting and clears the window afterwards; with a null window
// the callback returns 0 for any two rows.
CMainWnd* g_SortWnd = nullptr;
int g_SortList = 0;

// List numbers here count from 1, as in the click handlers. FillExamLists puts right-eye exams at
// indexes 0 and 2, which are numbers 1 and 3.
bool IsRightEyeList(int list) { return list == 1 || list == 3; }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

void LoadBox(const wchar_t* text) { MessageBox(nullptr, text, L"Error", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL); }


// Reads three 4-bit fields from bits 24, 20 and 16; the top four bits and the low sixteen are
// ignored. For example, 0x01230000 gives "1.2.3".
CString VersionText(uint32_t v)
{
  CString t;
  t.Format(L"%u.%u.%u", (v >> 24) & 15u, (v >> 20) & 15u, (v >> 16) & 15u);
  return t;
}

// An id that matches no clinic gives an empty string, so the row still gets a blank cell and takes
// part in sorting.
CString ClinicName(const CExamHeader& h)
{
  CClinic* c = theDatabase.FindClinic(h.clinicId);
  return c ? DecodeNonLatinName(c->name) : CString();
}
CString PhysicianName(const CExamHeader& h)
{
  CPhysician* p = theDatabase.FindPhysician(h.physicianId);
  return p ? p->GetShownName() : CString();
}
CString OperatorName(const CExamHeader& h)
{
  COperator* o = theDatabase.FindOperator(h.operatorId);
  return o ? o->GetShownName() : CString();
}

// Compares instead of subtracting, so the result cannot overflow and is exactly -1, 0 or 1, which
// the caller may negate.
int CompareNum(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

// Receives item data, not row numbers: a and b are the indexes into m_examHeaders that
// FillExamLists stored with each row. An index outside the table compares as equal.
int CompareExamRows(LPARAM a, LPARAM b, LPARAM)
{
  CMainWnd* wnd = g_SortWnd;
  const Matrix<CExamHeader>& t = theDatabase.m_examHeaders;
  if (!wnd || a < 0 || b < 0 || a >= t.rows || b >= t.rows) return 0;
  const CExamHeader& ha = t[(int)a];
  const CExamHeader& hb = t[(int)b];
  const CXPHeaderCtrl& header = wnd->m_ExamLists[g_SortList].m_Header;
  const bool wavefront = g_SortList < 2;
  int column = header.m_SortColumn;
  // In the topography lists column 10 holds the note, so it is mapped to the note case at 11.
  if (!wavefront && column == 10) column = 11;  // the topography lists have no Scan column
  int r = 0;
  switch (column) {
  case 0: r = CompareNum(a, b); break;
  case 1:
    r = CompareNum(ha.year, hb.year);
    if (!r) r = CompareNum(ha.month, hb.month);
    if (!r) r = CompareNum(ha.day, hb.day);
    // The date column falls through to the time, so exams of one day are ordered by hour, minute
    // and second. Each further step runs only while r is still 0. The time column enters below and
    // ignores the date.
    [[fallthrough]];
  case 2:
    if (!r) r = CompareNum(ha.hour, hb.hour);
    if (!r) r = CompareNum(ha.minute, hb.minute);
    if (!r) r = CompareNum(ha.second, hb.second);
    break;
  case 3: r = Sign(VersionText(ha.version).CompareNoCase(VersionText(hb.version))); break;
  case 4: r = Sign(ha.GetModeText().CompareNoCase(hb.GetModeText())); break;
  case 5: r = Sign(ClinicName(ha).CompareNoCase(ClinicName(hb))); break;
  case 6: r = Sign(PhysicianName(ha).CompareNoCase(PhysicianName(hb))); break;
  case 7: r = Sign(OperatorName(ha).CompareNoCase(OperatorName(hb))); break;
  case 8: r = Sign(ha.GetPreopText().CompareNoCase(hb.GetPreopText())); break;
  case 9: r = CompareNum(ha.seriesNumber, hb.seriesNumber); break;
  case 10: {
    // The diameters live in a cache beside the header table; an index past its end counts as 0.0.
    const double sa = a < (LPARAM)g_ExamScanDiameters.size() ? g_ExamScanDiameters[a] : 0.0;
    const double sb = b < (LPARAM)g_ExamScanDiameters.size() ? g_ExamScanDiameters[b] : 0.0;
    r = sa < sb ? -1 : sa > sb ? 1 : 0;
    break;
  }
  case 11: r = Sign(ha.note.CompareNoCase(hb.note)); break;
  default: break;
  }
  return header.m_SortAscending ? r : -r;
}

// Here k counts from 0. Sorting moves rows, so anything kept per row position, such as m_RowFlags
// and m_MarkedRow, has to be rebuilt by the caller afterwards.
void SortExamList(CMainWnd& wnd, int k)
{
  g_SortWnd = &wnd;
  g_SortList = k;
  wnd.m_ExamLists[k].SortItems(&CompareExamRows, 0);
  g_SortWnd = nullptr;
}

// Goes from the shown row to the header through the item data, so it stays right after any sort.
// Item data outside the header table yields GUID_NULL.
GUID RowGuid(CXPListCtrl& list, int row)
{
  const int i = (int)list.GetItemData(row);
  if (i < 0 || i >= theDatabase.m_examHeaders.rows) return GUID_NULL;
  return theDatabase.m_examHeaders[i].examId;
}

// Searches the rows in their current order and returns -1 if the exam is not in this list. The
// result holds only until the next sort or refill.
int RowOfGuid(CXPListCtrl& list, const GUID& id)
{
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (RowGuid(list, row) == id) return row;
  return -1;
}

void Deselect(CXPListCtrl& list, int row) { list.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED); }

void DeselectAll(CXPListCtrl& list)
{
  // The search resumes after the row just cleared, so deselecting during the walk skips nothing.
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) Deselect(list, row);
}

// Reads back what ClickText wrote: a list number from 1 to 4 and a row. The outputs are meaningful
// only when this returns true.
bool ParseClick(const CString& entry, int& list, int& row) { return std::swscanf(entry, L"%d %d", &list, &row) == 2; }

CString ClickText(int list, int row)
{
  CString t;
  t.Format(L"%d %d", list, row);
  return t;
}

// The Back button, 1009, acts by page: page 1 returns to the patient list, and page 3 leaves the
// plan image if display 43 is open or the ordinary display otherwise. Other pages ignore it.
void RunCommand(CMainWnd& wnd, UINT id)
{
  if (id != 1009) return;
  if (wnd.m_Page == 1)
    wnd.BackToPatientPage();
  else if (wnd.m_Page == 3 && wnd.m_DisplayId == 43)
    wnd.ReturnFromPlanImage();
  else if (wnd.m_Page == 3)
    BackFromDisplay(wnd);
}

// Makes the next FillExamLists read the scan diameters, image counts and pair marks again instead
// of using the cached ones.
void InvalidateExamLists(CMainWnd& wnd) { wnd.m_ExamListValid = 0; }

}  // namespace

void RegisterExamPage()
{
  SetMainWndCommandHook(1009, &RunCommand);
  g_InvalidateExamListsHook = &InvalidateExamLists;
}

// Clearing m_NotePending withdraws a note that ArmNotePreview has prepared but that is not yet on
// screen. The timer itself is not stopped here.
void CMainWnd::HidePreviews()
{
  m_ImagePreview.ShowWindow(SW_HIDE);
  m_NotePreview.ShowWindow(SW_HIDE);
  m_NotePending = 0;
}

void CMainWnd::ShowExamPage()
{
  const bool ready = CheckDeviceReady();
  const bool readOnly = !IsDatabaseWritable();
  for (int k = 0; k < 4; ++k) {
    // This edition uses the first two lists alone, at their full-size rectangles.
    if (k >= 2 && g_IsQuenbyEdition) continue;
    const CRect& r = g_IsQuenbyEdition ? m_FullListRects[k] : m_ExamListRects[k];
    m_ExamLists[k].MoveWindow(r, FALSE);
    m_ExamLists[k].ShowWindow(SW_SHOW);
  }
  ShowNewExamButtons();
  const int enable = ready && !readOnly;
  // Next free row in the button column. Rows 0 to 2 are kept for the new-exam buttons and row 3
  // for button 1023, so the optional buttons start at 4.
  int place = 4;
  if (!g_IsQuenbyEdition) {
    PlaceButtonInRow(1021, 0);
    PlaceButtonInRow(1020, 1);
    PlaceButtonInRow(1022, 2);
    for (int id : {1020, 1021, 1022}) ShowEnabled(id, enable);
  } else {
    PlaceButtonInRow(1020, 0);
    ShowEnabled(1020, enable);
  }
  PlaceButtonInRow(1023, 3);
  ShowButton(1023, TRUE);
  // Hide the task buttons first, so that one whose task was switched off since the last visit does
  // not stay on screen.
  for (int t = 0; t < kTaskCount; ++t) ShowButton(387 + t, FALSE);
  if (!g_IsQuenbyEdition && g_NewSettings.taskShortcuts) {
    for (int t = 0; t < kTaskCount; ++t) {
      CBtn* b = Button(387 + t);
      if (!b) continue;
      // The shown name follows whether topography is available. Only this local copy changes; the
      // name in the settings stays as it is.
      CString name = g_NewSettings.GetTaskName(t);
      if (name == L"Accomm and DOF Analysis" && !g_HasTopography) name = L"Accomm. Analysis";
      if (name == L"Accommdation Analysis" && g_HasTopography) name = L"Accomm and DOF Analysis";
      b->m_Text = name;
      b->SetTip(L"View " + name);
      if (g_NewSettings.tasks[t].active) {
        // The row number advances only for active tasks, so inactive ones leave no gap. With tasks
        // 0 and 2 active they take rows 4 and 5, and button 1024 follows in row 6.
        PlaceButtonInRow(387 + t, place++);
        ShowButton(387 + t, TRUE);
      }
    }
  }
  PlaceButtonInRow(1024, place++);
  PlaceButtonInRow(1025, place++);
  ShowEnabled(1024, 1);
  ShowEnabled(1025, readOnly ? 0 : 1);
  if (g_Settings.showSendArKr) {
    PlaceButtonInRow(1028, place++);
    ShowButton(1028, TRUE);
  }
  if (CBtn* back = Button(1009)) {
    static const int kBack[3] = {165, 164, 163};
    // The screen class must be 0, 1 or 2, giving images 163, 164 and 165.
    back->SetImage(kBack[2 - m_ScreenClass]);
    back->Repaint();
  }
  ShowButton(1009, TRUE);
  // Arriving from the patient page starts with a clean selection, history and marks. Returning
  // from another page skips this, so the earlier selection survives and FillExamLists can restore
  // it.
  if (m_PreviousPage == 0) {
    ClearExamSelection();
    m_ClickHistory.clear();
    for (CXPListCtrl& list : m_ExamLists) {
      list.m_MarkedRow = -1;
      list.Invalidate(FALSE);
    }
  }
}

void CMainWnd::HideExamPage()
{
  // The task button ids are written out here, while ShowExamPage counts them from 387 up to
  // kTaskCount; a change to the number of tasks touches both.
  for (int id : {1020, 1021, 1022, 1023, 387, 388, 389, 390, 391, 1024, 1025, 1028, 1009}) ShowButton(id, FALSE);
  for (CXPListCtrl& list : m_ExamLists) list.ShowWindow(SW_HIDE);
}

// The page numbers are set before ShowPatientPage runs, and focus moves to the patient list last,
// once that page has been shown.
void CMainWnd::BackToPatientPage()
{
  ClearExamSelection();
  HideExamPage();
  HidePreviews();
  m_PreviousPage = 1;
  m_Page = 0;
  Invalidate(FALSE);
  ShowPatientPage();
  m_PatientList.SetFocus();
}

// Rebuilds the four lists from the database: load the lookup tables and headers, refresh the
// per-exam caches if needed, add the rows, then sort, set the row flags and reselect. Flags and
// selection come after the sort because both go by row position.
void CMainWnd::FillExamLists()
{
  AfxGetApp()->BeginWaitCursor();
  for (CXPListCtrl& list : m_ExamLists) list.DeleteAllItems();
  // The name tables must be loaded before the rows are built, since clinic, physician and operator
  // names are looked up by id for each row.
  theDatabase.LoadClinics();
  theDatabase.LoadPhysicians();
  theDatabase.LoadOperators();
  theDatabase.LoadExamHeaders(m_CurrentPatient.id);
  const Matrix<CExamHeader>& headers = theDatabase.m_examHeaders;
  const int n = headers.rows;
  // The caches follow the header table, however many exams the patient has.
  if ((int)m_PairMarks.size() != n || (int)g_ExamScanDiameters.size() != n || (int)g_ExamImageCounts.size() != n) {
    m_PairMarks.assign(n, CString());
    g_ExamScanDiameters.assign(n, 0.0);
    g_ExamImageCounts.assign(n, 0);
    // A different number of exams discards the caches. A change that leaves the number the same is
    // not noticed here, so whoever makes it must clear m_ExamListValid, for instance through
    // g_InvalidateExamListsHook.
    m_ExamListValid = 0;
  }
  for (int i = 0; i < n; ++i) {
    const CExamHeader& h = headers[i];
    if (h.type != 1 && h.type != 2) continue;
    // Type 1 goes to lists 0 and 1, type 2 to lists 2 and 3, with the right eye first. A type 2
    // exam that is not OD gives 2 + 1 = 3.
    const int k = (h.type == 1 ? 0 : 2) + (h.IsOD() ? 0 : 1);
    CXPListCtrl& list = m_ExamLists[k];
    if (!m_ExamListValid) {
      double scan = 0.0;
      int images = 0;
      const GUID linked = theDatabase.PeekExam(h.examId, scan, images, h.type);
      // An exam gets the pair mark only if its link is set, the partner passes the one-eye check
      // and the database reports a size of at least 1 for it. A link alone is not enough.
      const bool stored = linked != GUID_NULL && PartnerOfOneEye(h, linked) && theDatabase.m_GetExamSize &&
                          theDatabase.m_GetExamSize(&linked) >= 1;
      g_ExamScanDiameters[i] = scan;
      g_ExamImageCounts[i] = images;
      m_PairMarks[i] = stored && !g_IsQuenbyEdition ? L" ." : L"";
    }
    CString text;
    text.Format(L"%i", h.listIndex);
    const int row = list.InsertItem(list.GetItemCount(), text + m_PairMarks[i]);
    list.SetItemText(row, 1, FormatDate(h.year, h.month, h.day));
    text.Format(L"%02i:%02i:%02i", h.hour, h.minute, h.second);
    list.SetItemText(row, 2, text);
    list.SetItemText(row, 3, VersionText(h.version));
    list.SetItemText(row, 4, h.GetModeText());
    list.SetItemText(row, 5, ClinicName(h));
    list.SetItemText(row, 6, PhysicianName(h));
    list.SetItemText(row, 7, OperatorName(h));
    list.SetItemText(row, 8, h.GetPreopText());
    text.Format(L"%i", h.seriesNumber);
    list.SetItemText(row, 9, text);
    if (k < 2) {
      // The stored value is scaled by 0.001 for display, so 6000 is formatted as 6.00. Sorting
      // uses the unscaled value.
      text = FormatShown(L"%.2f", g_ExamScanDiameters[i] * 0.001);
      list.SetItemText(row, 10, text);
      list.SetItemText(row, 11, DecodeNonLatinName(h.note));
    } else {
      list.SetItemText(row, 10, DecodeNonLatinName(h.note));
    }
    // Ties the row to its header index. Sorting, RowGuid and the row flags all depend on this
    // value, because after a sort the row number no longer matches the table.
    list.SetItemData(row, (DWORD_PTR)i);
  }
  m_ExamListValid = 1;
  for (int k = 0; k < 4; ++k) {
    SortExamList(*this, k);
    // Row flags follow the sorted rows.
    CXPListCtrl& list = m_ExamLists[k];
    list.m_RowFlags.Clear();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const int i = (int)list.GetItemData(row);
      list.m_RowFlags[row] = g_ExamImageCounts[i] == 2 ? 1 : 0;
    }
    // The selection is put back by row position, not by exam id, so it relies on the sort giving
    // the same order as when CollectSelection ran. Positions beyond the list are skipped.
    for (int s = 0; s < m_SelCount[k]; ++s) {
      const int row = m_SelRows[k][s];
      if (row < 0 || row >= list.GetItemCount()) continue;
      list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      list.SetSelectionMark(row);
      list.EnsureVisible(row, FALSE);
    }
  }
  Invalidate(FALSE);
  AfxGetApp()->EndWaitCursor();
}

// Resets the recorded counts only. The rows highlighted in the lists and the click history are
// left alone.
void CMainWnd::ClearExamSelection()
{
  for (int k = 0; k < 4; ++k) m_SelCount[k] = m_SelTotal[k] = 0;
  m_SelWFTotal = m_SelCTTotal = 0;
}

// Rebuilds the selection record from what the list controls show, so it must run again after any
// code that deselects rows. m_SelCount is how many rows were stored, m_SelTotal how many were
// selected: 1030 selected rows give 1024 and 1030.
void CMainWnd::CollectSelection()
{
  ClearExamSelection();
  for (int k = 0; k < 4; ++k) {
    CXPListCtrl& list = m_ExamLists[k];
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
      // Every selected row counts, so that a selection beyond the records is refused, not cut.
      if (m_SelCount[k] < 1024) {
        m_SelRows[k][m_SelCount[k]] = row;
        m_SelGuids[k][m_SelCount[k]] = RowGuid(list, row);
        ++m_SelCount[k];
      }
      ++m_SelTotal[k];
    }
  }
  m_SelWFTotal = m_SelTotal[0] + m_SelTotal[1];
  m_SelCTTotal = m_SelTotal[2] + m_SelTotal[3];
}

// Removes a run of history entries and deselects their rows, keeping the lists and the history in
// step. An entry that does not parse or points past its list is just erased.
void CMainWnd::DropClicks(int first, int count)
{
  for (int e = first; e < first + count && e < (int)m_ClickHistory.size(); ++e) {
    int list, row;
    if (ParseClick(m_ClickHistory[e], list, row) && list >= 1 && list <= 4 && row >= 0 &&
        row < m_ExamLists[list - 1].GetItemCount())
      Deselect(m_ExamLists[list - 1], row);
  }
  // The range is clipped to the history, and an empty range is not passed to erase.
  const int end = std::min(first + count, (int)m_ClickHistory.size());
  if (first < end) m_ClickHistory.erase(m_ClickHistory.begin() + first, m_ClickHistory.begin() + end);
}

// Updates the click history and m_SelShape after a click on row r of list L, counted from 1. It
// first removes entries that no longer hold, then drops older clicks that cannot stand beside the
// new one, and finally appends the new click. The history therefore runs from oldest to newest.
void CMainWnd::RecordClick(int L, int r)
{
  CXPListCtrl& clicked = m_ExamLists[L - 1];
  // A topography list keeps at most the clicked row. A wavefront list is cut down to it only while
  // Shift is down, so several rows can otherwise stay selected there.
  if (L <= 2 ? m_ShiftPressed != 0 : true) {
    for (int row = clicked.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = clicked.GetNextItem(row, LVNI_SELECTED))
      if (row != r) Deselect(clicked, row);
  }
  bool known = false;
  // After an erase the next entry moves into position e, so e advances only when an entry is kept.
  // Only the clicked list is compared with its selection; entries of the other lists are kept.
  for (int e = 0; e < (int)m_ClickHistory.size();) {
    int list, row;
    if (!ParseClick(m_ClickHistory[e], list, row)) {
      m_ClickHistory.erase(m_ClickHistory.begin() + e);
      continue;
    }
    if (list == L && !(clicked.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) {
      DropClicks(e, 1);
      continue;
    }
    if (list == L && row == r) known = true;
    ++e;
  }
  // The row is already recorded, so the shape and the order of clicks stay as they are.
  if (known) return;
  const int n = (int)m_ClickHistory.size();
  auto dropAll = [&] { DropClicks(0, (int)m_ClickHistory.size()); };
  if (n == 0) {
    m_SelShape = 0;
  } else if (n == 1) {
    int L0 = 0, row0 = 0;
    ParseClick(m_ClickHistory[0], L0, row0);
    // Each entry is first list, second list, shape; the order of the clicks matters, so 1 then 2
    // is shape 3 and 2 then 1 is shape 4. Pairs not listed, such as 1 with 4 or 3 with 3, replace
    // the old click with the new one.
    static const int kPairs[][3] = {{1, 1, 1}, {2, 2, 2}, {1, 2, 3}, {2, 1, 4}, {1, 3, 5},
                                    {3, 1, 6}, {2, 4, 7}, {4, 2, 8}, {3, 4, 9}, {4, 3, 10}};
    int shape = -1;
    for (const auto& p : kPairs)
      if (p[0] == L0 && p[1] == L) shape = p[2];
    if (shape < 0) {
      DropClicks(0, 1);
      m_SelShape = 0;
      if (L0 == 1 && L == 4) Invalidate(FALSE);
    } else {
      m_SelShape = shape;
    }
  } else {
    // Per shape and clicked list: 'k' keep, 'a' drop all, 'n' drop n-1, '1' drop the oldest,
    // 's' drop the second entry; then the new shape.
    struct Step {
      char drop;
      int shape;
    };
    // Rows are shape - 1, columns the clicked list - 1. Example: shape 3 is a click in list 1,
    // then in list 2. A click in list 4 finds {'n', 7}: with two entries the oldest is dropped,
    // list 2 stays, and 2 then 4 is shape 7. Shapes 1 and 2 alone have a 'k' entry, so only a
    // single wavefront list can grow beyond two clicks.
    static const Step kTable[10][4] = {
      {{'k', 1}, {'n', 3}, {'n', 5}, {'a', 0}},   {{'n', 4}, {'k', 2}, {'a', 0}, {'n', 7}},
      {{'1', 4}, {'1', 2}, {'a', 0}, {'n', 7}},   {{'1', 1}, {'1', 3}, {'n', 5}, {'a', 0}},
      {{'1', 6}, {'a', 0}, {'s', 5}, {'1', 9}},   {{'1', 1}, {'1', 3}, {'1', 5}, {'a', 0}},
      {{'a', 0}, {'1', 8}, {'1', 10}, {'s', 7}},  {{'1', 4}, {'1', 2}, {'a', 0}, {'1', 7}},
      {{'s', 6}, {'1', 8}, {'1', 10}, {'s', 9}},  {{'1', 6}, {'s', 8}, {'s', 10}, {'1', 9}},
    };
    if (m_SelShape >= 1 && m_SelShape <= 10) {
      const Step s = kTable[m_SelShape - 1][L - 1];
      switch (s.drop) {
      case 'a': dropAll(); break;
      case 'n': DropClicks(0, n - 1); break;
      case '1': DropClicks(0, 1); break;
      case 's': DropClicks(1, 1); break;
      default: break;
      }
      m_SelShape = s.shape;
    } else {
      dropAll();
      m_SelShape = 0;
    }
  }
  // Appended after the drops, because DropClicks works by position and must not see the new click.
  m_ClickHistory.push_back(ClickText(L, r));
}

// Brings the lists back to the recorded shape when more rows are selected than it allows. The
// first two history entries name the lists A and B that may keep a selection; 0 means there is no
// such entry.
void CMainWnd::EnforceSelectionShape()
{
  int A = 0, B = 0, row = 0;
  if (!m_ClickHistory.empty()) ParseClick(m_ClickHistory[0], A, row);
  if (m_ClickHistory.size() > 1) ParseClick(m_ClickHistory[1], B, row);
  // With a single click recorded, every list other than the clicked one is emptied.
  if (m_SelShape == 0) {
    for (int k = 1; k <= 4; ++k)
      if (k != A) DeselectAll(m_ExamLists[k - 1]);
    return;
  }
  for (int k = 1; k <= 2; ++k) {
    CXPListCtrl& list = m_ExamLists[k - 1];
    if (list.GetSelectedCount() <= 1) continue;
    // Keeps the row of this list that was clicked first according to the history. If the history
    // has none for it, keep stays -1 and the whole list is deselected.
    int keep = -1;
    for (const CString& e : m_ClickHistory) {
      int l, r;
      if (ParseClick(e, l, r) && l == k) {
        keep = r;
        break;
      }
    }
    for (int r = list.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list.GetNextItem(r, LVNI_SELECTED))
      if (r != keep) Deselect(list, r);
    return;
  }
  // The order of the two clicks does not matter here, so they are sorted. Clicks in list 4 and
  // then list 2 give lo 2 and hi 4, and lists 1 and 3 are emptied. A zero in clear means nothing
  // to empty.
  const int lo = std::min(A, B), hi = std::max(A, B);
  int clear[2] = {0, 0};
  if (lo == 1 && hi == 2) clear[0] = 3, clear[1] = 4;
  else if (lo == 1 && hi == 3) clear[0] = 2, clear[1] = 4;
  else if (lo == 2 && hi == 4) clear[0] = 1, clear[1] = 3;
  else if (lo == 3 && hi == 4) clear[0] = 1, clear[1] = 2;
  for (int k : clear)
    if (k) DeselectAll(m_ExamLists[k - 1]);
}

// Handles a click in list L, counted from 1: record it, read the selection back, trim it if it
// breaks the shape, then mark the partner of a lone exam in the same eye's other list and repaint
// the lists whose mark moved.
void CMainWnd::OnExamListClick(int L, CPoint point, LRESULT* result)
{
  HidePreviews();
  CXPListCtrl& clicked = m_ExamLists[L - 1];
  const long long now = (long long)GetTickCount();
  // A left click within 200 ms of the last handled one deselects its row and goes no further.
  // Right clicks are exempt.
  if (!m_RightClick && now - m_LastClickTime < 200) {
    const int row = clicked.HitTest(point);
    if (row >= 0) Deselect(clicked, row);
    return;
  }
  if (result) *result = 0;
  const int row = clicked.HitTest(point);
  if (row >= 0) RecordClick(L, row);
  Sleep(30);
  CollectSelection();
  const int total = m_SelWFTotal + m_SelCTTotal;
  // Shape 0 allows one exam and shapes 3 to 10 allow two. Shapes 1 and 2 have no limit here, as
  // they stand for several exams of one wavefront list.
  const bool tooMany = m_SelShape == 0 ? total > 1 : (m_SelShape >= 3 && total > 2);
  if (tooMany) {
    EnforceSelectionShape();
    // The enforcement has deselected rows, so the record is read again before the marks are worked
    // out.
    CollectSelection();
  }
  // The old marks are kept so that only lists whose mark changed are scrolled and repainted below.
  const int before[4] = {m_ExamLists[0].m_MarkedRow, m_ExamLists[1].m_MarkedRow, m_ExamLists[2].m_MarkedRow,
                         m_ExamLists[3].m_MarkedRow};
  if (m_SelTotal[1] + m_SelTotal[3] == 0) m_ExamLists[1].m_MarkedRow = m_ExamLists[3].m_MarkedRow = -1;
  if (m_SelTotal[0] + m_SelTotal[2] == 0) m_ExamLists[0].m_MarkedRow = m_ExamLists[2].m_MarkedRow = -1;

  // The pair of a single exam of the clicked eye is marked in the eye's other list.
  const int wf = IsRightEyeList(L) ? 0 : 1, ct = wf + 2;
  int primary = wf, other = ct;
  // If the eye has no wavefront exam selected but one topography exam, the roles swap and the mark
  // goes to the wavefront list. For a click in list 4, wf is 1 and ct is 3.
  if (m_SelTotal[wf] == 0 && m_SelTotal[ct] == 1) std::swap(primary, other);
  m_ExamLists[primary].m_MarkedRow = -1;
  // The mark is looked up only for one exam standing alone in its eye. Once the other list has a
  // selection too, or several exams are chosen, the mark is cleared.
  if (m_SelTotal[primary] == 1 && m_SelTotal[other] == 0) {
    const GUID id = m_SelGuids[primary][0];
    GUID linked = GUID_NULL;
    int ok;
    if (primary < 2) {
      CWFExam exam;
      ok = theDatabase.LoadWFExam(id, exam);
      linked = exam.m_header.linkedExamId;
    } else {
      CCTExam exam;
      ok = theDatabase.LoadCTExam(id, exam);
      linked = exam.m_header.linkedExamId;
    }
    if (ok != 1) {
      LoadBox(L"Failed to load exam.");
      return;
    }
    if (linked != GUID_NULL) {
      const int match = RowOfGuid(m_ExamLists[other], linked);
      if (match >= 0) m_ExamLists[other].m_MarkedRow = match;
    } else {
      m_ExamLists[other].m_MarkedRow = -1;
    }
  } else {
    m_ExamLists[other].m_MarkedRow = -1;
  }
  for (int k = 0; k < 4; ++k) {
    CXPListCtrl& list = m_ExamLists[k];
    if (list.m_MarkedRow == before[k]) continue;
    if (list.m_MarkedRow >= 0) list.EnsureVisible(list.m_MarkedRow, FALSE);
    list.Invalidate(FALSE);
  }
  m_LastClickTime = (long long)GetTickCount();
}

// Runs the ordinary click handling with m_RightClick raised, which bypasses the 200 ms test. The
// flag must be lowered again, or later left clicks would bypass it too.
void CMainWnd::OnExamListRClick(int list, CPoint point)
{
  HidePreviews();
  m_RightClick = 1;
  OnExamListClick(list, point, nullptr);
  m_RightClick = 0;
}

// Leaves a selection only in the double-clicked list, then runs the same command as button 1023.
void CMainWnd::OnExamListDblClk(int L)
{
  HidePreviews();
  for (int k = 1; k <= 4; ++k) {
    if (k == L) continue;
    DeselectAll(m_ExamLists[k - 1]);
    m_ExamLists[k - 1].SetSelectionMark(-1);
  }
  for (CXPListCtrl& list : m_ExamLists) list.Invalidate(FALSE);
  Invalidate(FALSE);
  RunMainWndCommandHook(*this, 1023);
}

// Unlike the click handlers, k counts from 0 here. A second click on the sort column reverses the
// direction; a new column keeps the current one.
void CMainWnd::OnExamColumnClick(int k, int column)
{
  CXPListCtrl& list = m_ExamLists[k];
  // The mark is remembered by exam id because the sort moves the rows; its new row is looked up
  // afterwards.
  const GUID marked = list.m_MarkedRow >= 0 ? RowGuid(list, list.m_MarkedRow) : GUID_NULL;
  CXPHeaderCtrl& header = list.m_Header;
  if (column == header.m_SortColumn)
    header.m_SortAscending = header.m_SortAscending ? 0 : 1;
  else
    header.m_SortColumn = column;
  header.Invalidate(FALSE);
  SortExamList(*this, k);
  for (int row = 0; row < list.GetItemCount(); ++row) {
    const int i = (int)list.GetItemData(row);
    // Flags belong to row positions, so they are rebuilt from the item data after the sort.
    list.m_RowFlags[row] = i < (int)g_ExamImageCounts.size() && g_ExamImageCounts[i] == 2 ? 1 : 0;
  }
  const int mark = list.GetSelectionMark();
  if (mark >= 0) list.EnsureVisible(mark, FALSE);
  if (marked != GUID_NULL) list.m_MarkedRow = RowOfGuid(list, marked);
  list.Invalidate(FALSE);
}

// Walks the whole arrays instead of the counts, so a load that stopped halfway is released as
// well. Pointers are nulled, so calling it again does nothing more.
void CMainWnd::FreeExams()
{
  for (CWFExam*& e : m_WFExams) {
    delete e;
    e = nullptr;
  }
  for (CCTExam*& e : m_CTExams) {
    delete e;
    e = nullptr;
  }
  for (int& c : m_LoadedCount) c = 0;
  m_WFCount = m_CTCount = 0;
}

// Loads the recorded selection into the exam arrays, which own the objects until FreeExams. Lists
// are taken in order, so right-eye exams precede left-eye ones. On 0 no exams remain loaded.
int CMainWnd::LoadSelectedExams()
{
  FreeExams();
  // The exam arrays hold 1,024 of each kind; a larger selection is refused whole.
  if (m_SelTotal[0] + m_SelTotal[1] > 1024 || m_SelTotal[2] + m_SelTotal[3] > 1024 ||
      m_SelCount[0] + m_SelCount[1] > 1024 || m_SelCount[2] + m_SelCount[3] > 1024) {
    ErrorBox(L"Too many exams selected.");
    return 0;
  }
  for (int k = 0; k < 4; ++k) {
    for (int s = 0; s < m_SelCount[k]; ++s) {
      int ok;
      if (k < 2) {
        // The new exam is put in the array before loading, so FreeExams can release it if the load
        // fails.
        CWFExam*& e = m_WFExams[m_WFCount];
        e = new CWFExam();
        ok = theDatabase.LoadWFExam(m_SelGuids[k][s], *e);
        ++m_WFCount;
      } else {
        CCTExam*& e = m_CTExams[m_CTCount];
        e = new CCTExam();
        ok = theDatabase.LoadCTExam(m_SelGuids[k][s], *e);
        ++m_CTCount;
      }
      ++m_LoadedCount[k];
      if (ok != 1) {
        FreeExams();
        LoadBox(L"Failed to load exams.");
        return 0;
      }
    }
  }
  return 1;
}

// Adds the linked partner to a lone loaded exam. It returns 1 also when there is no link or the
// partner is turned away below; 0 means the load failed and everything was freed.
int CMainWnd::LoadPairedExam()
{
  // Index of the list the partner belongs to, or -1 while none has been added.
  int list = -1;
  if (m_WFCount == 1 && m_CTCount == 0 && m_WFExams[0] && m_WFExams[0]->m_header.linkedExamId != GUID_NULL) {
    m_CTExams[0] = new CCTExam();
    m_CTCount = 1;
    // The partner goes to the same eye as the chosen exam: list 0 pairs with 2, and list 1 with 3.
    list = m_LoadedCount[0] > 0 ? 2 : 3;
    m_LoadedCount[list] = 1;
    if (theDatabase.LoadCTExam(m_WFExams[0]->m_header.linkedExamId, *m_CTExams[0]) != 1) {
      FreeExams();
      LoadBox(L"Failed to load exams.");
      return 0;
    }
  } else if (m_CTCount == 1 && m_WFCount == 0 && m_CTExams[0] && m_CTExams[0]->m_header.linkedExamId != GUID_NULL) {
    m_WFExams[0] = new CWFExam();
    m_WFCount = 1;
    list = m_LoadedCount[2] > 0 ? 0 : 1;
    m_LoadedCount[list] = 1;
    if (theDatabase.LoadWFExam(m_CTExams[0]->m_header.linkedExamId, *m_WFExams[0]) != 1) {
      FreeExams();
      LoadBox(L"Failed to load exams.");
      return 0;
    }
  }
  // A partner of the other eye (linked before pairs were checked) is no pair: the exam the
  // operator chose is shown alone.
  if (list >= 0 && !ExamsOfOneEye(m_WFExams[0]->m_header, m_CTExams[0]->m_header)) {
    Information(OtherEyePairText(m_WFExams[0]->m_header, m_CTExams[0]->m_header));
    // Indexes 2 and 3 are topography, so there the partner is the topography exam; otherwise it is
    // the wavefront one. Only the partner is removed, and its counts go back to 0.
    if (list >= 2) {
      delete m_CTExams[0];
      m_CTExams[0] = nullptr;
      m_CTCount = 0;
    } else {
      delete m_WFExams[0];
      m_WFExams[0] = nullptr;
      m_WFCount = 0;
    }
    m_LoadedCount[list] = 0;
  }
  return 1;
}

// Checks the current selection and loads it, adding the partner of a single exam. It returns 1
// with the exams loaded, or 0 after a message box.
int CMainWnd::CheckAndLoadSelection()
{
  HidePreviews();
  CollectSelection();
  g_MultiExamCountOD = g_MultiExamCountOS = 0;
  if (m_SelWFTotal == 0 && m_SelCTTotal == 0) {
    LoadBox(L"No exam selected.");
    return 0;
  }
  const int a = m_SelTotal[0], b = m_SelTotal[1], c = m_SelTotal[2], d = m_SelTotal[3];
  // What passes is any number from one wavefront list alone, or at most one from each of two lists
  // that are of one kind or one eye. One in list 0 and one in list 2 pass; one in list 0 and one
  // in list 3 do not.
  if ((a > 1 && b > 0) || (a > 1 && c > 0) || (a > 0 && d > 0) || (b > 1 && a > 0) || (b > 1 && d > 0) ||
      (b > 0 && c > 0) || c > 1 || d > 1) {
    LoadBox(L"Invalid exam selection.");
    return 0;
  }
  // Only the wavefront total needs this test, since the rule above already limits each topography
  // list to one exam.
  if (m_SelWFTotal > 1024) {
    ErrorBox(L"Too many exams selected.");
    return 0;
  }
  if (!LoadSelectedExams()) return 0;
  if ((m_WFCount == 1 && m_CTCount == 0) || (m_WFCount == 0 && m_CTCount == 1))
    if (!LoadPairedExam()) return 0;
  return 1;
}

// Combines the needs of the task's display slots. Codes 3 and 6 together give 1 | 2 = 3, both
// kinds. Codes in none of the lists add nothing, so a task made up of those returns 0.
int TaskNeed(const CTask& task)
{
  int need = 0;  // bit 1 wavefront, bit 2 topography
  for (int s = 0; s < kTaskSlots; ++s) {
    const int code = task.displayCode[s];
    auto in = [code](std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    if (in({3, 4, 7, 13, 14, 15, 31, 33})) need |= 1;
    else if (in({6, 8, 16, 17, 19})) need |= 2;
    else if (in({2, 5, 9, 10, 11, 12, 18, 28, 29, 30, 32})) need |= 3;
  }
  return need;
}

// The selection is loaded before the task's needs are checked, so a single exam whose partner was
// added counts as both kinds. Exams stay loaded when one of the later checks returns 0.
int CMainWnd::CheckTaskSelection(int task)
{
  if (!CheckAndLoadSelection()) return 0;
  if (task < 0 || task >= kTaskCount) return 0;
  const int need = TaskNeed(g_NewSettings.tasks[task]);
  if (need == 0) return 0;
  if (need == 1 && m_WFCount != 1) {
    ErrorBox(L"Please selct one WF Exam.");
    return 0;
  }
  if (need == 2 && m_CTCount != 1) {
    ErrorBox(L"Please selct one CT Exam.");
    return 0;
  }
  if (need == 3 && !(m_WFCount == 1 && m_CTCount == 1)) {
    ErrorBox(L"Please select one WF Exam and one CT Exam, or one exam which is one exam of dual exam.");
    return 0;
  }
  return 1;
}

namespace {

bool IsLowerCaseLetter(wchar_t c) { return c >= L'a' && c <= L'z'; }

// Lays the note out on the preview in at most two lines; returns the used size.
CSize LayOutNote(CImgInfoWnd& preview, CFont* font, const CString& note, bool splitLines, int singleWidth)
{
  CMDC& dc = preview.m_MemDC;
  // The preview's memory bitmap is reused, so the previous note is wiped first.
  dc.FillSolidRect(0, 0, 640, 60, RGB(255, 255, 255));
  CFont* old = dc.SelectObject(font);
  const RECT lines[2] = {{5, 3, 635, 30}, {5, 33, 635, 60}};
  int line = 0;
  CString buffer;
  // Adds characters until the text reaches 600 pixels, then draws the line and starts the next.
  // The rectangles are 630 wide, which leaves room for the last character and a hyphen.
  for (int i = 0; i < note.GetLength() && splitLines; ++i) {
    buffer += note[i];
    if (dc.GetTextExtent(buffer).cx < 600) continue;
    // A hyphen is added only inside a word, when the characters before, at and after the break are
    // all lower-case letters a to z.
    if (IsLowerCaseLetter(note[i]) && i > 0 && IsLowerCaseLetter(note[i - 1]) && i + 1 < note.GetLength() &&
        IsLowerCaseLetter(note[i + 1]))
      buffer += L"-";
    // Text beyond the second line is counted but not drawn.
    if (line < 2) dc.DrawTextAligned(buffer, lines[line], font, RGB(0, 0, 0), 0, (COLORREF)-1);
    buffer.Empty();
    ++line;
  }
  if (!splitLines) buffer = note;
  if (line < 2 && !buffer.IsEmpty()) dc.DrawTextAligned(buffer, lines[line], font, RGB(0, 0, 0), 0, (COLORREF)-1);
  dc.SelectObject(old);
  return line == 0 ? CSize(singleWidth, 30) : CSize(640, 60);
}

// Measures with the font the note is drawn in and then restores the old one, so the device context
// is left as it was found.
int NoteWidth(CImgInfoWnd& preview, CFont* font, const CString& note)
{
  CFont* old = preview.m_MemDC.SelectObject(font);
  const int width = preview.m_MemDC.GetTextExtent(note).cx;
  preview.m_MemDC.SelectObject(old);
  return width;
}

// Frames the laid-out note, places it and lets the main window's timer show it after 700 ms.
void ArmNotePreview(CMainWnd& wnd, CSize used, int left, int top)
{
  wnd.m_NotePreview.m_MemDC.DrawRect(CRect(0, 0, used.cx, used.cy), RGB(64, 64, 64), (COLORREF)-1);
  wnd.m_NotePreview.MoveWindow(CRect(left, top, left + used.cx, top + used.cy), FALSE);
  // The timer acts on this flag later, and HidePreviews may clear it in the meantime. Setting
  // timer 2 again restarts the 700 ms.
  wnd.m_NotePending = 1;
  wnd.SetTimer(2, 700, nullptr);
}

}  // namespace

// Picks the preview by the column under the cursor: the eye image over the first column, the full
// note over the note column if it does not fit there, and nothing in between or off the rows.
void CMainWnd::OnExamListHotTrack(int L, CPoint inList)
{
  // The notice carries the cursor position; the system's cursor may lag behind it.
  CXPListCtrl& list = m_ExamLists[L - 1];
  CPoint inMain = inList;
  list.ClientToScreen(&inMain);
  ScreenToClient(&inMain);
  const int row = list.HitTest(inList);
  const bool wavefront = L <= 2;
  const int noteColumn = wavefront ? 11 : 10;
  int noteLeft = 0;
  for (int c = 0; c < noteColumn; ++c) noteLeft += list.GetColumnWidth(c);
  if (row < 0) {
    HidePreviews();
    return;
  }
  if (inList.x <= list.GetColumnWidth(0)) {
    m_NotePreview.ShowWindow(SW_HIDE);
    m_NotePending = 0;
    // The image for this row is already up, so small mouse moves do not load the exam again.
    if (m_ImagePreview.IsWindowVisible() && m_PreviewList == L && m_PreviewRow == row) return;
    m_PreviewList = L;
    m_PreviewRow = row;
    const GUID id = RowGuid(list, row);
    // Keeps the exam alive until the pixels are copied, since image points into it.
    std::unique_ptr<CExam> holder;
    const CEyeImage* image = nullptr;
    if (wavefront) {
      auto e = std::make_unique<CWFExam>();
      if (theDatabase.LoadWFExam(id, *e) == 1) image = &e->m_eyeImage;
      holder = std::move(e);
    } else {
      auto e = std::make_unique<CCTExam>();
      if (theDatabase.LoadCTExam(id, *e) == 1) image = &e->m_eyeImage;
      holder = std::move(e);
    }
    if (!image || !image->HasPixels()) {
      m_ImagePreview.ShowWindow(SW_HIDE);
      return;
    }
    const int pw = 312, ph = 234;
    const int top = wavefront ? inList.y + 137 : inMain.y - 20 - ph;
    m_ImagePreview.MoveWindow(CRect(inMain.x + 20, top, inMain.x + 20 + pw, top + ph), FALSE);
    // One scale, taken from the width, serves both axes and keeps the proportions. An image 624
    // wide gives 2.0, so preview column 100 reads pixel 200. The clamps repeat the edge pixel
    // where the image is too short for the preview.
    const double s = (double)image->m_width / pw;
    for (int r = 0; r < ph; ++r) {
      const int y = std::clamp((int)std::lround(r * s), 0, image->m_height - 1);
      for (int c = 0; c < pw; ++c) {
        const int x = std::clamp((int)std::lround(c * s), 0, image->m_width - 1);
        const int v = image->GetR(x, y);
        // Rows are written bottom up: source row 0 lands on preview row 233. The red channel alone
        // is used, as a grey level.
        m_ImagePreview.m_MemDC.SetPixel(c, ph - 1 - r, RGB(v, v, v));
      }
    }
    m_ImagePreview.ShowWindow(SW_SHOW);
    m_ImagePreview.Invalidate(FALSE);
    return;
  }
  if (inList.x < noteLeft) {
    HidePreviews();
    return;
  }
  m_ImagePreview.ShowWindow(SW_HIDE);
  CString note = list.GetItemText(row, noteColumn);
  note.Replace(L"\r", L"");
  note.Replace(L"\n", L"");
  if (note.IsEmpty()) {
    HidePreviews();
    return;
  }
  const int width = NoteWidth(m_NotePreview, m_PanelFont.get(), note);
  // The note is shown only if it is more than 25 pixels wider than its column. For a column of
  // 200, a width of 225 is left alone and 226 gets a preview.
  if (width - 25 <= list.GetColumnWidth(noteColumn)) {
    HidePreviews();
    return;
  }
  if (m_NotePreview.IsWindowVisible() && m_PreviewRow == row && m_PreviewList == L) return;
  m_NotePreview.ShowWindow(SW_HIDE);
  m_PreviewList = L;
  m_PreviewRow = row;
  const CSize used = LayOutNote(m_NotePreview, m_PanelFont.get(), note, true, width - 25 + 50);
  // Notes of right-eye lists open to the right of the cursor, those of left-eye lists to the left.
  const int left = IsRightEyeList(L) ? inMain.x : inMain.x - used.cx;
  const int top = wavefront ? inList.y + 137 : inMain.y - 10 - used.cy;
  ArmNotePreview(*this, used, left, top);
}

// Does for the patient list what the exam lists do for notes: the preview appears over column 9
// when the decoded note is too wide for it.
void CMainWnd::OnPatientListHotTrack(CPoint inList)
{
  CXPListCtrla& list = m_PatientList;
  CPoint inMain = inList;
  list.ClientToScreen(&inMain);
  ScreenToClient(&inMain);
  const int row = list.HitTest(inList);
  int noteLeft = 0;
  for (int c = 0; c < 9; ++c) noteLeft += list.GetColumnWidth(c);
  if (row < 0 || inList.x < noteLeft) {
    HidePreviews();
    return;
  }
  const int i = (int)list.GetItemData(row);
  if (i < 0 || i >= theDatabase.m_patients.rows) return;
  CString stored = theDatabase.m_patients[i].note;
  stored.Replace(L"\r", L"");
  stored.Replace(L"\n", L"");
  const CString note = DecodeNonLatinName(stored);
  if (note.IsEmpty()) {
    HidePreviews();
    return;
  }
  const int width = NoteWidth(m_NotePreview, m_PanelFont.get(), note);
  if (width - 25 <= list.GetColumnWidth(9)) {
    HidePreviews();
    return;
  }
  if (m_NotePreview.IsWindowVisible() && m_PreviewList == 0 && m_PreviewRow == row) return;
  m_NotePreview.ShowWindow(SW_HIDE);
  // List number 0 stands for the patient list; exam lists use 1 to 4, so the shared preview fields
  // cannot confuse the two.
  m_PreviewList = 0;
  m_PreviewRow = row;
  // An encoded non-Latin name is drawn on one line.
  const bool encoded = stored.Find(L"Chinese") >= 0;
  // An encoded note gets a third of the measured width plus a margin: a width of 325 gives 300 / 3
  // + 50 = 150.
  const int single = encoded ? (width - 25) / 3 + 50 : width - 25 + 50;
  const CSize used = LayOutNote(m_NotePreview, m_PanelFont.get(), note, !encoded, single);
  const int left = inMain.x - used.cx;
  // The first 15 rows open the note below the cursor, later ones above it.
  const int top = row < 15 ? inMain.y + 20 : inMain.y - 15 - used.cy;
  ArmNotePreview(*this, used, left, top);
}
