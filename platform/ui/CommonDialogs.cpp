/*
 * Runs the file, colour and folder dialogs modally on the user-interface thread and turns their
 * answers into program paths or a colour. Each call first gives up when the program is ending,
 * then lets an installed hook answer, and otherwise opens a Qt dialog if someone can answer it.
 * For file and folder dialogs the offscreen switch puts the real dialog ahead of the hook. While
 * such a dialog runs, g_openDialog points to it, and the test functions at the end use that
 * pointer to inspect, accept or cancel it.
 */
#include "platform/ui/CommonDialogs.h"

#include "platform/base/ProgramEnd.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QtText.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WndImpl.h"

#include "platform/base/File.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <sys/stat.h>

using namespace korvane::ui;

namespace {

// Atomic because ShowFileDialogsOffscreen sets it on the calling thread while the dialogs read it
// on the user-interface thread.
std::atomic<bool> g_realDialogsOffscreen{false};
QPointer<QFileDialog> g_openDialog;

bool RealDialogWanted() { return g_realDialogsOffscreen.load(); }
bool CanShowRealDialog() { return RealDialogWanted() || !NobodyCanAnswer(); }

bool IsLocalFolder(const std::string& local)
{
  struct stat st;
  return !local.empty() && stat(local.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The local folder a dialog opens at: the mapped folder of the program path, or its nearest
// existing parent when it is missing (nothing is created for a dialog that may be cancelled).
QString StartFolder(const CString& programFolder)
{
  if (programFolder.IsEmpty()) return QString();
  std::string local = MapPath(programFolder);
  while (!local.empty() && !IsLocalFolder(local)) {
    // Cuts one component a round: a missing /data/Export/New tries /data/Export, then /data, then
    // "/". A relative path with no separator left gives an empty folder.
    const size_t cut = local.find_last_of('/');
    if (cut == std::string::npos) return QString();
    local = cut == 0 ? "/" : local.substr(0, cut);
  }
  return QString::fromStdString(local);
}

// The later of the two separators, or -1 when the path has neither; callers rely on -1 + 1 = 0 to
// mean the whole string.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')); }

// The dialog is known while its loop runs, so that a test can look at it and answer it.
struct OpenDialogScope {
  explicit OpenDialogScope(QFileDialog* dlg) { g_openDialog = dlg; }
  ~OpenDialogScope() { g_openDialog = nullptr; }
};

}  // namespace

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
  // Takes the parts in pairs. "Text|*.txt|All|*.*||" splits into six parts, and the empty third
  // pair ends the list; a description without a pattern at the end is dropped.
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
    // Cleared first, so that a cancelled run does not leave the paths of an earlier one.
    m_paths.clear();
    std::vector<CString> paths;
    int result = IDCANCEL;
    if (IsProgramEnding()) return (INT_PTR)IDCANCEL;
    if (GetCommonDialogHooks().file && !RealDialogWanted()) {
      result = GetCommonDialogHooks().file(*this, paths);
    } else if (CanShowRealDialog()) {
      QStringList filters;
      // Qt expects the patterns in brackets and separated by spaces: "Images" with "*.a;*.b"
      // becomes "Images (*.a *.b)".
      for (auto& f : m_filters) filters << ToQ(f.first) + " (" + ToQ(f.second).replace(';', ' ') + ")";
      // A proposed name may carry its folder; that folder wins over the start folder.
      CString folder = m_initialDir, name = m_fileName;
      // "C:\Halden\a.png" opens at "C:\Halden" with "a.png" in the name box; for "/a.png" the part
      // before the separator is empty and stands for the root.
      if (LastSeparator(name) >= 0) {
        folder = name.Left(LastSeparator(name));
        if (folder.IsEmpty()) folder = L"/";
        name = name.Mid(LastSeparator(name) + 1);
      }
      QFileDialog dlg(m_parent ? WidgetOf(m_parent) : nullptr, ToQ(m_title), StartFolder(folder));
      // Qt's own dialog is made of widgets, which lets the test functions find its name box and
      // buttons by object name.
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      dlg.setFileMode(m_bOpen ? ((m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile) : QFileDialog::AnyFile);
      if (!(m_flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
      dlg.setNameFilters(filters);
      if (m_filterIndex >= 1 && m_filterIndex <= filters.size()) dlg.selectNameFilter(filters[m_filterIndex - 1]);
      if (!m_defaultExt.IsEmpty()) dlg.setDefaultSuffix(ToQ(m_defaultExt));
      if (!name.IsEmpty()) dlg.selectFile(ToQ(name));
      // Gives the modal loop bookkeeping a way to reject the dialog. Both scopes are declared
      // after dlg, so they end before it is destroyed and hold no dangling reference.
      ModalLoopScope scope("file dialog", [&dlg] { dlg.reject(); });
      OpenDialogScope open(&dlg);
      if (dlg.exec() == QDialog::Accepted) {
        for (const QString& f : dlg.selectedFiles()) paths.push_back(UnmapPath(f.toStdString()));
        // The type the operator chose decides what a save writes.
        const int chosen = (int)filters.indexOf(dlg.selectedNameFilter());
        // A filter that is not found leaves the index as it was; otherwise the 0-based position
        // becomes 1-based.
        if (chosen >= 0) m_filterIndex = chosen + 1;
        result = paths.empty() ? IDCANCEL : IDOK;
      }
    } else {
      return (INT_PTR)IDCANCEL;
    }
    // Applies to a hook's answer as well. Only the part after the last separator is searched for a
    // dot, so "C:\v1.2\log" with default "txt" becomes "C:\v1.2\log.txt".
    if (result == IDOK) {
      // A save without an extension takes the default one.
      if (!m_bOpen && !m_defaultExt.IsEmpty())
        for (CString& p : paths)
          if (p.Mid(LastSeparator(p) + 1).Find(L'.') < 0) p = p + CString(L".") + m_defaultExt;
      m_paths = paths;
    }
    return result;
  });
}

CString CFileDialog::GetPathName() const { return m_paths.empty() ? CString() : m_paths.front(); }
// Program paths ("C:\\Halden\\a.png") and host paths alike.
CString CFileDialog::GetFileName() const
{
  const CString path = GetPathName();
  return path.Mid(LastSeparator(path) + 1);
}
CString CFileDialog::GetFileExt() const
{
  const CString name = GetFileName();
  // Only the last dot counts: "a.tar.gz" gives "gz", without the dot.
  const int dot = name.ReverseFind(L'.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}
CString CFileDialog::GetFolderPath() const
{
  const CString path = GetPathName();
  const int cut = LastSeparator(path);
  if (cut < 0) return CString(L".");
  // A drive's root and the host's root keep their separator.
  if (cut == 0 || (cut == 2 && path[1] == L':')) return path.Left(cut + 1);
  return path.Left(cut);
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : m_color(initial), m_flags(flags), m_parent(parent) {}

INT_PTR CColorDialog::DoModal()
{
  return OnUiThread([&]() -> INT_PTR {
    EnsureApplication();
    if (IsProgramEnding()) return (INT_PTR)IDCANCEL;
    if (GetCommonDialogHooks().color) {
      // The hook works on a copy, so a cancelled answer leaves m_color unchanged.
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
    if (GetCommonDialogHooks().folder && !RealDialogWanted()) return GetCommonDialogHooks().folder(title, path);
    if (!CanShowRealDialog()) return IDCANCEL;
    QFileDialog dlg(owner ? WidgetOf(owner) : nullptr, ToQ(title), StartFolder(initial));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    ModalLoopScope scope("folder dialog", [&dlg] { dlg.reject(); });
    OpenDialogScope open(&dlg);
    // path is written only after an accepted, non-empty choice; on cancel the caller's value
    // stays.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
    const QString dir = dlg.selectedFiles().front();
    if (dir.isEmpty()) return IDCANCEL;
    path = UnmapPath(dir.toStdString());
    return IDOK;
  });
}

namespace korvane::ui::test {

// Watchers still waiting for a dialog; they end with the offscreen dialogs, so that one left by a
// test never answers a later test's dialog.
std::vector<QPointer<QTimer>>& Watchers()
{
  static std::vector<QPointer<QTimer>> watchers;
  return watchers;
}

void ShowFileDialogsOffscreen(bool on)
{
  g_realDialogsOffscreen = on;
  if (on) return;
  // The timers live on the user-interface thread and are removed there. A watcher that has already
  // fired deleted itself, which its QPointer shows as null.
  RunOnUiThread([] {
    for (QPointer<QTimer>& timer : Watchers())
      if (timer) timer->deleteLater();
    Watchers().clear();
  });
}

void WhenFileDialogOpens(std::function<void(const OpenFileDialog&)> look)
{
  RunOnUiThread([look = std::move(look)] {
    EnsureApplication();
    // Polled from whatever loop runs, so that it fires inside the dialog's own loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The timer is also the context object, so the connection ends with it. Until a dialog is
    // visible each tick returns and the polling goes on.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, look] {
      QFileDialog* dlg = g_openDialog.data();
      if (!dlg || !dlg->isVisible()) return;
      // Stopped before look runs, so that an event loop inside look cannot fire it again; deletion
      // is deferred because this handler still runs on the timer's signal.
      timer->stop();
      timer->deleteLater();
      OpenFileDialog view;
      view.title = FromQ(dlg->windowTitle());
      view.folder = dlg->directory().absolutePath().toStdString();
      if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) view.name = FromQ(edit->text());
      look(view);
    });
    Watchers().push_back(timer);
    timer->start();
  });
}

bool AcceptFileDialog(const CString& typed)
{
  return OnUiThread([&]() -> bool {
    QPointer<QFileDialog> dlg = g_openDialog.data();
    if (!dlg) return false;
    if (!typed.IsEmpty())
      if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) edit->setText(ToQ(typed));
    QPushButton* accept = nullptr;
    // The button is found by its role, not its caption, which differs between Open, Save and
    // Choose.
    if (auto* box = dlg->findChild<QDialogButtonBox*>("buttonBox"))
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(b);
    if (accept && accept->isEnabled()) accept->click();
    // Still visible after the click means that the dialog refused the name or that its button was
    // disabled.
    if (dlg && dlg->isVisible()) {
      dlg->reject();
      return false;
    }
    return dlg && dlg->result() == QDialog::Accepted;
  });
}

bool CancelFileDialog()
{
  return OnUiThread([]() -> bool {
    QFileDialog* dlg = g_openDialog.data();
    if (!dlg) return false;
    // Only ends the dialog's loop; the waiting DoModal or BrowseForFolder then returns IDCANCEL.
    dlg->reject();
    return true;
  });
}

}  // namespace korvane::ui::test
