// What each page and each kind of display shows of the main window, the key filter, the
// window's own painting, device arrival and removal, and the hover-preview timer.
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"

#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "device/Hardware.h"
#include "display/MemWnd.h"
#include "display/ThemedPart.h"
#include "exam/Logo.h"
#include "foundation/Helpers.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/PaintDC.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <algorithm>

namespace {

// Wavefront display names of the panel, in the panel's order of slots.
constexpr int kWFNameSlots[5] = {0, 1, 2, 4, 3};

}  // namespace

// Equal counts read as the unfiltered list: 12 of 12 gives "Total 12 Patients", 1 of 12 gives
// "Found 1 Patient". Zero takes the singular too.
CString PatientCountText(int rows, int total)
{
  CString text;
  text.Format(L"%s%d%s", rows == total ? L"Total " : L"Found ", rows, rows != 0 && rows != 1 ? L" Patients" : L" Patient");
  return text;
}

// The leading :: reaches the free function of the same name; without it the method would call
// itself without end. The next method does likewise.
bool CMainWnd::CheckDeviceReady() { return ::CheckDeviceReady(); }

bool CMainWnd::IsDatabaseWritable() { return ::IsDatabaseWritable(); }

// Sets each button's state before showing it, because ShowEnabled repaints at once, and fills the
// list last, when the search fields are already visible.
void CMainWnd::ShowPatientPage()
{
  const bool ready = CheckDeviceReady(), writable = IsDatabaseWritable();
  // The default of -1 makes ShowEnabled leave the button's present state alone; true and false
  // arrive as 1 and 0.
  auto show = [&](int id, int enabled = -1) { ShowEnabled(id, enabled); };
  show(1000, writable);
  for (int id : {410, 412, 274}) show(id);

  // Button 299 is enabled while some filter is set: text in a search field, a group, a sex or a
  // start date. For the group, both no selection (-1) and the first entry (0) count as no filter.
  bool searching = false;
  for (CEdit& e : m_SearchEdits) searching = searching || e.GetWindowTextLength() > 0;
  const int group = m_GroupList.GetCurSel();
  searching = searching || group > 0;
  CString sex;
  m_SexList.GetWindowText(sex);
  searching = searching || !sex.IsEmpty() || !g_RegDateFilterFrom.IsEmpty();
  if (CBtn* erase = Button(299)) erase->m_Enabled = searching;
  show(299);

  show(1001);
  show(1002);
  show(1003, writable);
  show(1004, writable);
  show(1005);
  if (!g_IsQuenbyEdition) show(319);
  show(1008);
  show(1007, ready);

  if (CBtn* back = Button(1009)) {
    static const int kExit[3] = {210, 209, 208};
    // Images are listed from the highest screen class down, so class 2 takes 210 and class 0 takes
    // 208; the class must lie within 0 to 2.
    back->SetImage(kExit[2 - m_ScreenClass]);
  }
  show(1009);
  m_PatientList.ShowWindow(SW_SHOW);
  for (CEdit& e : m_SearchEdits) e.ShowWindow(SW_SHOW);
  m_GroupList.ShowWindow(SW_SHOW);
  m_SexList.ShowWindow(SW_SHOW);
  // Other workstations may have changed the patients meanwhile; searching does not reload.
  FillPatientList();
}

void CMainWnd::HidePatientPage()
{
  // These ids must cover those ShowPatientPage shows: a button added there and forgotten here
  // would stay on top of the next page.
  for (int id : {1000, 410, 412, 274, 299, 1001, 1002, 1003, 1004, 1005, 319, 1008, 1007, 1009}) ShowButton(id, FALSE);
  m_PatientList.ShowWindow(SW_HIDE);
  for (CEdit& e : m_SearchEdits) e.ShowWindow(SW_HIDE);
  m_GroupList.ShowWindow(SW_HIDE);
  m_SexList.ShowWindow(SW_HIDE);
}

