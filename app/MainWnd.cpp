/*
 * Builds the operator's window and routes its messages. The constructor measures the screen, lays
 * out the button column, the lists and the text places as fractions of it, registers the command
 * hooks, then shows the patient page and fills its list. From then on DispatchMapped tries a fixed
 * map, the search fields, the list notices and the button commands in that order and passes the
 * work to a handler or a registered hook. Sort order and column widths come from the settings at
 * construction and go back to them at the end, the widths while the list controls still exist. The
 * window owns its buttons and fonts and deletes itself once destroyed.
 */
#include "app/MainWnd.h"

#include "app/DisplayRunners.h"

#include "app/KorvaneApp.h"
#include "app/ExamPage.h"
#include "app/MainWndCommands.h"
#include "app/MainWndHooks.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/WndClass.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace {

int Floor(double x) { return (int)std::floor(x); }
// A width kept as a fraction of the screen: the product may come out a hair below the whole
// pixel it was stored from, which must not lose that pixel.
int FromFraction(double width, double fraction) { return Floor(width * fraction + 1e-7); }

constexpr BYTE V = FVIRTKEY;
constexpr BYTE VC = FVIRTKEY | FCONTROL;
constexpr BYTE VS = FVIRTKEY | FSHIFT;

// Entries with FVIRTKEY match a key; the '.' entry has no flag and so matches the typed character.
// Ctrl+L, M and N carry the neighbouring numbers 32912 to 32914, which DispatchMapped handles as
// one range, so they must stay adjacent. Escape sends 32774, which ends in OnBack just as button
// 1009 does.
const ACCEL kAccelerators135[] = {
  {V, '0', 32938}, {V, '1', 32929}, {V, '2', 32930}, {V, '3', 32931}, {V, '4', 32932},
  {V, '5', 32933}, {V, '6', 32934}, {V, '7', 32935}, {V, '8', 32936}, {V, '9', 32937},
  {VC, 'A', 32901}, {VC, 'D', 32904}, {VC, 'E', 32905}, {VC, VK_RETURN, 32928}, {VC, 'L', 32912},
  {VC, 'M', 32913}, {VC, 'N', 32914}, {VC, 'O', 32915}, {VC, 'P', 32916}, {VC, 'Q', 32917},
  {VC, 'S', 32919}, {VC, 'W', 32923}, {VC, 'Y', 32925}, {VC, 'Z', 32926}, {V, VK_DELETE, 32797},
  {0, '.', 402}, {V, VK_DOWN, 32773}, {V, VK_RETURN, 32775}, {V, VK_ESCAPE, 32774}, {V, VK_F1, 32780},
  {V, VK_F2, 32781}, {V, VK_F3, 32782}, {V, VK_F4, 32783}, {V, VK_F5, 32784}, {V, VK_F6, 32785},
  {V, VK_F7, 32786}, {V, VK_F8, 32787}, {V, VK_F9, 32788}, {V, VK_F10, 32789}, {V, VK_F11, 32790},
  {V, VK_F12, 32791}, {V, VK_HOME, 32779}, {V, VK_LEFT, 32776},
  // Keypad 1 to 9.
  {V, 0x61, 32954}, {V, 0x62, 32955}, {V, 0x63, 32958}, {V, 0x64, 32959}, {V, 0x65, 32960},
  {V, 0x66, 32961}, {V, 0x67, 32962}, {V, 0x68, 32963}, {V, 0x69, 32964},
  {V, VK_RIGHT, 32777}, {VS, VK_RETURN, 32927}, {V, VK_SPACE, 32771}, {V, VK_TAB, 32778}, {V, VK_UP, 32772},
};

// One row of the button table. A null tip or caption is skipped by CreateButton, while an empty
// caption still gives the button its font, so that a text set later is drawn in the panel's size.
// An image number of 0 means no image.
struct ButtonSpec {
  int id;
  const wchar_t* tip;
  const wchar_t* caption;
  int images[3];  // screen classes 2, 1, 0
  int row;        // -1: placed by its page, created in row 0
  int column;     // 0 full, 1 left half, 2 right half
};

