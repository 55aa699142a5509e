/*
 * Builds a dialog from a static item table, shows the firmware build number when it opens and
 * hands a file path to the hardware object for comparing or updating. Browse only fills the edit
 * box. Compare and Update read that box afresh at each click, so the box is the one place where
 * the path is kept. The hardware object is borrowed: it must exist for as long as the dialog does.
 */
#include "device/FirmwareToolDlg.h"

#include "device/Hardware.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/SystemConfig.h"

using korvane::ui::MapCommand;
using korvane::ui::MessageMap;

namespace {

enum : int { kBuild = 4160, kBrowse = 4161, kFile = 4162, kCompare = 4163, kUpdate = 4164 };

const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Firmware build", 20, 22, 70, 8, 0},
    {kBuild, ControlKind::Edit, L"", 95, 20, 80, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Firmware file", 20, 44, 70, 8, 0},
    {kFile, ControlKind::Edit, L"", 95, 42, 480, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {kBrowse, ControlKind::Button, L"Browse...", 582, 41, 60, 15, BS_PUSHBUTTON | WS_TABSTOP},
    {kCompare, ControlKind::Button, L"Compare", 95, 64, 70, 15, BS_PUSHBUTTON | WS_TABSTOP},
    {kUpdate, ControlKind::Button, L"Update", 172, 64, 70, 15, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 560, 432, 52, 15, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 620, 432, 52, 15, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CFirmwareToolDlg::IDD, L"", L"MS Shell Dlg", 8, 681, 456, DS_MODALFRAME | DS_CENTER,
                                  kItems, (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CFirmwareToolDlg::CFirmwareToolDlg(CHardware* hardware, CWnd* parent) : CDialog(kTemplate, parent), m_hardware(hardware) {}

bool CFirmwareToolDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CFirmwareToolDlg> map{
      MapCommand(kBrowse, &CFirmwareToolDlg::OnBrowse),
      MapCommand(kCompare, &CFirmwareToolDlg::OnCompare),
      MapCommand(kUpdate, &CFirmwareToolDlg::OnUpdate),
  };
  // The map is tried first, and what it does not handle, such as OK and Cancel, goes on to the
  // base class.
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CFirmwareToolDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  unsigned build = 0;
  // The library's functions can be called only while it is loaded; without it the box shows 0.
  if (m_hardware->IsLibraryLoaded()) {
    int32_t value = 0;
    m_hardware->Sarnel_GetFirmwareBuildNumber(&value);
    // Only the low 16 bits count as the build: 0x00010123 is shown as 291.
    build = (unsigned)value & 0xFFFFu;
  }
  CString text;
  text.Format(L"%i", (int)build);
  SetDlgItemText(kBuild, text);
  return TRUE;
}

void CFirmwareToolDlg::OnBrowse()
{
  CFileDialog dialog(TRUE, L"ldr", nullptr, OFN_HIDEREADONLY, L"DSP loader files (*.ldr)|*.ldr||", this);
  dialog.m_initialDir = g_MainFolder;
  // Cancelling leaves the path already in the box.
  if (dialog.DoModal() == IDOK) SetDlgItemText(kFile, dialog.GetPathName());
}

CString CFirmwareToolDlg::ChosenFile()
{
  CString path;
  GetDlgItemText(kFile, path);
  if (path.IsEmpty()) WarningBox(L"Please select a file first.");
  return path;
}

void CFirmwareToolDlg::OnCompare()
{
  const CString path = ChosenFile();
  if (!path.IsEmpty()) m_hardware->CompareFirmware(path);
}

void CFirmwareToolDlg::OnUpdate()
{
  const CString path = ChosenFile();
  if (path.IsEmpty()) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Returns only when the library is done and any message box is closed, so the cursor changes
  // stand on either side of it.
  m_hardware->UpdateFirmware(path);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}