namespace {

// Stores the colour without redrawing, as Caption does with the text; the caller has to show or
// repaint the button for the change to appear. A null button is skipped.
void Frame(CBtn* b, COLORREF color)
{
  if (!b) return;
  b->m_FrameColor = color;
}

void Caption(CBtn* b, const CString& text)
{
  if (b) b->m_Text = text;
}

}  // namespace

// Captions and frames the buttons first, then hands out rows, so the saved display selection has
// the last word on which buttons stay visible.
void CMainWnd::ShowWFPanel()
{
  m_PanelKind = 0;
  static const int kToggle[3] = {402, 401, 400};
  SetToggle(kWFFrame, kToggle);
  for (int id : {1043, 1049, 1048}) {
    Frame(Button(id), kWFFrame);
    ShowButton(id, TRUE);
  }
  const CNewSettings& ns = g_NewSettings;
  // This edition has a fixed layout and returns before the selection flags are read, so those
  // flags have no effect on it.
  if (g_IsQuenbyEdition) {
    Caption(Button(1044), L"Aberration Analysis");
    ShowButton(1044, TRUE);
    Caption(Button(1045), L"Refraction Analysis");
    ShowButton(1045, TRUE);
    PlaceButtonInRow(1045, 5);
    PlaceButtonInRow(1049, 8);
    return;
  }
  CString names[5];
  // The index here is not the settings slot: names[3] comes from slot 4 and names[4] from slot 3.
  // The caption lines below rely on this order.
  for (int i = 0; i < 5; ++i) names[i] = g_Settings.GetDisplayName(0, kWFNameSlots[i]);
  // Replaces the name on the button only; the stored setting keeps its text.
  if (names[1] == L"Angle K/A") names[1] = L"WF/RMS";
  for (int id : {1044, 1045, 1046, 1047, 409}) {
    Frame(Button(id), kWFFrame);
    ShowButton(id, TRUE);
  }
  // The "chs" locale of the original has no counterpart here: number texts stay in the C locale.
  Caption(Button(1044), names[0]);
  Caption(Button(1045), names[2]);
  Caption(Button(1046), names[3]);
  Caption(Button(1047), ns.GetDofComparisonName());
  Caption(Button(409), names[1]);
  Caption(Button(411), names[4]);
  Caption(Button(418), L"Near Vision");
  for (int id : {411, 418}) {
    Frame(Button(id), kWFFrame);
    ShowButton(id, TRUE);
  }

  // The next free row, advanced only by selected displays so that deselected ones leave no gap.
  // With just 1049 and 1044 selected, 1049 takes row 5, 1044 row 6 and the planner row 7. The
  // order of the calls is the order on screen.
  int row = 5;
  auto place = [&](int id, bool selected) { StackButton(id, selected, row); };
  if (ns.wfDisplaySelection[1]) {
    PlaceButtonInRow(1049, 5);
    row = 6;
  } else {
    ShowButton(1049, FALSE);
  }
  place(1048, ns.wfDisplaySelection[2]);
  place(418, ns.wfDisplaySelection2[1]);  // the near-vision offer
  place(1044, ns.wfDisplaySelection[3]);
  place(1045, ns.wfDisplaySelection[5]);
  place(1046, ns.wfDisplaySelection[6]);
  place(1047, ns.wfDisplaySelection2[0]);  // the depth-of-focus comparison offer
  place(409, ns.wfDisplaySelection[4]);
  place(411, ns.wfDisplaySelection[7]);
  PlacePlannerButton(row);
  // Caption and Frame only store their values, so buttons that were already visible need this to
  // show the new text.
  for (int id : {1044, 1045, 1046, 1047, 409, 411})
    if (CBtn* b = Button(id)) b->Repaint();
}