// Buttons whose place does not depend on the edition, in creation order.
const ButtonSpec kButtons[] = {
  {1000, L"New Patient", nullptr, {186, 185, 184}, 0, 0},
  {1001, L"Select Patient", nullptr, {162, 161, 160}, 1, 0},
  {1002, L"Edit Patient", nullptr, {189, 188, 187}, 2, 0},
  {1003, L"Delete Patients", nullptr, {192, 191, 190}, 3, 0},
  {1004, L"Import Patients", nullptr, {198, 197, 196}, 4, 0},
  {1005, L"Export Patients", nullptr, {195, 194, 193}, 5, 0},
  {1009, nullptr, nullptr, {0, 0, 0}, 15, 0},
  // The exam page.
  {1020, L"New WF Exam", nullptr, {213, 212, 211}, -1, 0},
  {1021, L"New CT Exam", nullptr, {216, 215, 214}, -1, 0},
  {1022, L"New WF/CT Exam", nullptr, {219, 218, 217}, -1, 0},
  {1023, L"View Exams", nullptr, {162, 161, 160}, -1, 0},
  {1024, L"Edit Exam", nullptr, {222, 221, 220}, 13, 1},
  {1025, L"Delete Exams", nullptr, {225, 224, 223}, -1, 0},
  {1028, nullptr, L"Send AR/KR", {0, 0, 0}, -1, 0},
  // The display page.
  {1040, L"Accept Exam", nullptr, {180, 179, 178}, 0, 0},
  {1041, L"Reject Exam", nullptr, {183, 182, 181}, 1, 0},
  {1042, L"Toggle", nullptr, {0, 0, 0}, 3, 0},
  {1043, nullptr, L"Points", {0, 0, 0}, 4, 0},
  {1049, nullptr, L"VFA", {0, 0, 0}, 5, 0},
  {1048, nullptr, L"Compare", {0, 0, 0}, 6, 0},
  {1044, nullptr, L"", {0, 0, 0}, 7, 0},
  {1045, nullptr, L"", {0, 0, 0}, 8, 0},
  {1046, nullptr, L"", {0, 0, 0}, 9, 0},
  {1047, nullptr, L"", {0, 0, 0}, 10, 0},
  {409, nullptr, L"", {0, 0, 0}, 10, 0},
  {411, nullptr, L"", {0, 0, 0}, 11, 0},
  {418, nullptr, L"", {0, 0, 0}, 11, 0},
  {1050, nullptr, L"Rings", {0, 0, 0}, 4, 0},
  {1056, nullptr, L"OD / OS", {0, 0, 0}, 5, 0},
  {1055, nullptr, L"Compare", {0, 0, 0}, 6, 0},
  {1051, nullptr, L"", {0, 0, 0}, -1, 0},
  {1052, nullptr, L"", {0, 0, 0}, -1, 0},
  {1053, nullptr, L"", {0, 0, 0}, -1, 0},
  {1054, nullptr, L"", {0, 0, 0}, -1, 0},
  {406, nullptr, L"", {0, 0, 0}, -1, 0},
  {1057, nullptr, L"", {0, 0, 0}, -1, 0},
  {1058, nullptr, L"", {0, 0, 0}, -1, 0},
  {1059, nullptr, L"", {0, 0, 0}, -1, 0},
  {1060, nullptr, L"", {0, 0, 0}, -1, 0},
  {311, nullptr, L"", {0, 0, 0}, -1, 0},
  {373, nullptr, L"", {0, 0, 0}, -1, 0},
  {385, nullptr, L"", {0, 0, 0}, -1, 0},
  {407, nullptr, L"", {0, 0, 0}, -1, 0},
  {408, nullptr, L"", {0, 0, 0}, -1, 0},
  {415, nullptr, L"", {0, 0, 0}, -1, 0},
  {417, nullptr, L"", {0, 0, 0}, -1, 0},
  {392, nullptr, L"", {0, 0, 0}, 4, 0},
  {393, nullptr, L"", {0, 0, 0}, 5, 0},
  {394, nullptr, L"", {0, 0, 0}, 6, 0},
  {395, nullptr, L"", {0, 0, 0}, 7, 0},
  {396, nullptr, L"", {0, 0, 0}, 8, 0},
  {397, nullptr, L"", {0, 0, 0}, 9, 0},
  {398, nullptr, L"", {0, 0, 0}, 10, 0},
  {399, nullptr, L"", {0, 0, 0}, 11, 0},
  {1061, nullptr, L"Toric Planner", {0, 0, 0}, -1, 0},
  {1027, L"Lumora Display", nullptr, {234, 233, 232}, 12, 1},
  {1063, L"Export Order", nullptr, {237, 236, 235}, 12, 2},
  {1064, L"Export Data", nullptr, {231, 230, 229}, 13, 2},
  {1065, L"Save Screen", nullptr, {240, 239, 238}, 14, 1},
  {1066, L"Print Screen", nullptr, {243, 242, 241}, 14, 2},
};

// Commands whose work belongs to other parts: the buttons, the small buttons and the keys.
bool IsHookedCommand(UINT id)
{
  // These pass to the hook whether or not m_Buttons holds the id. The ID_KEY values have no button
  // at all, and 319 has none in the edition that lacks the Excel export.
  static const UINT keys[] = {ID_KEY_SELECT_PATIENT, ID_KEY_HELP, ID_KEY_EXAM_CALIBRATION, ID_KEY_SELECT_ALL,
                              ID_KEY_DATABASE, ID_KEY_ALIGNMENT, ID_KEY_CALIBRATION, 274, 299, 410, 412, 319, 1008, 1007};
  for (UINT k : keys)
    if (k == id) return true;
  return false;
}

}  // namespace

