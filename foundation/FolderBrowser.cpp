/*
 * Forwards a pick to whichever picker is installed; an empty path counts as cancelled, and
 * m_folder then keeps its earlier value.
 */
#include "foundation/FolderBrowser.h"

#include <atomic>

CString g_BrowseStartFolder;

namespace {
std::atomic<FolderPicker> s_picker{nullptr};
}

FolderPicker SetFolderPicker(FolderPicker picker) { return s_picker.exchange(picker); }

int CFolderBrowser::Browse()
{
  const FolderPicker picker = s_picker.load();
  if (!picker) return 0;
  CString chosen;
  if (picker(m_owner, m_title, g_BrowseStartFolder, chosen) != 1 || chosen.IsEmpty()) return 0;
  m_folder = chosen;
  return 1;
}
