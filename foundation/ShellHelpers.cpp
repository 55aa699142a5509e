#include "foundation/Helpers.h"

#include "platform/base/File.h"
#include "platform/base/Shell.h"

#include <algorithm>

void OpenInNotepad(const CString& path)
{
  // Failure to start a viewer is not reported: the file is written either way.
  OpenTextFile(path);
}

BOOL ShellCopyFiles(const CString& from, const CString& to)
{
  CString source = from;
  source.TrimRight(L"\\/");
  if (source.IsEmpty() || to.IsEmpty()) return FALSE;
  const int cut = std::max(source.ReverseFind(L'\\'), source.ReverseFind(L'/'));
  const CString name = source.Mid(cut + 1);
  CString target = to;
  target.TrimRight(L"\\/");
  if (!CreateDirectoryTree(target)) return FALSE;
  target += L"\\" + name;
  // The copy lands inside the target folder and merges with a folder of the same name.
  if (FolderExists(source)) return CopyFolder(source, target);
  if (FileExists(source)) return CopyFile(source, target, FALSE);
  return FALSE;
}