// The table is built on the first call and lives until the program ends. Callers borrow the
// pointer and must not delete it, which is why the destructor only clears m_hAccel.
const CAcceleratorTable* LoadAcceleratorTable135()
{
  static const CAcceleratorTable table(kAccelerators135, (int)(sizeof(kAccelerators135) / sizeof(kAccelerators135[0])));
  return &table;
}

// Infers the bar from the gap between screen and work area, testing left, top, right and bottom in
// turn and taking the first gap found. On a 1920 x 1080 screen whose work area ends at 1040 the
// result is {0, 1040, 1920, 1080}. When it returns FALSE, also because the system call failed,
// rect is left as it was.
BOOL GetTaskBarRect(RECT& rect)
{
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  RECT a{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &a, 0)) return FALSE;
  // The part of the screen outside the work area, on the side where it is.
  if (a.left > 0)
    rect = RECT{0, 0, a.left, sh};
  else if (a.top > 0)
    rect = RECT{0, 0, sw, a.top};
  else if (a.right < sw)
    rect = RECT{a.right, 0, sw, sh};
  else if (a.bottom < sh)
    rect = RECT{0, a.bottom, sw, sh};
  else
    return FALSE;
  return TRUE;
}

// The steps depend on each other: the screen size comes before every rectangle, the panel grid and
// font height before the buttons, and the patient list's columns before the search row, which
// reads their widths. The window is made without WS_VISIBLE and stays hidden until the last step.
CMainWnd::CMainWnd()
{
  // 2. The screen, and the task bar off it.
  W = GetSystemMetrics(SM_CXSCREEN);
  H = GetSystemMetrics(SM_CYSCREEN);
  // Taken from the full screen width, so it has to come before the task bar is subtracted: with a
  // bar at the side, W would no longer equal 1920 or 1600 and the class would drop to 0.
  m_ScreenClass = W == 1920 ? 2 : W == 1600 ? 1 : 0;
  RECT bar;
  if (GetTaskBarRect(bar)) {
    const int bw = bar.right - bar.left, bh = bar.bottom - bar.top;
    // A bar no wider than it is high stands at a side and costs width, otherwise it costs height.
    // A bar of 1920 x 40 pixels turns H from 1080 into 1040 and leaves W alone.
    if (bw <= bh)
      W -= bw;
    else
      H -= bh;
  }

  // 3. The window.
  LPCTSTR cls = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, (HICON)(uintptr_t)134);
  CreateEx(0, cls, L"Korvane", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, CRect(0, 0, W, H), nullptr, 0);
  m_MemDC.Create(W, H);

  // 4.
  m_hAccel = LoadAcceleratorTable135();

  // 5. The panel grid.
  const double g = 0.005 * H, p = g + (H - 17 * g) / 16, b = 0.075 * W, h = (b - g) / 2 - 1;
  const double x0 = 0.92 * W;
  // Sixteen rows share the height with seventeen gaps of g, and p is the step from one row to the
  // next. With H = 1040, g is 5.2 and p is 64.675: row 0 runs from 5 to 64, row 1 from 69 to 129,
  // and row 15 ends at 1034, one gap above the edge. The two half columns leave g + 2 pixels
  // between them.
  for (int i = 0; i < 16; ++i) {
    const int top = Floor(g + i * p), bottom = Floor((i + 1) * p);
    m_PanelRects[0][i] = CRect(Floor(x0), top, Floor(x0 + b), bottom);
    m_PanelRects[1][i] = CRect(Floor(x0), top, Floor(x0 + h), bottom);
    m_PanelRects[2][i] = CRect(Floor(x0 + b - h), top, Floor(x0 + b), bottom);
  }

  // 6.
  m_PanelFontHeight = Floor(0.02 * H);
  // The lists and their headers keep a bare pointer to this font. It is declared before them in
  // the class, so it is destroyed after them; that order must stay.
  m_PanelFont = std::make_unique<CMFont>(m_PanelFontHeight, 400, L"Arial");

  // 7. The buttons.
  static const int kSettingsImages[3] = {204, 203, 202}, kTestImages[3] = {207, 206, 205}, kExcelImages[3] = {315, 314, 313};
  for (const ButtonSpec& s : kButtons) {
    // A button with row -1 gets the place of row 0 for now, just to have a valid size; its page
    // moves it later with PlaceButton.
    CreateButton(s.id, m_PanelRects[s.column][s.row < 0 ? 0 : s.row], s.tip, s.caption, s.images);
    if (s.id == 1005) {
      // The rest of the patient page, whose rows follow the edition.
      if (!g_IsQuenbyEdition) CreateButton(319, m_PanelRects[0][6], L"Excel Export", nullptr, kExcelImages);
      // Without the Excel button the two below it move up a row: Settings sits in row 6 instead of
      // 7 and Test in 8 instead of 9. Both editions keep an empty row between them.
      CreateButton(1008, m_PanelRects[0][g_IsQuenbyEdition ? 6 : 7], L"Settings", nullptr, kSettingsImages);
      CreateButton(1007, m_PanelRects[0][g_IsQuenbyEdition ? 8 : 9], L"Test", nullptr, kTestImages);
    }
  }
  if (CBtn* planner = Button(1061)) planner->m_FrameColor = kPlannerFrame;
  static const int kTaskImages[3] = {415, 414, 413};
  // Task buttons take the ids from 387 up. The table above already uses 392 to 399, so there is
  // room for five tasks; a sixth would replace button 392 in m_Buttons, since CreateButton
  // overwrites an id that exists.
  for (int t = 0; t < kTaskCount; ++t) {
    CString name = g_NewSettings.GetTaskName(t);
    CreateButton(387 + t, m_PanelRects[0][0], nullptr, name, kTaskImages);
    CBtn* task = Button(387 + t);
    task->SetTip(L"View " + name);
    task->m_ImageOffset = 0.1;
    task->m_TextWidth = 0.8;
  }

  // 8. The patient list.
  m_PatientListRect = CRect(Floor(0.005 * W), Floor(0.1 * H), Floor(0.915 * W), Floor(0.964 * H));
  m_PatientList.m_pFont = m_PanelFont.get();
  m_PatientList.Create(m_PatientListRect, this);
  m_PatientList.SetFont(m_PanelFont.get(), FALSE);
  static const struct {
    const wchar_t* title;
    double width;
  } kPatientColumns[] = {{L"ID", 0.06}, {L"Registration Date", 0.1}, {L"Last name", 0.13}, {L"First name", 0.13},
                         {L"Middle name", 0.07}, {L"DOB", 0.06}, {L"Sex", 0.03}, {L"Group", 0.08},
                         {L"Source", 0.05}, {L"Note", 0.185}};
  constexpr int kPatientColumnCount = 10;
  // The ten fractions add up to 0.895 of W while the list is about 0.91 wide, which leaves some 28
  // pixels at W = 1920, room a vertical scroll bar can take. The count above must follow the
  // table, because the check of the stored sort column uses it too.
  for (int c = 0; c < kPatientColumnCount; ++c) m_PatientList.InsertColumn(c, kPatientColumns[c].title, Floor(kPatientColumns[c].width * W));
  m_PatientList.m_Header.m_pFont = m_PanelFont.get();
  m_PatientList.m_Header.m_SortShown = 1;
  const int sortColumn = g_Settings.patientSortColumn;
  // The stored column may not exist in this list. Anything outside 0 to 9, such as -1 or 12, falls
  // back to the ID column.
  m_PatientList.m_Header.m_SortColumn = sortColumn < 0 || sortColumn >= kPatientColumnCount ? 0 : sortColumn;
  m_PatientList.m_Header.m_SortAscending = g_Settings.patientSortAscending;
  m_PatientList.SetExtendedStyle(m_PatientList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);

  // 9 and 10. The search row and its small buttons.
  PlaceSearchRow();

  // 11. Texts of the patient page.
  m_CountRect = CRect(Floor(0.75 * W), Floor(0.964 * H - 1), Floor(0.89 * W), Floor(0.991 * H));
  m_CountFont = std::make_unique<CMFont>(Floor(0.8 * m_CountRect.Height()), 400, L"Arial");
  m_FolderFont = std::make_unique<CMFont>(Floor(0.6 * m_CountRect.Height()), 400, L"Arial");
  m_ExcelRect = CRect(Floor(0.75 * W), Floor(0.07 * H), Floor(0.91 * W), Floor(0.1 * H));
  m_FolderRect = CRect(Floor(0.02 * W), Floor(0.07 * H), Floor(0.457 * W), Floor(0.1 * H));

  // 12. Places of the exam page.
  const int left0 = Floor(0.005 * W), left1 = Floor(0.457 * W), right0 = Floor(0.463 * W), right1 = Floor(0.915 * W);
  const int upper0 = Floor(0.13 * H), upper1 = Floor(0.54 * H), lower0 = Floor(0.58 * H), lower1 = Floor(0.99 * H);
  m_ExamListRects[0] = CRect(left0, upper0, left1, upper1);
  m_ExamListRects[1] = CRect(right0, upper0, right1, upper1);
  m_ExamListRects[2] = CRect(left0, lower0, left1, lower1);
  m_ExamListRects[3] = CRect(right0, lower0, right1, lower1);
  // A full-height list covers both quarters of its column, from the top of the upper list to the
  // bottom of the lower one, and with them the lower label band.
  m_FullListRects[0] = CRect(left0, upper0, left1, lower1);
  m_FullListRects[1] = CRect(right0, upper0, right1, lower1);
  // The extra pixel makes each label band reach one pixel row into the list under it, so rounding
  // leaves no gap. With H = 1040 the upper lists start at 135 and their band ends at 136.
  const int band0 = Floor(0.1 * H), band1 = Floor(0.13 * H) + 1, band2 = Floor(0.55 * H), band3 = Floor(0.58 * H) + 1;
  m_LabelRects[0] = CRect(left0, band0, left1, band1);
  m_LabelRects[1] = CRect(right0, band0, right1, band1);
  m_LabelRects[2] = CRect(left0, band2, left1, band3);
  m_LabelRects[3] = CRect(right0, band2, right1, band3);
  for (int k = 0; k < 4; ++k) {
    // Index 0 and 1 are the upper left and right places, 2 and 3 the lower ones, so an even index
    // is on the left. The same index picks the list with id 1121 + k.
    const bool left = k % 2 == 0;
    m_ExamCountRects[k] = CRect(Floor((left ? 0.355 : 0.813) * W), m_LabelRects[k].top,
                                Floor((left ? 0.447 : 0.905) * W), m_LabelRects[k].bottom);
  }

  // 13. The exam lists, their widths kept as fractions of the whole screen's width.
  const double screenWidth = GetSystemMetrics(SM_CXSCREEN);
  static const wchar_t* const kExamColumns[12] = {L"#", L"Date", L"Time", L"Ver", L"Mode", L"Clinic", L"Physician",
                                                  L"Operator", L"Preop", L"Srs", L"Scan", L"Note"};
  int versionWidth = 0;
  {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(m_PanelFont.get());
    versionWidth = dc.GetTextExtent(L"10.10.10").cx + 9;
    // The device context must not go away with the panel font still selected, and the inner block
    // ends its life before the lists are made.
    dc.SelectObject(old);
  }
  for (int k = 0; k < 4; ++k) {
    CXPListCtrl& list = m_ExamLists[k];
    list.m_pFont = m_PanelFont.get();
    list.Create(0, m_ExamListRects[k], this, 1121 + k);
    list.SetFont(m_PanelFont.get(), FALSE);
    list.m_Header.m_pFont = m_PanelFont.get();
    const double* f = g_NewSettings.columnWidths[k];
    const bool wavefront = k < 2;
    const int time = FromFraction(screenWidth, f[2]);
    int column = 0;
    // Eleven stored fractions serve twelve titles. In the first two lists entry 10 holds Note plus
    // Time plus 15 pixels: with 400 stored and a Time of 80, Scan becomes 90 and Note 305. The
    // other two have no Scan, and entry 10 is the plain width of Note. Any change here needs its
    // inverse in StoreExamListColumnWidths.
    for (int c = 0; c < 12; ++c) {
      if (!wavefront && c == 10) continue;  // no Scan column
      int width;
      if (wavefront && c == 10)
        width = time + 10;
      else if (wavefront && c == 11)
        width = FromFraction(screenWidth, f[10]) - time - 15;
      else
        width = FromFraction(screenWidth, f[c == 11 ? 10 : c]);
      // The default fraction leaves "Ver" a few pixels, too narrow for any version: it gets at
      // least the room of a version text, its 3-pixel inset and a margin.
      if (c == 3) width = std::max(width, versionWidth);
      // The counter runs apart from c, so a list without Scan has Note as column 10 instead of 11.
      // The code that stores the widths counts on these positions.
      list.InsertColumn(column++, kExamColumns[c], width);
    }
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);
    list.ShowWindow(SW_HIDE);
  }

  // 14. The hover previews.
  m_ImagePreview.Create(CRect(0, 0, 312, 234), this);
  m_ImagePreview.ShowWindow(SW_HIDE);
  m_NotePreview.Create(CRect(0, 0, 640, 60), this);
  m_NotePreview.m_MemDC.FillSolidRect(0, 0, 640, 60, RGB(255, 255, 255));
  m_NotePreview.ShowWindow(SW_HIDE);

  // 15. The remaining places and fonts.
  m_DisplayRect = CRect(0, 0, Floor(0.915 * W), H);
  m_ScreenRect = CRect(0, 0, W, H);
  // The patient list's top is the height of the heading area; name and id take three tenths of it
  // each. With T = 104 the name fills 0 to 31 and the id 31 to 62.
  const int T = m_PatientListRect.top;
  m_NameRect = CRect(0, 0, Floor(0.905 * W), Floor(0.3 * T));
  m_IdRect = CRect(0, Floor(0.3 * T), Floor(0.905 * W), Floor(0.6 * T));
  m_StatusRect = CRect(Floor(0.005 * W), Floor(0.99 * H), W, H);
  m_NameFont = std::make_unique<CMFont>(Floor(1.1 * m_NameRect.Height()), 400, L"Arial");
  m_LabelFont = std::make_unique<CMFont>(Floor(0.9 * m_NameRect.Height()), 400, L"Arial");
  m_VersionFont = std::make_unique<CMFont>(Floor(1.5 * m_StatusRect.Height()), 400, L"Arial");

  // 16.
  RegisterPatientPage();
  // The registrations come before the first page and the first fill, because a hook that is still
  // null is passed over without a message and the list would stay empty.
  RegisterExamPage();
  RegisterMainWndCommands();
  m_Page = 0;
  ShowPatientPage();
  ShowWindow(SW_SHOW);
  if (g_InvalidateExamListsHook) g_InvalidateExamListsHook(*this);
  // Until this is set FillPatientList returns at once, so nothing that runs during construction
  // can fill a half-built list. The call after it is the first real fill.
  m_ListFillEnabled = 1;
  FillPatientList();
}

