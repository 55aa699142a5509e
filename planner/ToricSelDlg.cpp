/*
 * Builds two small modal dialogs from static templates and keeps each choice in plain integers
 * that the caller can read afterwards. A click reaches its handler through DispatchMapped, and the
 * handler sets the flags and the radio buttons together. OnInitDialog calls the same handler for
 * the default choice, so flags and buttons agree from the start.
 */
#include "planner/ToricSelDlg.h"

using korvane::ui::MapCommand;
using korvane::ui::MessageMap;

namespace {

constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// WS_GROUP on the first radio button opens the group and WS_GROUP on OK ends it, which bounds the
// arrow keys and the automatic unchecking. A radio button added between them joins the group.
const DialogItem kDataTypeItems[] = {
    {-1, ControlKind::Static, L"Please select the data type:", 7, 7, 93, 8, SS_LEFT},
    {IDC_TORIC_PREOP, ControlKind::Button, L" Pre-Op data", 41, 23, 72, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {IDC_TORIC_POSTOP, ControlKind::Button, L" Post-Op data", 41, 42, 79, 10, BS_AUTORADIOBUTTON},
    {IDOK, ControlKind::Button, L"OK", 34, 72, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 101, 72, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kDataTypeTemplate = {CToricSelDlg::IDD, L"Toric data type", L"MS Shell Dlg", 8, 170, 93, kDialogStyle,
                                          kDataTypeItems, (int)(sizeof kDataTypeItems / sizeof kDataTypeItems[0])};

// The three radio buttons need consecutive ids in this order, because Choose passes the first and
// last as a range.
const DialogItem kExportTypeItems[] = {
    {IDC_PVS_WORKING_DIRECTORY, ControlKind::Button, L"Export PVS data to working directory (this computer)", 15, 14, 206, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {IDC_PVS_ZIP_FILE, ControlKind::Button, L"Export PVS data as a zip file to another location", 15, 37, 206, 10,
     BS_AUTORADIOBUTTON},
    {IDC_PVS_BOTH, ControlKind::Button,
     L"Export PVS data to working directory (this computer) and as a zip file to  another location", 15, 58, 306, 10,
     BS_AUTORADIOBUTTON},
    {IDOK, ControlKind::Button, L"OK", 144, 80, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
};
const DialogTemplate kExportTypeTemplate = {CToricSelDlg2::IDD, L"PVS export type", L"MS Shell Dlg", 8, 338, 101, kDialogStyle,
                                            kExportTypeItems, (int)(sizeof kExportTypeItems / sizeof kExportTypeItems[0])};

}  // namespace

CToricSelDlg::CToricSelDlg(CWnd* parent) : CDialog(kDataTypeTemplate, parent) {}

CToricSelDlg::~CToricSelDlg() = default;

bool CToricSelDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // The map is built on first use and shared by all instances; a message it does not handle falls
  // through to the base class.
  static const MessageMap<CToricSelDlg> map{
      MapCommand(IDC_TORIC_PREOP, &CToricSelDlg::OnPreOpData),
      MapCommand(IDC_TORIC_POSTOP, &CToricSelDlg::OnPostOpData),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CToricSelDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TORIC_PREOP, preOpButton);
  DDX_Control(dx, IDC_TORIC_POSTOP, postOpButton);
  DDX_Control(dx, IDOK, okButton);
  DDX_Control(dx, IDCANCEL, cancelButton);
}

BOOL CToricSelDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CenterWindow(m_pParentWnd);
  // Sets preOpData back to 1 as well, so a value assigned before the dialog opens does not
  // survive.
  OnPreOpData();
  return FALSE;
}

void CToricSelDlg::OnPreOpData()
{
  preOpData = 1;
  // The range runs from the lower id to the higher: the post-operative button is 8028 and the
  // pre-operative one 8029, the reverse of their order on screen.
  CheckRadioButton(IDC_TORIC_POSTOP, IDC_TORIC_PREOP, IDC_TORIC_PREOP);
}

void CToricSelDlg::OnPostOpData()
{
  preOpData = 0;
  CheckRadioButton(IDC_TORIC_POSTOP, IDC_TORIC_PREOP, IDC_TORIC_POSTOP);
}

CToricSelDlg2::CToricSelDlg2(CWnd* parent) : CDialog(kExportTypeTemplate, parent) {}

CToricSelDlg2::~CToricSelDlg2() = default;

bool CToricSelDlg2::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CToricSelDlg2> map{
      MapCommand(IDC_PVS_WORKING_DIRECTORY, &CToricSelDlg2::OnWorkingDirectory),
      MapCommand(IDC_PVS_ZIP_FILE, &CToricSelDlg2::OnZipFile),
      MapCommand(IDC_PVS_BOTH, &CToricSelDlg2::OnWorkingDirectoryAndZip),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CToricSelDlg2::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PVS_WORKING_DIRECTORY, workingDirectoryButton);
  DDX_Control(dx, IDC_PVS_ZIP_FILE, zipFileButton);
  DDX_Control(dx, IDC_PVS_BOTH, bothButton);
  DDX_Control(dx, IDOK, okButton);
}

BOOL CToricSelDlg2::OnInitDialog()
{
  CDialog::OnInitDialog();
  CenterWindow(m_pParentWnd);
  OnWorkingDirectory();
  return FALSE;
}

// Derives all three flags from one id, so setting one clears the others: the zip button gives 0,
// 1, 0. With toBoth set the other two are 0, so a caller must test it separately. An id outside
// the three would leave every flag at 0.
void CToricSelDlg2::Choose(int id)
{
  toWorkingDirectory = id == IDC_PVS_WORKING_DIRECTORY ? 1 : 0;
  toZipFile = id == IDC_PVS_ZIP_FILE ? 1 : 0;
  toBoth = id == IDC_PVS_BOTH ? 1 : 0;
  CheckRadioButton(IDC_PVS_WORKING_DIRECTORY, IDC_PVS_BOTH, id);
}

void CToricSelDlg2::OnWorkingDirectory() { Choose(IDC_PVS_WORKING_DIRECTORY); }
void CToricSelDlg2::OnZipFile() { Choose(IDC_PVS_ZIP_FILE); }
void CToricSelDlg2::OnWorkingDirectoryAndZip() { Choose(IDC_PVS_BOTH); }
