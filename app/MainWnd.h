// The operator's one top-level window: the patient page, the exam page, the acquisition page and
// the display page, with the column of command buttons at the right edge. Every place is a fixed
// fraction of the screen, computed once at construction.
#pragma once

#include "database/DicomPatientRecord.h"
#include "database/Patient.h"
#include "display/Btn.h"
#include "display/ImgInfoWnd.h"
#include "display/MFont.h"
#include "display/XPListCtrl.h"
#include "foundation/Structures.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinApp.h"

#include <map>
#include <memory>
#include <vector>

class CWFExam;
class CCTExam;
class CBasicImage;

// Command numbers of accelerator table 135 that the main window handles.
enum : UINT {
  ID_KEY_EXIT = 32774, ID_KEY_SELECT_PATIENT = 32775, ID_KEY_HELP = 32780, ID_KEY_EXAM_CALIBRATION = 32788,
  ID_KEY_SELECT_ALL = 32901, ID_KEY_DATABASE = 32904, ID_KEY_NEW_WFCT = 32912, ID_KEY_NEW_CT = 32913,
  ID_KEY_NEW_WF = 32914, ID_KEY_ALIGNMENT = 32917, ID_KEY_CALIBRATION = 32923, ID_KEY_NOTHING_Y = 32925,
  ID_KEY_NOTHING_Z = 32926,
};

// Accelerator table 135 with every entry.
const CAcceleratorTable* LoadAcceleratorTable135();

// Frame colours of the display buttons by the kind of display.
constexpr COLORREF kWFFrame = RGB(0, 255, 255);
constexpr COLORREF kCTFrame = RGB(0, 255, 0);
constexpr COLORREF kWFCTFrame = RGB(255, 255, 0);
constexpr COLORREF kPlannerFrame = RGB(255, 0, 0);

// The wavefront display buttons in slot order (displays 2 to 8), the topography ones
// (displays 13 to 17) and the combined ones (displays 20 to 22 and 24 to 31).
inline constexpr int kWFDisplayButtons[7] = {1044, 1045, 1046, 1047, 409, 411, 418};
inline constexpr int kCTDisplayButtons[5] = {1051, 1052, 1053, 1054, 406};
inline constexpr int kWFCTDisplayButtons[11] = {1057, 1058, 1059, 1060, 311, 373, 385, 407, 408, 415, 417};
inline constexpr int kTaskDisplayButtons[8] = {392, 393, 394, 395, 396, 397, 398, 399};

class CMainWnd : public CWnd {
public:
  CMainWnd();
  ~CMainWnd() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  void PostNcDestroy() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Pages and panels.
  bool CheckDeviceReady();
  bool IsDatabaseWritable();
  void ShowPatientPage();
  void HidePatientPage();
  void ShowWFPanel();
  void HideWFPanel();
  void ShowCTPanel();
  void HideCTPanel();
  void ShowWFCTPanel();
  void HideWFCTPanel();
  void ShowDisplayCommands();
  void ShowTaskPanel(int task);
  void HideReviewCommands();
  void HideDisplayPage();
  void MarkShownDisplay();
  void MarkTaskDisplay();

  void OnPaint() override;
  // Where the page's logo is drawn (empty without its artwork).
  CRect LogoRect(const CBasicImage& logo) const;
  // The picture the pages are drawn in before they are shown (tests read back its texts).
  CDC& PagePicture();
  void OnTimer(UINT_PTR id) override;
  LRESULT OnDeviceChange(WPARAM event, LPARAM header);

  // Commands built with the window; the others go to the hooks their parts register.
  void OnBack();
  // The display, the enlarged plan and the overlay, destroyed and freed.
  void FreeShownWindows();
  // What the exit command does once the operator has said Yes: the window's own windows go, the
  // list widths are kept, and the window is closed. The program's end from a signal comes here too.
  void CloseForExit();
  void OnNewExamKey(UINT id);
  void OnCommandHook(UINT id);
  // Notices of the patient list and the exam lists; true when handled.
  bool OnListNotify(NMHDR* hdr, LRESULT& result);

  // The patient list's fill (the list's own part does the work through its hook): the tables
  // reloaded from the database, then filtered.
  void FillPatientList();
  // The rows again from the tables as last loaded, for a change of the search only.
  void FilterPatientList();
  // Deletes every loaded exam.
  void FreeExams();
  // The exam-list column widths as fractions of the screen width, into the second settings record.
  void StoreExamListColumnWidths();

  // The button of a command id, or null.
  CBtn* Button(int id);
  // Places a button in a rectangle of the panel; a new size gets a new picture.
  void PlaceButton(int id, const RECT& rect);
  void PlaceButtonInRow(int id, int row, int column = 0) { PlaceButton(id, m_PanelRects[column][row]); }
  void ShowButton(int id, BOOL show);

