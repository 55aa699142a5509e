/*
 * Asks for the source of an import and keeps the answer in m_source, which starts as the file
 * answer and follows each click on the two radio buttons; the caller reads it after the dialog
 * closes.
 */
#include "export/DicomSelTypeDlg.h"

namespace {

constexpr int kFileButton = 8469;
constexpr int kWorklistButton = 8470;

// WS_GROUP stands on the first radio button only, so both belong to one group and Windows clears
// one when the other is checked.
const DialogItem kItems[] = {
    {IDOK, ControlKind::Button, L"OK", 34, 59, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 120, 59, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kFileButton, ControlKind::Button, L" ZIP or DICOM file", 59, 17, 94, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {kWorklistButton, ControlKind::Button, L" From MWL System", 58, 35, 94, 10, BS_AUTORADIOBUTTON},
};
const DialogTemplate kTemplate = {CDicomSelTypeDlg::IDD, L"Import source selection", L"MS Shell Dlg", 8, 198, 80,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CDicomSelTypeDlg::CDicomSelTypeDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CDicomSelTypeDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kFileButton, m_fileButton);
  DDX_Control(dx, kWorklistButton, m_worklistButton);
}

bool CDicomSelTypeDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CDicomSelTypeDlg> map{MapCommand(kFileButton, &CDicomSelTypeDlg::OnFileSource),
                                                MapCommand(kWorklistButton, &CDicomSelTypeDlg::OnWorklistSource)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CDicomSelTypeDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CenterWindow();
  // Every run starts with the file answer.
  m_source = 1;
  // Both buttons are set from m_source, so the display and the answer agree even if the user
  // presses OK without a click.
  m_fileButton.SetCheck(m_source == 1 ? BST_CHECKED : BST_UNCHECKED);
  m_worklistButton.SetCheck(m_source == 0 ? BST_CHECKED : BST_UNCHECKED);
  return FALSE;
}

// An automatic radio button has changed its state before its click is reported, so GetCheck
// already gives the new choice.
void CDicomSelTypeDlg::OnFileSource() { m_source = m_fileButton.GetCheck() == BST_CHECKED ? 1 : 0; }

void CDicomSelTypeDlg::OnWorklistSource() { m_source = m_worklistButton.GetCheck() == BST_CHECKED ? 0 : 1; }