// Runs once, after the patient list has its columns, since each field is as wide as the column
// above it. The controls are made without WS_VISIBLE and stay hidden until shown.
void CMainWnd::PlaceSearchRow()
{
  const int top = Floor(0.964 * H - 1), bottom = Floor(0.991 * H);
  // Fields under the columns ID, Registration Date, Last, First, Middle name, DOB, Sex, Group.
  int start = m_PatientListRect.left;
  int end = start + m_PatientList.GetColumnWidth(0) + 3;
  CRect places[8];
  places[0] = CRect(start, top, end, bottom);
  for (int c = 1; c < 8; ++c) {
    // Each field starts on the last pixel of the one before, so that their borders fall together.
    // With columns of 115 and 192 pixels and the list at 9, field 0 runs from 9 to 127 and field 1
    // from 126 to 319. From there a field advances by exactly its column's width, except Sex,
    // which gets one pixel more.
    start = end - 1;
    end = start + m_PatientList.GetColumnWidth(c) + (c == 6 ? 2 : 1);
    places[c] = CRect(start, top, end, bottom);
  }
  const DWORD editStyle = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
  static const int kEditIds[5] = {1081, 1082, 1083, 1084, 1087};
  // Index into places for each edit. The ids do not follow the screen: 1083 is under Middle name
  // (4) and 1084 under First name (3), so m_SearchEdits[2] is the middle name and [3] the first
  // name.
  static const int kEditPlace[5] = {0, 2, 4, 3, 5};
  for (int e = 0; e < 5; ++e) {
    // The DOB field, 1087, accepts only digits from the keyboard and holds 10 characters; the
    // other four take any text up to 49.
    m_SearchEdits[e].Create(editStyle | (kEditIds[e] == 1087 ? ES_NUMBER : 0), places[kEditPlace[e]], this, kEditIds[e]);
    m_SearchEdits[e].SetLimitText(kEditIds[e] == 1087 ? 10 : 49);
    m_SearchEdits[e].SetFont(m_PanelFont.get(), FALSE);
  }
  const DWORD listStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST;
  m_SexList.Create(listStyle, places[6], this, 1094);
  m_SexList.SetFont(m_PanelFont.get(), FALSE);
  for (const wchar_t* item : {L"", L"M", L"F"}) m_SexList.AddString(item);
  m_SexList.SetCurSel(0);
  m_GroupList.Create(listStyle, places[7], this, 1085);
  m_GroupList.SetFont(m_PanelFont.get(), FALSE);

  // The registration-date filter is a button in its column; its caption is the filter range.
  static const int kNoImages[3] = {0, 0, 0};
  CreateButton(274, places[1], L"Registration Time", L"", kNoImages);

  const int s = Floor(0.8 * 0.03 * W), smallTop = Floor(0.964 * H), smallBottom = Floor(0.991 * H + 1);
  static const int kEraseImages[3] = {299, 299, 300}, kRefreshImages[3] = {450, 449, 449}, kDatabaseImages[3] = {456, 455, 455};
  CreateButton(299, CRect(places[7].right + 3, smallTop, places[7].right + 3 + s, smallBottom), L"Erase search", nullptr, kEraseImages);
  CreateButton(410, CRect(Floor(0.89 * W), smallTop, Floor(0.89 * W) + s, smallBottom), L"Refresh database", nullptr, kRefreshImages);
  CreateButton(412, CRect(Floor(0.005 * W), Floor(0.07 * H), Floor(0.02 * W), Floor(0.1 * H)), L"Database setting", nullptr, kDatabaseImages);
  // No null check is needed, as the three buttons were created just above.
  for (int id : {299, 410, 412}) Button(id)->m_Themed = 0;
}

