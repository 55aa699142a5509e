/*
 * Runs one pass of the test exam modally. RunWFVrfTestDlg hands the exam to the dialog,
 * OnInitDialog lays out the screen and builds the test window on that exam, and the arrow keys
 * move the exam's current point and then refresh the window. Either button deletes the test window
 * first and ends the dialog with IDOK or IDCANCEL, which the caller receives as the result.
 */
#include "screens/detail/WFVrfTestDlg.h"

#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/detail/WFVrfTestWnd.h"
#include "settings/Settings.h"

#include <memory>

namespace {
// The controls are placed in pixels at initialisation; the template only names them.
const DialogItem kItems[] = {
    {IDC_VRF_EXAM_AGAIN, ControlKind::Button, L"WF Exam Again", 0, 0, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 0, 16, 60, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CWFVrfTestDlg::IDD, L"", L"MS Shell Dlg", 8, 320, 200, WS_POPUP,
                                  kItems, (int)(sizeof kItems / sizeof kItems[0])};
}  // namespace

CWFVrfTestDlg::CWFVrfTestDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

// Covers an end that went through neither button handler; after one of them the pointer is already
// null and the delete does nothing.
CWFVrfTestDlg::~CWFVrfTestDlg() { DeleteTestWindow(); }

void CWFVrfTestDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_VRF_EXAM_AGAIN, examAgainButton);
  DDX_Control(dx, IDCANCEL, cancelButton);
}

BOOL CWFVrfTestDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  screenWidth = GetSystemMetrics(SM_CXSCREEN);
  screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const double W = screenWidth, H = screenHeight;
  SetWindowPos(nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER);

  // Sixteen rows of height f with seventeen gaps of e fill the screen height. For H = 1080, e is
  // 5.4 and f about 61.8, so the first button spans 5 to 67 and Cancel 72 to 134.
  const double e = 0.005 * H, f = (H - 17 * e) / 16;
  const int left = RoundToInt(0.915 * W), right = RoundToInt(0.995 * W);
  const int top = RoundToInt(e), bottom = RoundToInt(f + e);
  examAgainButton.MoveWindow(CRect(left, top, right, bottom));
  const int cancelTop = RoundToInt(e) + RoundToInt(f + e);
  cancelButton.MoveWindow(CRect(left, cancelTop, right, cancelTop + RoundToInt(f)));
  CenterWindow();

  // The window ends at left, where the button column begins. The exam must be set before DoModal,
  // since it is passed on here.
  testWindow = new CWFVrfTestWnd(this, CRect(0, 0, left, RoundToInt(0.964 * H)), nullptr, exam, g_Settings.maps);
  return TRUE;
}

void CWFVrfTestDlg::DeleteTestWindow()
{
  delete testWindow;
  testWindow = nullptr;
}

void CWFVrfTestDlg::OnExamAgain()
{
  DeleteTestWindow();
  EndDialog(IDOK);
}

void CWFVrfTestDlg::OnCancel()
{
  DeleteTestWindow();
  EndDialog(IDCANCEL);
}

BOOL CWFVrfTestDlg::PreTranslateMessage(MSG* msg)
{
  // The point is moved before the views are refreshed, because they show the exam's current point.
  // The key is not swallowed: it still goes on to the base class.
  if (msg->message == WM_KEYDOWN && exam && testWindow) {
    if (msg->wParam == VK_LEFT) {
      exam->SelectPreviousPoint();
      testWindow->UpdatePointViews(0);
    } else if (msg->wParam == VK_RIGHT) {
      exam->SelectNextPoint();
      testWindow->UpdatePointViews(0);
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

bool CWFVrfTestDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CWFVrfTestDlg> map{
      MapCommand(IDC_VRF_EXAM_AGAIN, &CWFVrfTestDlg::OnExamAgain),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

int RunWFVrfTestDlg(CWnd* parent, CWFExam* exam)
{
  auto dialog = std::make_unique<CWFVrfTestDlg>(parent);
  dialog->exam = exam;
  return (int)dialog->DoModal();
}
