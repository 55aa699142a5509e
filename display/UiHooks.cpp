#include "display/UiHooks.h"

#include "database/PasswordDlg.h"
#include "database/PasswordPrompt.h"
#include "foundation/FolderBrowser.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Wnd.h"

namespace {

int PickFolder(void* owner, const CString& title, const CString& startFolder, CString& chosen)
{
  CString path;
  if (BrowseForFolder(static_cast<CWnd*>(owner), title, startFolder, path) != IDOK || path.IsEmpty()) return 0;
  chosen = path;
  return 1;
}

BOOL AskPassword(CString& typed)
{
  CPasswordDlg dlg;
  BOOL ok = dlg.DoModal() == IDOK;
  if (ok) typed = dlg.m_password;
  // The dialog's copy goes now; only the caller's stays, for the call that needs it.
  dlg.Clear();
  return ok;
}

}  // namespace

void RegisterUiHooks()
{
  SetFolderPicker(&PickFolder);
  SetPasswordPromptHook(&AskPassword);
}