void CMainWnd::HideWFPanel()
{
  for (int id : {1043, 1049, 1048, 1044, 1045}) ShowButton(id, FALSE);
  if (!g_IsQuenbyEdition)
    for (int id : {1046, 1047, 409, 411, 418}) ShowButton(id, FALSE);
}

// Works as ShowWFPanel does, with the CT names and selection flags: everything is shown first,
// then stacked from row 5 or hidden.
void CMainWnd::ShowCTPanel()
{
  m_PanelKind = 1;
  static const int kToggle[3] = {405, 404, 403};
  SetToggle(kCTFrame, kToggle);
  for (int id : {1050, 1056, 1055}) {
    Frame(Button(id), kCTFrame);
    ShowButton(id, TRUE);
  }
  static const int kSlots[5] = {0, 1, 2, 4, 3};
  for (int i = 0; i < 5; ++i) {
    CBtn* b = Button(kCTDisplayButtons[i]);
    // The name follows kSlots, so the fourth button shows slot 4 and the fifth slot 3, while the
    // selection flags further down go by button position (3 + i).
    Caption(b, g_Settings.GetDisplayName(1, kSlots[i]));
    Frame(b, kCTFrame);
    ShowButton(kCTDisplayButtons[i], TRUE);
  }
  const CNewSettings& ns = g_NewSettings;
  int row = 5;
  if (ns.ctDisplaySelection[1]) {
    PlaceButtonInRow(1056, 5);
    row = 6;
  } else {
    ShowButton(1056, FALSE);
  }
  auto place = [&](int id, bool selected) { StackButton(id, selected, row); };
  place(1055, ns.ctDisplaySelection[2]);
  for (int i = 0; i < 5; ++i) place(kCTDisplayButtons[i], ns.ctDisplaySelection[3 + i]);
  PlacePlannerButton(row);
}

void CMainWnd::HideCTPanel()
{
  for (int id : {1050, 1056, 1055}) ShowButton(id, FALSE);
  for (int id : kCTDisplayButtons) ShowButton(id, FALSE);
}

void CMainWnd::ShowWFCTPanel()
{
  m_PanelKind = 2;
  static const int kToggle[3] = {408, 407, 406};
  SetToggle(kWFCTFrame, kToggle);
  // Matched to kWFCTDisplayButtons by position, so a change in the order of one needs the same
  // change in the other.
  const CString captions[11] = {g_Settings.GetDisplayName(2, 0), g_Settings.GetDisplayName(2, 1),
                                g_Settings.GetDisplayName(2, 2), L"OU Overview", L"IOL Selection Analysis",
                                L"Orlith - MD", L"Orlith - PT", g_Settings.GetDisplayName(2, 4),
                                g_Settings.GetDisplayName(2, 3), g_Settings.GetDisplayName(2, 7), L"Toric Check"};
  for (int i = 0; i < 11; ++i) {
    CBtn* b = Button(kWFCTDisplayButtons[i]);
    Caption(b, captions[i]);
    Frame(b, kWFCTFrame);
    ShowButton(kWFCTDisplayButtons[i], TRUE);
  }
  Caption(Button(1061), L"Toric Planner");
  const CNewSettings& ns = g_NewSettings;
  int row = 4;
  auto place = [&](int id, bool selected) { StackButton(id, selected, row); };
  // Walks nine selection flags and slips in two extra buttons, 415 ahead of entry 5 and 417 ahead
  // of entry 8. With entries 0 and 5 and both extras chosen, entry 0 takes row 4, 415 row 5, entry
  // 5 row 6, 417 row 7 and the planner row 8.
  for (int i = 0; i <= 8; ++i) {
    if (i == 5) place(415, ns.wfCtDisplaySelection2[0]);
    if (i == 8 && ns.wfCtDisplaySelection2[1]) place(417, true);
    place(kWFCTDisplayButtons[i], ns.wfCtDisplaySelection[i]);
  }
  // The loop touches 417 only when its flag is set, so the opposite case is handled here.
  if (!ns.wfCtDisplaySelection2[1]) ShowButton(417, FALSE);
  PlacePlannerButton(row);
}

