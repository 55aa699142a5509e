// The file open/save dialog, the colour dialog and the folder browser.
// They speak the program's paths: a start folder such as "C:\\Halden\\Export" opens at its place
// under the data root, and a choice under the data root comes back in the same form.
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>
#include <vector>

enum : DWORD { OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
               OFN_NOCHANGEDIR = 0x8, OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800,
               OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000 };
enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ANYCOLOR = 0x100 };

class CFileDialog {
public:
  // filter: "Text (*.txt)|*.txt|All files|*.*||"
  CFileDialog(BOOL open, LPCTSTR defaultExt = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
              CWnd* parent = nullptr);
  INT_PTR DoModal();
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFolderPath() const;
  // Multi-select: every chosen path in order.
  const std::vector<CString>& GetPathNames() const { return m_paths; }

  BOOL m_bOpen;
  CString m_defaultExt;
  CString m_fileName;
  CString m_initialDir;
  CString m_title;
  DWORD m_flags;
  std::vector<std::pair<CString, CString>> m_filters;  // description, patterns ("*.a;*.b")
  int m_filterIndex = 1;  // 1-based; after OK the type chosen

private:
  CWnd* m_parent;
  std::vector<CString> m_paths;
};

// Parses the "A|*.a|B|*.b||" form.
std::vector<std::pair<CString, CString>> ParseFileFilter(const CString& filter);

class CColorDialog {
public:
  CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
  INT_PTR DoModal();
  COLORREF GetColor() const { return m_color; }
  COLORREF m_color;
  DWORD m_flags;

private:
  CWnd* m_parent;
};

// Asks for a folder; IDOK with the folder in path, else IDCANCEL.
int BrowseForFolder(CWnd* owner, const CString& title, const CString& initial, CString& path);

namespace korvane::ui {
// Test drivers answer the common dialogs: return IDOK/IDCANCEL and fill the answer.
struct CommonDialogHooks {
  std::function<int(CFileDialog&, std::vector<CString>& paths)> file;
  std::function<int(CColorDialog&, COLORREF& color)> color;
  std::function<int(const CString& title, CString& path)> folder;
};
CommonDialogHooks& GetCommonDialogHooks();
}  // namespace korvane::ui

namespace korvane::ui::test {
// While on, the platform's own file and folder dialogs open even off screen, ahead of any hook,
// for a test that answers them as the operator does.
void ShowFileDialogsOffscreen(bool on);
// What the open file or folder dialog shows.
struct OpenFileDialog {
  CString title;
  std::string folder;  // local path of the folder it lists
  CString name;        // its name box
};
// Runs look on the user-interface thread as soon as a file or folder dialog is open, from the loop
// that dialog runs; look answers it with AcceptFileDialog or CancelFileDialog.
void WhenFileDialogOpens(std::function<void(const OpenFileDialog&)> look);
// Types into the open dialog's name box (an empty text leaves it as it is) and presses its
// Open, Save or Choose button; false when no dialog was open or it did not take the answer (it is
// then cancelled, so that nothing waits for it).
bool AcceptFileDialog(const CString& typed = CString());
bool CancelFileDialog();
}  // namespace korvane::ui::test