  int m_ScreenClass = 0;
  int m_PatientTotal = 0;
  int m_ShiftPressed = 0;
  Matrix<CString> m_GroupNames;
  CPatient m_CurrentPatient;
  CWFExam* m_WFExams[1024] = {};
  CCTExam* m_CTExams[1024] = {};
  int m_PanelFontHeight = 0;
  std::unique_ptr<CMFont> m_PanelFont;
  int m_Page = 0;
  int m_PreviousPage = 0;
  const CAcceleratorTable* m_hAccel = nullptr;
  CRect m_PanelRects[3][16];  // full column, left half, right half
  std::unique_ptr<CMFont> m_NameFont, m_LabelFont, m_VersionFont, m_CountFont, m_FolderFont;
  CRect m_PatientListRect, m_CountRect, m_ExcelRect, m_FolderRect;
  CXPListCtrla m_PatientList;
  CEdit m_SearchEdits[5];  // 1081, 1082, 1083, 1084, 1087
  CComboBox m_GroupList;   // 1085
  CComboBox m_SexList;     // 1094
  int m_ListFillEnabled = 0;
  // Exam page: lists 1121 to 1124, the full-height list of each column, label bands and the
  // count places inside them.
  CRect m_ExamListRects[4], m_FullListRects[2], m_LabelRects[4], m_ExamCountRects[4];
  int m_RunningTask = -1;
  int m_NotePending = 0;
  CImgInfoWnd m_ImagePreview, m_NotePreview;
  CXPListCtrl m_ExamLists[4];
  std::vector<CString> m_PairMarks;  // per exam header, sized to the header table
  CRect m_DisplayRect, m_ScreenRect;
  CRect m_NameRect, m_IdRect, m_StatusRect;
  DicomPatientRecord m_DicomRecord;
  int m_DisplayButtonFlags[5] = {};  // Toggle, Toric Planner, lens-order display, Edit Exam, Export Data
  int m_DisplayId = 0;
  int m_PanelKind = 0;
  CWnd* m_Display = nullptr;
  CWnd* m_PlanBigWnd = nullptr;
  CWnd* m_OverlayWnd = nullptr;
  int m_PlanPanelKind = 0;  // the panel the planner was opened from

  // ---- Patient page: the list, its filters and the patient commands ----
  void OnRefreshDatabase();
  void OnEraseSearch();
  void OnRegistrationFilter();
  void OnPatientColumnClick(int column);
  void OnPatientDblClk();
  void OnNewPatient();
  void OnSelectPatient();
  void OnEditPatient();
  void OnDeletePatients();
  GUID m_PreselectGuid = GUID_NULL;
  int m_DobTextLength = 0;

  // ---- Exam page: the four lists, their selection model and the loaded exams ----
  void ShowExamPage();
  void HideExamPage();
  void FillExamLists();
  void ClearExamSelection();
  void CollectSelection();
  void RecordClick(int list, int row);
  void DropClicks(int first, int count);
  void EnforceSelectionShape();
  int LoadSelectedExams();
  int LoadPairedExam();
  // The checks View Exams and a task's start share; 1 when the selected exams were loaded.
  int CheckAndLoadSelection();
  int CheckTaskSelection(int task);
  void OnExamListClick(int list, CPoint point, LRESULT* result);
  void OnExamListRClick(int list, CPoint point);
  void OnExamListDblClk(int list);
  void OnExamColumnClick(int list, int column);
  void HidePreviews();
  void OnExamListHotTrack(int list, CPoint point);
  void OnPatientListHotTrack(CPoint point);
  // Back from the exam page to the patient page.
  void BackToPatientPage();
  int m_SelCount[4] = {};
  int m_SelWFTotal = 0, m_SelCTTotal = 0;
  int m_SelRows[4][1024] = {};
  GUID m_SelGuids[4][1024] = {};
  int m_SelTotal[4] = {};  // every selected row, also beyond the 1,024 recorded
  int m_LoadedCount[4] = {};
  int m_WFCount = 0, m_CTCount = 0;
  std::vector<CString> m_ClickHistory;
  int m_SelShape = 0;
  // New exams of the current patient: the acquisition, the copies the window owns and their
  // verification display.
  void OnNewWFExam();
  void OnNewCTExam();
  void OnNewWFCTExam();
  // Exam review after an acquisition: accept, reject and the review commands.
  void OnAcceptExam();
  void OnRejectExam();
  void OnToggle();
  void OnPoints();
  void OnRings();
  // The last step of an averaged combined acquisition: link, store, record, combined display.
  void CompleteCombinedAveraging();
  // Commands 1040 to 1043 and 1050 under their ids.
  static void RegisterReviewCommands();
  // Applies the panel title change the Toggle command left pending to the study description.
  void ApplyPanelToggle();
  // Resets the toric planner state of the topography exam under review.
  void ResetCTPlanState();
  int m_ReviewIndex = 0;          // which of three averaged exams is under review
  int m_ReviewAccepted[3] = {};   // accepted flags of the three
  int m_ExcelRecordDone = 0;      // the automatic record of the acquisition is written or declined
  int m_CombinedAcceptCount = 0;  // Accept commands of the current combined acquisition
  int m_PendingTitle = 0;         // 0, 12, 23 or 31
  int m_OtherEyeAsk = 0;          // the both-eye screens ask again for the other-eye exam
  GUID m_ReadOnlyReportedExam = GUID_NULL;  // the exam whose save said the database is read-only

