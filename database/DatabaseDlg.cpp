/*
 * Lets the user choose the database type and its folder or file, and holds the choice in m_type,
 * m_folder and m_file. The constructor loads these from the system ini, the radio handlers all go
 * through SetControls, and OnOK checks the path of the chosen type. This class writes none of the
 * three back to the ini, so the caller has to take them from the members after IDOK. The read-only
 * choice is different: OnOK puts it straight into g_Settings. Reinit and Merge act as soon as they
 * are pressed.
 */
#include "database/DatabaseDlg.h"

#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/DatabaseDestDlg.h"
#include "database/DatabaseMergeDlg.h"
#include "foundation/FolderBrowser.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "settings/Settings.h"

#include <memory>

using korvane::ui::MapCommand;
using korvane::ui::MessageMap;

namespace {

// Ids need to be unique only within one dialog: 7069 and 7072 also occur in the destination
// dialog, for other controls. kShowMergeCommand belongs to no control; it is the command that the
// accelerator sends.
enum : int {
  kJetRadio = 7054, kMySqlRadio = 7055, kLegacyRadio = 7056, kFileBrowse = 7068, kFileEdit = 7069,
  kFolderEdit = 7071, kFolderBrowse = 7072, kReinit = 7073, kReadOnly = 7318, kMerge = 8431,
  kShowMergeCommand = 32905
};

// The group boxes come first so that every control lies above them, and carry no group style so
// that the three radios stay one group.
const DialogItem kItems[] = {
    {-1, ControlKind::Button, L"", 7, 4, 294, 70, BS_GROUPBOX},
    {-1, ControlKind::Button, L"", 7, 78, 294, 30, BS_GROUPBOX},
    {-1, ControlKind::Button, L"", 7, 112, 294, 48, BS_GROUPBOX},
    {kJetRadio, ControlKind::Button, L" Microsoft Jet", 15, 15, 120, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {kFolderEdit, ControlKind::Edit, L"", 27, 30, 212, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {kFolderBrowse, ControlKind::Button, L"Browse...", 244, 30, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kReadOnly, ControlKind::Button, L" Open as read-only", 27, 53, 120, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {kMerge, ControlKind::Button, L"Merge...", 244, 51, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kMySqlRadio, ControlKind::Button, L" MySQL", 15, 90, 120, 10, BS_AUTORADIOBUTTON},
    {kReinit, ControlKind::Button, L"Reinit", 244, 88, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kLegacyRadio, ControlKind::Button, L" Microsoft Jet used in Korvane version 3 and earlier (read-only mode)", 15,
     122, 280, 10, BS_AUTORADIOBUTTON},
    {kFileEdit, ControlKind::Edit, L"", 27, 138, 212, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {kFileBrowse, ControlKind::Button, L"Browse...", 244, 138, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 190, 168, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 244, 168, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
// The item count is computed from the array, so a control added to kItems is picked up without
// another change.
const DialogTemplate kTemplate = {CDatabaseDlg::IDD, L"Database", L"MS Shell Dlg", 8, 308, 189, DS_MODALFRAME,
                                  kItems, (int)(sizeof kItems / sizeof kItems[0])};

// Of the program's key table this dialog passes on only Ctrl+E.
const ACCEL kAccelerators[] = {{FVIRTKEY | FCONTROL, 'E', kShowMergeCommand}};

}  // namespace

// Without a stored type m_type is -1000, which matches no radio button.
CDatabaseDlg::CDatabaseDlg(CWnd* parent)
    : CDialog(kTemplate, parent), m_accelerators(kAccelerators, (int)(sizeof kAccelerators / sizeof kAccelerators[0]))
{
  GetDatabaseType(m_type);
  GetDatabaseFolder(m_folder);
  GetDatabaseFilename(m_file);
}

// Runs within the base OnInitDialog. The members are unusable before that, and each id here must
// also stand in kItems.
void CDatabaseDlg::DoDataExchange(CDataExchange* dx)
{
  DDX_Control(dx, kJetRadio, m_jetRadio);
  DDX_Control(dx, kMySqlRadio, m_mySqlRadio);
  DDX_Control(dx, kLegacyRadio, m_legacyRadio);
  DDX_Control(dx, kFolderEdit, m_folderEdit);
  DDX_Control(dx, kFileEdit, m_fileEdit);
  DDX_Control(dx, kFolderBrowse, m_folderBrowse);
  DDX_Control(dx, kFileBrowse, m_fileBrowse);
  DDX_Control(dx, kReadOnly, m_readOnlyCheck);
  DDX_Control(dx, kMerge, m_mergeButton);
  DDX_Control(dx, kReinit, m_reinitButton);
}

// The map is static and shared by all instances, so it holds only member pointers and receives the
// object on each call. What it does not handle goes on to the base class.
bool CDatabaseDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CDatabaseDlg> map{
      MapCommand(kJetRadio, &CDatabaseDlg::OnJet),           MapCommand(kMySqlRadio, &CDatabaseDlg::OnMySql),
      MapCommand(kLegacyRadio, &CDatabaseDlg::OnLegacy),     MapCommand(kFolderBrowse, &CDatabaseDlg::OnBrowseFolder),
      MapCommand(kFileBrowse, &CDatabaseDlg::OnBrowseFile),  MapCommand(kReinit, &CDatabaseDlg::OnReinit),
      MapCommand(kMerge, &CDatabaseDlg::OnMerge),            MapCommand(kShowMergeCommand, &CDatabaseDlg::OnShowMerge)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CDatabaseDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The merge stays out of sight until Ctrl+E.
  m_mergeButton.ShowWindow(SW_HIDE);
  // SetCheck does not send the click command, so the handler is called by hand to enable the
  // matching controls. An unknown type leaves all three radios unchecked until the user picks one.
  switch (m_type) {
  case 0: m_jetRadio.SetCheck(BST_CHECKED); OnJet(); break;
  case 1: m_mySqlRadio.SetCheck(BST_CHECKED); OnMySql(); break;
  case 2: m_legacyRadio.SetCheck(BST_CHECKED); OnLegacy(); break;
  default: break;
  }
  return TRUE;
}

// The one place that ties the controls to the type: 0 enables the folder and read-only controls, 1
// only Reinit, 2 the file controls. Edits of the other types are emptied on screen, while m_folder
// and m_file keep their values and fill the edits again when the type returns.
void CDatabaseDlg::SetControls(int type)
{
  m_type = type;
  m_folderEdit.EnableWindow(type == 0);
  m_folderEdit.SetWindowText(type == 0 ? m_folder : CString());
  m_folderBrowse.EnableWindow(type == 0);
  m_readOnlyCheck.EnableWindow(type == 0);
  // Shows the stored setting, not the last click. For types 1 and 2 the box is unchecked whatever
  // the setting is.
  m_readOnlyCheck.SetCheck(type == 0 && g_Settings.databaseReadOnly ? BST_CHECKED : BST_UNCHECKED);
  m_fileBrowse.EnableWindow(type == 2);
  m_fileEdit.EnableWindow(type == 2);
  m_fileEdit.SetWindowText(type == 2 ? m_file : CString());
  m_reinitButton.EnableWindow(type == 1);
}

void CDatabaseDlg::OnJet() { SetControls(0); }
void CDatabaseDlg::OnMySql() { SetControls(1); }
void CDatabaseDlg::OnLegacy() { SetControls(2); }

void CDatabaseDlg::OnBrowseFolder()
{
  CString start;
  GetDatabaseFolder(start);
  CFolderBrowser browser(this, L"");
  // The start folder is passed through a global, so it must be set before Browse runs. It is the
  // folder stored in the ini, not one picked since.
  g_BrowseStartFolder = start;
  if (!browser.Browse()) return;
  m_folder = browser.GetFolder();
  m_folderEdit.SetWindowText(m_folder);
}

void CDatabaseDlg::OnBrowseFile()
{
  CString folder;
  GetDatabaseFolder(folder);
  // The picker starts in the stored database folder; with none stored it is not opened.
  if (folder.IsEmpty()) return;
  CString chosen;
  if (!ChooseDatabaseFile(folder, chosen)) return;
  m_file = chosen;
  m_fileEdit.SetWindowText(m_file);
}

// Runs at once and does not wait for OK, so Cancel does not take it back.
void CDatabaseDlg::OnReinit() { ReinitMySqlDatabase(); }

void CDatabaseDlg::OnMerge()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Built from m_folder, so a folder picked with Browse counts before OK: D:\Jet gives
  // D:\Jet\qor.mdb.
  auto merge = std::make_unique<CDatabaseMergeDlg>(this, m_folder + L"\\qor.mdb");
  merge->DoModal();
  // Destroys the merge dialog while the wait cursor is still set; the arrow returns only
  // afterwards.
  merge.reset();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CDatabaseDlg::OnShowMerge() { m_mergeButton.ShowWindow(SW_SHOW); }

BOOL CDatabaseDlg::PreTranslateMessage(MSG* msg)
{
  // A negative GetKeyState means that the key is down. The accelerator turns Ctrl+E into
  // kShowMergeCommand, which reaches OnShowMerge through the message map. Other keys go to the
  // base class, which handles the usual dialog keys.
  if (msg->message == WM_KEYDOWN && msg->wParam == 'E' && GetKeyState(VK_CONTROL) < 0 &&
      m_accelerators.Translate(this, msg))
    return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CDatabaseDlg::OnOK()
{
  if (m_type == 0) {
    // Stored only for type 0, because SetControls unchecks the box for the other types and would
    // otherwise clear the setting. It comes before the folder check, so it stays changed even when
    // the folder is refused.
    g_Settings.databaseReadOnly = m_readOnlyCheck.GetCheck() == BST_CHECKED ? 1 : 0;
    m_folder = m_folderEdit.GetWindowText();
    if (!FolderExists(m_folder)) {
      ErrorBox(FormatString(L"Database folder \"%s\" does not exist.", m_folder));
      return;
    }
  } else if (m_type == 2) {
    m_file = m_fileEdit.GetWindowText();
    if (!FileExists(m_file)) {
      ErrorBox(FormatString(L"Database file \"%s\" does not exist.", m_file));
      return;
    }
  }
  // Type 1 and an unset type get here without a check, as they have no path to test.
  EndDialog(IDOK);
}