// The map takes ownership of the button. An id used a second time destroys the earlier button, so
// any pointer got from Button(id) before that is dead.
void CMainWnd::CreateButton(int id, const RECT& rect, const wchar_t* tip, const wchar_t* caption, const int images[3])
{
  auto button = std::make_unique<CBtn>();
  button->Create(nullptr, nullptr, WS_CHILD, rect, this, id);
  // A child made without WS_VISIBLE stays hidden until its page shows it.
  button->ShowWindow(SW_HIDE);
  if (tip) button->SetTip(tip);
  if (caption) {
    button->m_Text = caption;
    button->m_FontHeight = m_PanelFontHeight;
    button->m_FontName = L"Arial";
  }
  SetButtonImage(*button, images);
  m_Buttons[id] = std::move(button);
}

void CMainWnd::SetButtonImage(CBtn& button, const int images[3])
{
  // The numbers are listed from the largest class down, so class 2 reads entry 0 and class 0 entry
  // 2: New Patient shows 186 on a screen 1920 wide and 184 on an unlisted width. A 0 leaves the
  // button's image as it is.
  const int id = images[2 - m_ScreenClass];
  if (id) button.SetImage(id);
}

CBtn* CMainWnd::Button(int id)
{
  auto it = m_Buttons.find(id);
  return it == m_Buttons.end() ? nullptr : it->second.get();
}