void CMainWnd::HideWFCTPanel()
{
  for (int i = 0; i < 11; ++i)
    if (i < 7 || !g_IsQuenbyEdition) ShowButton(kWFCTDisplayButtons[i], FALSE);
}

// A negative value keeps the button's state, zero disables it and a positive value enables it. The
// state is stored before the repaint so that the picture matches it; an id without a button is
// ignored.
void CMainWnd::ShowEnabled(int id, int enabled)
{
  CBtn* b = Button(id);
  if (!b) return;
  if (enabled >= 0) b->m_Enabled = enabled;
  b->ShowWindow(SW_SHOW);
  b->Repaint();
}

// The three images run from screen class 2 down to class 0, so images[0] belongs to class 2.
// Callers must keep that order in their tables.
void CMainWnd::SetToggle(COLORREF frame, const int images[3])
{
  if (CBtn* t = Button(1042)) {
    t->m_FrameColor = frame;
    t->SetImage(images[2 - m_ScreenClass]);
    t->Repaint();
  }
}

// Takes the row by reference: a selected button uses it and moves it on by one, a deselected one
// is hidden and leaves it for the next call.
void CMainWnd::StackButton(int id, bool selected, int& row)
{
  if (selected) {
    PlaceButtonInRow(id, row++);
    ShowButton(id, TRUE);
  } else {
    ShowButton(id, FALSE);
  }
}

// The planner button goes below the panel's last display button, never into the new-exam rows;
// the commands shown with every display decide whether it is on.
void CMainWnd::PlacePlannerButton(int row)
{
  if (g_IsQuenbyEdition) {
    ShowButton(1061, FALSE);
    return;
  }
  // A next free row of 8 is used as it is, while 13 is brought back to 11.
  PlaceButtonInRow(1061, std::min(row, 11));
}

void CMainWnd::ShowNewExamButtons()
{
  // A new exam needs both the instrument and a writable database. OnDeviceChange applies the same
  // condition, so the two must change together.
  const bool enabled = CheckDeviceReady() && IsDatabaseWritable();
  ShowEnabled(1020, enabled);
  if (!g_IsQuenbyEdition) {
    ShowEnabled(1021, enabled);
    ShowEnabled(1022, enabled);
  }
}

void CMainWnd::ShowExamTools()
{
  if (g_Settings.lumoraEnabled) {
    // Button 1027 follows the flag alone, while 1063 also needs display 41 to be the current one.
    ShowEnabled(1027, m_DisplayButtonFlags[2]);
    ShowEnabled(1063, m_DisplayButtonFlags[2] && m_DisplayId == 41);
  }
  PlaceButtonInRow(1024, 13, 1);
  ShowEnabled(1024, m_DisplayButtonFlags[3]);
  if (!g_IsQuenbyEdition) ShowEnabled(1064, m_DisplayButtonFlags[4]);
  for (int id : {1065, 1066, 1009}) ShowButton(id, TRUE);
}

// Enables the commands from m_DisplayButtonFlags, entries 0 and 1 here and 2 to 4 in
// ShowExamTools, so the flags and m_DisplayId must already describe the new display when this is
// called.
void CMainWnd::ShowDisplayCommands()
{
  auto show = [&](int id, int enabled) { ShowEnabled(id, enabled); };
  ShowNewExamButtons();
  if (!g_IsQuenbyEdition) {
    show(1042, m_DisplayButtonFlags[0]);
    show(1061, m_DisplayButtonFlags[1]);
  }
  ShowExamTools();
}

