#include "platform/ui/CommonDialogs.h"

#include "platform/base/ProgramEnd.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QtText.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WndImpl.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>

using namespace korvane::ui;

namespace korvane::ui {
CommonDialogHooks& GetCommonDialogHooks()
{
  static CommonDialogHooks hooks;
  return hooks;
}
}  // namespace korvane::ui

std::vector<std::pair<CString, CString>> ParseFileFilter(const CString& filter)
{
  std::vector<std::pair<CString, CString>> out;
  QStringList parts = ToQ(filter).split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    out.emplace_back(FromQ(parts[i]), FromQ(parts[i + 1]));
  }
  return out;
}

CFileDialog::CFileDialog(BOOL open, LPCTSTR defaultExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent)
    : m_bOpen(open), m_defaultExt(defaultExt), m_fileName(fileName), m_flags(flags),
      m_filters(ParseFileFilter(CString(filter))), m_parent(parent)
{
}

INT_PTR CFileDialog::DoModal()
{
  return OnUiThread([&]() -> INT_PTR {
    EnsureApplication();
    m_paths.clear();
    std::vector<CString> paths;
    int result = IDCANCEL;
    if (IsProgramEnding()) return (INT_PTR)IDCANCEL;
    if (GetCommonDialogHooks().file) {
      result = GetCommonDialogHooks().file(*this, paths);
    } else if (!NobodyCanAnswer()) {
      QStringList filters;
      for (auto& f : m_filters) filters << ToQ(f.first) + " (" + ToQ(f.second).replace(';', ' ') + ")";
      QFileDialog dlg(m_parent ? WidgetOf(m_parent) : nullptr, ToQ(m_title), ToQ(m_initialDir));
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      dlg.setFileMode(m_bOpen ? ((m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile) : QFileDialog::AnyFile);
      if (!(m_flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
      dlg.setNameFilters(filters);
      if (m_filterIndex >= 1 && m_filterIndex <= filters.size()) dlg.selectNameFilter(filters[m_filterIndex - 1]);
      if (!m_defaultExt.IsEmpty()) dlg.setDefaultSuffix(ToQ(m_defaultExt));
      if (!m_fileName.IsEmpty()) dlg.selectFile(ToQ(m_fileName));
      ModalLoopScope scope("file dialog", [&dlg] { dlg.reject(); });
      if (dlg.exec() == QDialog::Accepted) {
        for (const QString& f : dlg.selectedFiles()) paths.push_back(FromQ(f));
        result = paths.empty() ? IDCANCEL : IDOK;
      }
    }
    if (result == IDOK) {
      // A save without an extension takes the default one.
      if (!m_bOpen && !m_defaultExt.IsEmpty())
        for (CString& p : paths)
          if (QFileInfo(ToQ(p)).suffix().isEmpty()) p = p + CString(L".") + m_defaultExt;
      m_paths = paths;
    }
    return result;
  });
}

CString CFileDialog::GetPathName() const { return m_paths.empty() ? CString() : m_paths.front(); }
CString CFileDialog::GetFileName() const { return FromQ(QFileInfo(ToQ(GetPathName())).fileName()); }
CString CFileDialog::GetFileExt() const { return FromQ(QFileInfo(ToQ(GetPathName())).suffix()); }
CString CFileDialog::GetFolderPath() const { return FromQ(QFileInfo(ToQ(GetPathName())).path()); }

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : m_color(initial), m_flags(flags), m_parent(parent) {}

INT_PTR CColorDialog::DoModal()
{
  return OnUiThread([&]() -> INT_PTR {
    EnsureApplication();
    if (IsProgramEnding()) return (INT_PTR)IDCANCEL;
    if (GetCommonDialogHooks().color) {
      COLORREF c = m_color;
      int r = GetCommonDialogHooks().color(*this, c);
      if (r == IDOK) m_color = c;
      return r;
    }
    if (NobodyCanAnswer()) return IDCANCEL;
    QColorDialog dlg(QColor(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)), m_parent ? WidgetOf(m_parent) : nullptr);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    ModalLoopScope scope("colour dialog", [&dlg] { dlg.reject(); });
    if (dlg.exec() != QDialog::Accepted) return (INT_PTR)IDCANCEL;
    const QColor c = dlg.selectedColor();
    if (!c.isValid()) return (INT_PTR)IDCANCEL;
    m_color = RGB(c.red(), c.green(), c.blue());
    return IDOK;
  });
}

int BrowseForFolder(CWnd* owner, const CString& title, const CString& initial, CString& path)
{
  return OnUiThread([&]() -> int {
    EnsureApplication();
    if (IsProgramEnding()) return IDCANCEL;
    if (GetCommonDialogHooks().folder) return GetCommonDialogHooks().folder(title, path);
    if (NobodyCanAnswer()) return IDCANCEL;
    QFileDialog dlg(owner ? WidgetOf(owner) : nullptr, ToQ(title), ToQ(initial));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    ModalLoopScope scope("folder dialog", [&dlg] { dlg.reject(); });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
    const QString dir = dlg.selectedFiles().front();
    if (dir.isEmpty()) return IDCANCEL;
    path = FromQ(dir);
    return IDOK;
  });
}