// An id without a button is ignored, so pages may place buttons the edition does not have. The
// button has no border, which makes its client size comparable with the new rectangle.
void CMainWnd::PlaceButton(int id, const RECT& rect)
{
  CBtn* b = Button(id);
  if (!b) return;
  CRect now;
  b->GetClientRect(&now);
  const CRect r(rect);
  if (now.Width() != r.Width() || now.Height() != r.Height()) b->m_MemDC.Create(r.Width(), r.Height());
  // Moved without a system repaint; Repaint then draws at the new size. The picture has to be
  // remade before that, or it would be drawn in the old dimensions.
  b->MoveWindow(r, FALSE);
  b->Repaint();
}

void CMainWnd::ShowButton(int id, BOOL show)
{
  if (CBtn* b = Button(id)) b->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CMainWnd::~CMainWnd()
{
  // The window itself is already gone when PostNcDestroy deletes the object, but the sort state
  // lives in members and can still be read. The column widths cannot, so CloseForExit saves them
  // earlier.
  g_Settings.patientSortColumn = m_PatientList.m_Header.m_SortColumn;
  g_Settings.patientSortAscending = m_PatientList.m_Header.m_SortAscending;
  // Whatever way the program ends, the windows it shows go with it.
  FreeShownWindows();
  FreeExams();
  m_hAccel = nullptr;
}

// On an ordinary exit this runs twice, from CloseForExit and again from the destructor, so it has
// to bear a second call with nothing left to free.
void CMainWnd::FreeShownWindows()
{
  for (CWnd** owned : {&m_Display, &m_PlanBigWnd, &m_OverlayWnd}) DeleteWnd(*owned);
}

void CMainWnd::PostNcDestroy()
{
  // The application's main window: its end ends the message loop.
  if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this) {
    AfxGetApp()->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  // The object frees itself, so it must be made with new, must not be deleted by its creator after
  // the window is destroyed, and no member may be touched after this line.
  delete this;
}

void CMainWnd::FillPatientList()
{
  if (!m_ListFillEnabled) return;
  if (g_FillPatientListHook) g_FillPatientListHook(*this);
}

// The inverse of the width calculation in the constructor. It asks the live list controls, so it
// must run before the window is destroyed.
void CMainWnd::StoreExamListColumnWidths()
{
  const double screenWidth = GetSystemMetrics(SM_CXSCREEN);
  if (screenWidth <= 0) return;
  for (int k = 0; k < 4; ++k) {
    CXPListCtrl& list = m_ExamLists[k];
    double* f = g_NewSettings.columnWidths[k];
    for (int c = 0; c < 10; ++c) f[c] = list.GetColumnWidth(c) / screenWidth;
    // Column 11 is Note here. With Note 305 and Time 80 this stores 400 pixels, from which the
    // next start gets 305 again. The width of Scan is not stored: it is rebuilt as Time plus 10,
    // so a change made to it alone is not kept.
    if (k < 2)
      f[10] = (list.GetColumnWidth(11) + list.GetColumnWidth(2) + 15) / screenWidth;
    else
      f[10] = list.GetColumnWidth(10) / screenWidth;
  }
}

// The order decides who gets a command. The map comes first because button 1009 is also in
// m_Buttons and would otherwise go straight to the hook, past the exit question in OnBack. What no
// step takes goes to the base class.
bool CMainWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const korvane::ui::MessageMap<CMainWnd> map{
    korvane::ui::MapCommand(1009, &CMainWnd::OnBack),
    korvane::ui::MapCommand(ID_KEY_EXIT, &CMainWnd::OnBack),
    korvane::ui::MapCommandRange(ID_KEY_NEW_WFCT, ID_KEY_NEW_WF, &CMainWnd::OnNewExamKey),
    korvane::ui::MapMessage(WM_DEVICECHANGE, &CMainWnd::OnDeviceChange),
    korvane::ui::MapMessage(WM_TOGGLE_PLAN_VIEW, &CMainWnd::OnTogglePlanView),
    korvane::ui::MapMessage(WM_OPEN_IRIS_VIEW, &CMainWnd::OnOpenIrisView),
    korvane::ui::MapMessage(WM_CLOSE_IRIS_VIEW, &CMainWnd::OnCloseIrisView),
    korvane::ui::MapMessage(WM_SHOW_OTHER_EXAM, &CMainWnd::OnShowOtherExam),
  };
  if (map.Dispatch(this, msg, wParam, lParam, result)) return true;
  if (msg == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    const bool searchEdit = id == 1081 || id == 1082 || id == 1083 || id == 1084 || id == 1087;
    // Only a changed text or selection refilters; other notices of these controls, such as a focus
    // change, fall through. The rows are rebuilt from the tables already loaded, so typing does
    // not read the database on each key.
    if ((searchEdit && code == EN_CHANGE) || ((id == 1085 || id == 1094) && code == CBN_SELCHANGE)) {
      FilterPatientList();
      result = 0;
      return true;
    }
  }
  if (msg == WM_NOTIFY && lParam && OnListNotify(reinterpret_cast<NMHDR*>(lParam), result)) return true;
  // The high word is 0 for a button click or menu command and 1 for an accelerator. Larger values
  // are notices from a control and must not start a command.
  if (msg == WM_COMMAND && HIWORD(wParam) <= 1) {
    const UINT id = LOWORD(wParam);
    if (m_Buttons.count((int)id) || IsHookedCommand(id)) {
      OnCommandHook(id);
      result = 0;
      return true;
    }
  }
  return CWnd::DispatchMapped(msg, wParam, lParam, result);
}