// Fills the eight task buttons, in rows 4 to 11, from the task's own display list. Buttons past
// the task's display count are hidden.
void CMainWnd::ShowTaskPanel(int task)
{
  ShowNewExamButtons();
  ShowButton(1042, FALSE);
  ShowButton(1061, FALSE);
  // An index outside the table gives null, which hides all eight buttons instead of reading past
  // the tasks.
  const CTask* t = task >= 0 && task < kTaskCount ? &g_NewSettings.tasks[task] : nullptr;
  for (int i = 0; i < 8; ++i) {
    const int id = kTaskDisplayButtons[i];
    PlaceButtonInRow(id, 4 + i);
    CBtn* b = Button(id);
    if (!b) continue;
    if (t && i < t->displayCount) {
      b->m_Text = GetDisplayTypeName(g_NewSettings, task, i);
      const int code = t->displayCode[i];
      auto in = [code](std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
      // The frame colour tells the kind of display: code 7 gets the wavefront colour, 16 the CT
      // colour, 28 the combined colour and 12 the planner's. A code in none of the lists gets
      // black.
      b->m_FrameColor = in({3, 4, 7, 13, 14, 15})                              ? kWFFrame
                        : in({6, 8, 16, 17, 19})                               ? kCTFrame
                        : in({2, 5, 9, 10, 11, 18, 28, 29, 30, 31, 32})        ? kWFCTFrame
                        : code == 12                                           ? kPlannerFrame
                                                                               : RGB(0, 0, 0);
      b->Repaint();
      b->ShowWindow(SW_SHOW);
    } else {
      b->ShowWindow(SW_HIDE);
    }
  }
  // OnPaint draws the running task's name on this page, so the window itself must be redrawn and
  // not just its buttons. It reads m_RunningTask, not the argument passed here.
  Invalidate(FALSE);
  ShowExamTools();
}

void CMainWnd::HideReviewCommands()
{
  for (int id : {1040, 1041, 1020, 1021, 1022, 1042, 1061, 1027, 1063, 1024, 1064, 1065, 1066, 1009}) ShowButton(id, FALSE);
}

// Takes down all three panels and the task buttons without asking m_PanelKind, so it works
// whichever of them was up.
void CMainWnd::HideDisplayPage()
{
  HideReviewCommands();
  HideWFPanel();
  HideCTPanel();
  HideWFCTPanel();
  for (int id : kTaskDisplayButtons) ShowButton(id, FALSE);
}

// Pairs each button with the display it opens, then presses the one whose display is current and
// releases the others. Each button is repainted either way, so the previous one pops up again.
void CMainWnd::MarkShownDisplay()
{
  std::vector<std::pair<int, int>> latch = {{1043, 1}, {1048, 9}, {1049, 10}, {1050, 12}, {1055, 18}, {1056, 19},
                                            {1057, 20}, {1058, 21}, {1059, 22}, {1027, 41}, {1061, 42}};
  // The loops give displays 2 to 8 to the wavefront buttons, 13 to 17 to the CT ones and 24 to 31
  // to the combined ones. For display 26 the pressed button is kCombined24[2], which is 373.
  for (int i = 0; i < 7; ++i) latch.push_back({kWFDisplayButtons[i], 2 + i});
  for (int i = 0; i < 5; ++i) latch.push_back({kCTDisplayButtons[i], 13 + i});
  static const int kCombined24[8] = {1060, 311, 373, 385, 407, 408, 415, 417};
  for (int i = 0; i < 8; ++i) latch.push_back({kCombined24[i], 24 + i});
  for (auto [id, display] : latch) {
    if (CBtn* b = Button(id)) {
      b->m_Down = m_DisplayId == display;
      b->Repaint();
    }
  }
  if (CBtn* order = Button(1063)) {
    // ShowExamTools also sets this button's state, from a flag and without looking at the exam, so
    // whichever of the two runs last decides.
    order->m_Enabled = m_DisplayId == 41 && m_WFExams[0] != nullptr;
    order->Repaint();
  }
}

// Task displays are numbered from 32 in button order, so the third button is pressed for display
// 34. The planner button stands for display 40 here but for 42 in MarkShownDisplay.
void CMainWnd::MarkTaskDisplay()
{
  for (int i = 0; i < 8; ++i) {
    if (CBtn* b = Button(kTaskDisplayButtons[i])) {
      b->m_Down = m_DisplayId == 32 + i;
      b->Repaint();
    }
  }
  if (CBtn* b = Button(1061)) {
    b->m_Down = m_DisplayId == 40;
    b->Repaint();
  }
}

// Lets the accelerator table see only the keys that mean something on the current page; other
// messages take the base class's path. A key listed here never reaches the base class, even when
// the table has no match for it.
BOOL CMainWnd::PreTranslateMessage(MSG* msg)
{
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return CWnd::PreTranslateMessage(msg);
  const UINT key = (UINT)msg->wParam;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Without a table the result is false, which leaves the key to normal handling.
  auto translate = [&](CWnd* target) { return m_hAccel && m_hAccel->Translate(target, msg); };
  // Tested ahead of the page switch, so these two work on every page.
  if (ctrl && (key == 'Y' || key == 'Z')) return translate(this);
  switch (m_Page) {
  case 0:
    if (key == VK_ESCAPE || key == VK_F1) return translate(this);
    if (ctrl && (key == 'A' || key == 'D' || key == 'W' || key == 'Q')) return translate(this);
    break;
  case 1:
    // Set by a Shift press and cleared by the next other key-down that gets this far on page 1;
    // releasing Shift does not clear it, because key-up messages leave at the top.
    m_ShiftPressed = key == VK_SHIFT;
    if (key == VK_ESCAPE || key == VK_F1) return translate(this);
    if (ctrl && (key == 'L' || key == 'M' || key == 'N')) return translate(this);
    break;
  case 3:
    if (key == VK_ESCAPE || key == VK_F9) return translate(this);
    if (ctrl && (key == 'L' || key == 'M' || key == 'N')) return translate(this);
    // On display 1 the listed keys go to the display window as target, so F1 reaches it and not
    // the main window. With no display window they are left untranslated.
    if (m_DisplayId == 1) {
      // The point review handles its own keys.
      static const UINT kReviewKeys[] = {VK_F1, VK_F2, VK_F3, VK_F4, VK_F7, VK_LEFT, VK_RIGHT};
      if (std::find(std::begin(kReviewKeys), std::end(kReviewKeys), key) != std::end(kReviewKeys))
        return m_Display ? translate(m_Display) : FALSE;
    } else if (key == VK_F1) {
      return translate(this);
    }
    break;
  default:
    break;
  }
  return CWnd::PreTranslateMessage(msg);
}

CDC& CMainWnd::PagePicture() { return m_MemDC; }

// Centres the logo between the first two exam lists and sets its middle at 5% of the window
// height: with a height of 1000 and a logo 60 high, it spans 20 to 80. A logo without pixels gives
// an empty rectangle, which OnPaint tests for.
CRect CMainWnd::LogoRect(const CBasicImage& logo) const
{
  if (!logo.HasPixels()) return CRect(0, 0, 0, 0);
  const int x = (m_ExamListRects[0].right + m_ExamListRects[1].left - logo.m_width) / 2;
  const int y = RoundToInt(0.05 * H) - logo.m_height / 2;
  return CRect(x, y, x + logo.m_width, y + logo.m_height);
}

// Composes the whole page in m_MemDC and copies it to the screen in one step at the end, so no
// half-drawn state is visible. Later drawing covers earlier drawing, so the order of the blocks
// matters.
void CMainWnd::OnPaint()
{
  CPaintDC dc(this);
  CMDC& m = m_MemDC;
  const COLORREF background = m_Page == 2 ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE);
  m.FillSolidRect(0, 0, W, H, background);

  // Page 3 draws just the task name; the logo, the patient texts and the version line belong to
  // the other branch.
  if (m_Page == 3) {
    const CTask* task = m_RunningTask >= 0 && m_RunningTask < kTaskCount ? &g_NewSettings.tasks[m_RunningTask] : nullptr;
    if (task && task->displayCount >= 1) {
      const CRect row = m_PanelRects[0][3];
      // The width lambda measures with whatever font is selected, so this one has to stay selected
      // until the wrapping is done.
      CFont* old = m.SelectObject(m_FolderFont.get());
      std::vector<CString> lines;
      CString rest = task->GetName();
      auto width = [&](const CString& s) {
        CRect r(0, 0, 0, 0);
        m.DrawText(s, &r, DT_SINGLELINE | DT_CALCRECT);
        return r.Width();
      };
      while (!rest.IsEmpty() && lines.size() < 8) {
        if (width(rest) <= row.Width()) {
          lines.push_back(rest);
          break;
        }
        // Break after the last space that fits; a word that does not fit alone ends the wrapping.
        int cut = -1;
        for (int i = 0; i < rest.GetLength(); ++i)
          if (rest[i] == L' ' && width(rest.Left(i)) <= row.Width()) cut = i;
        if (cut < 0) break;
        lines.push_back(rest.Left(cut));
        // Skips the space at the break, so the rest gets shorter on each pass and the next line
        // does not begin with a blank.
        rest = rest.Mid(cut + 1);
      }
      m.SelectObject(old);
      const int n = (int)lines.size();
      // Each band is two steps high and overlaps its neighbour by one, which spaces their middles
      // evenly. Two lines in a row 90 high give a step of 30, bands 0 to 60 and 30 to 90, and
      // middles at 30 and 60.
      const double step = row.Height() / (double)(n + 1);
      for (int k = 0; k < n; ++k) {
        CRect band(row.left, row.top + (int)(k * step), row.right, row.top + (int)((k + 2) * step));
        m.DrawTextAligned(lines[k], band, m_FolderFont.get(), RGB(160, 79, 0), 1, (COLORREF)-1);
      }
    }
  } else {
    const COLORREF text = m_Page == 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const CKorvaneLogo logo(m_Page == 2 ? 0 : 1);
    if (m_Page == 0) {
      const int n = m_PatientList.GetItemCount();
      // The rows now in the list are set against m_PatientTotal, so a filtered list reads "Found"
      // and a full one "Total".
      m.DrawTextAligned(PatientCountText(n, m_PatientTotal), m_CountRect, m_CountFont.get(), text, 2, (COLORREF)-1);
      if (!g_IsQuenbyEdition) {
        const bool on = g_Settings.autoExcelRecord == 1;
        m.DrawTextAligned(on ? L"Automatic Excel Record On" : L"Automatic Excel Record Off", m_ExcelRect, m_CountFont.get(),
                          on ? RGB(0, 0, 255) : RGB(160, 79, 0), 2, (COLORREF)-1);
      }
      CString folder;
      GetDatabaseFolder(folder);
      m.DrawTextAligned(L"Database Folder:  " + folder, m_FolderRect, m_FolderFont.get(), RGB(0, 0, 255), 0, (COLORREF)-1);
    } else {
      // The name and ID end at the band's right and start a blank past the logo: a long one
      // comes down in size, then ends in an ellipsis, rather than run under the logo.
      const CRect logoAt = LogoRect(logo);
      for (const auto& [shown, band] : {std::pair{m_CurrentPatient.GetFullName(), m_NameRect}, std::pair{m_CurrentPatient.customId, m_IdRect}}) {
        CRect room = band;
        // The band is narrowed only when the logo overlaps it in height; otherwise the text may
        // use the full width. With the logo ending at 600 and a font height of 40, the text starts
        // no further left than 620.
        if (!logoAt.IsRectEmpty() && logoAt.top < room.bottom && logoAt.bottom > room.top)
          room.left = std::max(room.left, logoAt.right + m_NameFont->m_Height / 2);
        DrawFittedTextAligned(m, shown, room, m_NameFont->m_Height, 400, L"Arial", text, 2, (COLORREF)-1);
      }
    }
    if (m_Page == 1) {
      static const wchar_t* const kLabels[4] = {L"OD WF", L"OS WF", L"OD CT", L"OS CT"};
      for (int k = 0; k < 4; ++k) {
        const CRect& band = m_LabelRects[k];
        // The themed background goes down first, since the border and label are drawn over it.
        DrawThemedPart(4, m_hWnd, m.GetSafeHdc(), 1, &band);
        m.DrawRect(band, RGB(0, 0, 0), (COLORREF)-1);
        m.DrawTextAligned(kLabels[k], band, m_LabelFont.get(), RGB(0, 0, 0), 1, (COLORREF)-1);
        const int n = m_ExamLists[k].GetItemCount();
        CString exams;
        exams.Format(L"%d%s", n, n == 0 || n == 1 ? L" Exam" : L" Exams");
        m.DrawTextAligned(exams, m_ExamCountRects[k], m_PanelFont.get(), RGB(0, 0, 0), 2, (COLORREF)-1);
      }
    }
    if (logo.HasPixels()) {
      const CRect at = LogoRect(logo);
      // Clears the logo's area again after the texts, so whatever reached into it does not show
      // around the picture.
      m.FillSolidRect(at.left, at.top, at.Width(), at.Height(), background);
      m.DrawImage(logo, at.left, at.top, 0, 0, TRUE);
    }
    CString version;
    GetVersionString(version);
    if (g_IsVessantEdition) version += CString(L" (") + EditionCode() + L")";
    // The line's font is taller than its strip at the window's foot: the row rises to the
    // font's real height so that the descenders stay on the window.
    CRect status = m_StatusRect;
    {
      CFont* old = m.SelectObject(m_VersionFont.get());
      const int textH = m.GetTextExtent(L"Version " + version).cy;
      m.SelectObject(old);
      // Text 28 high in a strip of 20 raises the top by 8; the bottom edge stays put.
      if (status.Height() < textH) status.top = status.bottom - textH;
    }
    m.DrawTextAligned(L"Version " + version, status, m_VersionFont.get(), text, 0, (COLORREF)-1);
  }
  dc.BitBlt(0, 0, W, H, &m, 0, 0, SRCCOPY);
}

