// The folder picker. The dialog itself belongs to the user-interface layer, which installs
// the picker at start-up; without one a pick is cancelled.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// The folder the picker opens on; callers set it just before Browse.
extern CString g_BrowseStartFolder;

// Shows the picker: owner is the owner window object or null. Returns 1 and sets chosen to
// the folder's path when the user confirms a folder that has one, 0 otherwise.
using FolderPicker = int (*)(void* owner, const CString& title, const CString& startFolder,
                             CString& chosen);
// Installs the picker and returns the one it replaces (null: every pick is cancelled).
FolderPicker SetFolderPicker(FolderPicker picker);

class CFolderBrowser {
public:
  // owner: the owner window (any window object pointer) or null.
  CFolderBrowser(void* owner, const CString& title) : m_owner(owner), m_title(title) {}
  virtual ~CFolderBrowser() = default;

  int Browse();
  const CString& GetFolder() const { return m_folder; }

  void* m_owner;
  CString m_title;
  CString m_folder;  // the chosen folder after a Browse that returned 1
};