// Tells the lists apart by control id: 1080 is the patient list, 1121 to 1124 the exam lists.
// False lets DispatchMapped try its remaining steps, so a notice that is not used here still gets
// its default handling.
bool CMainWnd::OnListNotify(NMHDR* hdr, LRESULT& result)
{
  const int id = (int)hdr->idFrom;
  if (id == 1080) {
    if (hdr->code == LVN_COLUMNCLICK) {
      OnPatientColumnClick(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
      result = 0;
      return true;
    }
    if (hdr->code == NM_DBLCLK) {
      result = 0;
      OnPatientDblClk();
      return true;
    }
    if (hdr->code == LVN_HOTTRACK) {
      const auto* moved = reinterpret_cast<NMLISTVIEW*>(hdr);
      OnPatientListHotTrack(CPoint(moved->ptAction.x, moved->ptAction.y));
      result = 0;
      return true;
    }
    return false;
  }
  if (id < 1121 || id > 1124) return false;
  // Exam handlers count the lists from 1, so id 1123 is list 3. OnExamColumnClick alone counts
  // from 0 and gets 2 for the same list.
  const int list = id - 1120;
  // The cast is made before the code is known, but the item is read only in the click and
  // hot-track cases. Hot tracking really sends an NMLISTVIEW, whose fields up to ptAction lie at
  // the same places.
  auto* item = reinterpret_cast<NMITEMACTIVATE*>(hdr);
  switch (hdr->code) {
  // The one case where the handler sets the result itself, through the pointer; the others answer
  // 0.
  case NM_CLICK: OnExamListClick(list, CPoint(item->ptAction.x, item->ptAction.y), &result); return true;
  case NM_RCLICK:
    OnExamListRClick(list, CPoint(item->ptAction.x, item->ptAction.y));
    result = 0;
    return true;
  case NM_DBLCLK:
    OnExamListDblClk(list);
    result = 0;
    return true;
  case LVN_HOTTRACK:
    OnExamListHotTrack(list, CPoint(item->ptAction.x, item->ptAction.y));
    result = 0;
    return true;
  case LVN_COLUMNCLICK:
    OnExamColumnClick(list - 1, reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
    result = 0;
    return true;
  default: return false;
  }
}

void CMainWnd::OnCommandHook(UINT id)
{
  // Ctrl+Y and Ctrl+Z do nothing by design; Enter selects as the button does.
  if (id == ID_KEY_NOTHING_Y || id == ID_KEY_NOTHING_Z) return;
  // Renamed to the button's id, so that one hook serves both the key and the button.
  if (id == ID_KEY_SELECT_PATIENT) id = 1001;
  RunMainWndCommandHook(*this, id);
}

// Works on pages 1 and 3 only and is ignored elsewhere. Ctrl+N becomes button 1020, Ctrl+M 1021
// and Ctrl+L 1022; the last needs no test of its own because the mapped range holds just these
// three ids.
void CMainWnd::OnNewExamKey(UINT id)
{
  if (m_Page != 1 && m_Page != 3) return;
  const UINT button = id == ID_KEY_NEW_WF ? 1020 : id == ID_KEY_NEW_CT ? 1021 : 1022;
  RunMainWndCommandHook(*this, button);
}

// Reached from the Back button and from Escape alike. Only on page 0 does it mean leaving the
// program, and only there is the operator asked; any answer but Yes changes nothing.
void CMainWnd::OnBack()
{
  if (m_Page != 0) {
    // Back from the other pages belongs to the exam page and the displays.
    RunMainWndCommandHook(*this, 1009);
    return;
  }
  if (!AskYesNo(L"Exit the application?", TRUE, FALSE)) return;
  CloseForExit();
}

void CMainWnd::CloseForExit()
{
  FreeShownWindows();
  StoreExamListColumnWidths();
  // Posted, not sent: the window deletes itself when it closes, so the handler that is running now
  // must return first. The widths above are read while the lists still exist.
  PostMessage(WM_CLOSE);
}