// Refreshes the buttons that depend on the instrument when the hardware layer reports 1 or 2. The
// message is answered with TRUE in either case, which for device queries means consent.
LRESULT CMainWnd::OnDeviceChange(WPARAM event, LPARAM header)
{
  const int change = theHardware.OnDeviceChange(event, reinterpret_cast<DEV_BROADCAST_HDR*>(header));
  if (change != 1 && change != 2) return TRUE;
  const bool writable = IsDatabaseWritable(), ready = CheckDeviceReady();
  if (m_Page == 0) {
    if (CBtn* test = Button(1007)) {
      test->m_Enabled = ready;
      test->Repaint();
    }
  } else if (m_Page == 1 || m_Page == 3) {
    // Changes the enabled state without showing anything, so buttons hidden on this page stay
    // hidden.
    for (int id : {1020, 1021, 1022}) {
      if (CBtn* b = Button(id)) {
        b->m_Enabled = ready && writable;
        b->Repaint();
      }
    }
  }
  return TRUE;
}

// Timers 1 and 2 share this code: a pending note preview is shown if hidden and redrawn on each
// tick. Timer 2 is stopped after either tick, so it acts as a one-shot, while timer 1 is left
// running.
void CMainWnd::OnTimer(UINT_PTR id)
{
  if (id != 1 && id != 2) return;
  if (m_NotePending) {
    if (!m_NotePreview.IsWindowVisible()) m_NotePreview.ShowWindow(SW_SHOW);
    m_NotePreview.Invalidate(FALSE);
  }
  KillTimer(2);
}