  // Display runners.
  void ShowWFDisplay(int index);
  void ShowCTDisplay(int index);
  void ShowCombinedDisplay(int index);
  void OnVfa();
  void OnCompareWF();
  void OnCTBothEyes();

  // View Exams, the remaining special screens and the custom tasks.
  void OnViewExams();
  void OnCompareCT();
  void OnOUOverview();
  void OnIolSelection();
  void OnRunTask(int task);
  void PrepareTaskExams();
  void ShowTaskDisplay(int slot);
  // The shown summary window is destroyed and freed.
  void DeleteDisplay();
  int m_TaskPos = 0;           // slot of the running task on show
  int m_TaskPrevPos = 0;       // slot shown before the last task display command
  int m_TaskShownCount = 0;    // task displays shown since the task started
  int m_PairFixed = 0;         // the simplified both-eye screen shows a pair chosen in the lists
  int m_CompareDoneWF = 0;     // the last comparison picker gave a second exam
  int m_CompareDoneCT = 0;
  GUID m_PickedGuids[1024] = {};
  int m_PickedCount = 0;
  int m_LastCombined = 0;      // steers combined index 3, the OU overview and the IOL selection
  int m_OdPairLoaded = 0;      // one exam of list 1121 and one of list 1123 are loaded

  // Exam edit, delete and refraction output.
  void OnEditExam();
  void OnDeleteExams();
  void OnSendARKR();
  // Patient import and export.
  void OnImportPatients();
  void OnExportPatients();
  int ImportFromWorklist();
  // Database settings, the instrument check, the service tools, select all, F9, F1.
  void OnDatabaseSettings();
  void OnTest();
  void OnCalibrationTool();
  void OnAlignmentTool();
  void OnSelectAllPatients();
  void OnExamCalibration();
  void OnHelp();
  // Back from the planner's full-screen image to the planner and the panel it was opened from
  // (the running task's panel only when asked).
  void ReturnFromPlanImage(bool taskPanel = false);
  // What the shown windows ask for, the wheel and the mouse over the window itself.
  LRESULT OnTogglePlanView(WPARAM, LPARAM);
  LRESULT OnOpenIrisView(WPARAM subDisplay, LPARAM);
  LRESULT OnCloseIrisView(WPARAM code, LPARAM subDisplay);
  LRESULT OnShowOtherExam(WPARAM screen, LPARAM eye);
  // The first exam made again from the second (reloaded, or the average of the picked exams);
  // false, both kept, when it does not load.
  bool RemakeFirstFromSecond(bool copyCompareList);
  void OnMouseMove(UINT flags, CPoint point) override;
  // The exam display page's tools: toric planner, lens-order screen and export, data export,
  // screen save and print.
  void OnToricPlanner();
  void OnLensOrderDisplay();
  void OnExportOrder();
  void OnExportData();
  void OnSaveScreen();
  void OnPrintScreen();
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

  long long m_LastClickTime = -1000;  // monotonic milliseconds
  int m_RightClick = 0;
  int m_ExamListValid = 0;
  int m_PreviewList = -1, m_PreviewRow = -1;

  int W = 0, H = 0;  // the screen without the task bar

private:
  // Shows a button; enabled -1 keeps its enable state.
  void ShowEnabled(int id, int enabled);
  void SetToggle(COLORREF frame, const int images[3]);
  // Shows the button in the row and moves the row on when selected, else hides it.
  void StackButton(int id, bool selected, int& row);
  void PlacePlannerButton(int row);
  // The new-exam buttons, enabled when the device can measure into a writable database.
  void ShowNewExamButtons();
  // The lens-order, edit, export, save, print and back buttons of every display.
  void ShowExamTools();
  void CreateButton(int id, const RECT& rect, const wchar_t* tip, const wchar_t* caption, const int images[3]);
  void SetButtonImage(CBtn& button, const int images[3]);
  void PlaceSearchRow();
  CMDC m_MemDC;
  std::map<int, std::unique_ptr<CBtn>> m_Buttons;
};

// Start-up registrations: the new-exam commands under 1020 to 1022, and the display page's
// windows of the screen folders on the window table.
void RegisterNewExamFlows();
void RegisterDisplayWindows();

// The patient page's count: "Total " when the list shows every patient, "Found " otherwise.
CString PatientCountText(int rows, int total);

// The task bar's rectangle on the screen, from the work area; FALSE when the screen has none.
BOOL GetTaskBarRect(RECT& rect);
