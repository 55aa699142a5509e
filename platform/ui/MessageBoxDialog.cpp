// Message boxes of the platform base shown as real dialogs.
#include "platform/base/MessageBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QtText.h"

#include <QMessageBox>

#include <cwctype>

namespace korvane::ui {

std::atomic<bool> g_boxesShownOffscreen{false};

namespace {
// The box wraps its text at word ends; a path ("C:\Halden\Export Excel Data\...", up to a quote or
// the line's end) is one word to the reader, so it is shown joined: no break inside it.
QString ShownText(const CString& text)
{
  const std::wstring& s = text.str();
  std::wstring out;
  bool inPath = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (!inPath && i + 2 < s.size() && std::iswalpha(c) && s[i + 1] == L':' && s[i + 2] == L'\\' &&
        (i == 0 || !std::iswalnum(s[i - 1])))
      inPath = true;
    else if (inPath && (c == L'\'' || c == L'"' || c == L'\n'))
      inPath = false;
    if (!inPath) {
      out += c;
      continue;
    }
    if (!out.empty() && out.back() != L'\n' && i > 0 && s[i - 1] != L' ') out += L'\u2060';
    out += c == L' ' ? L'\u00A0' : c;
  }
  return ToQ(CString(out.c_str()));
}
}  // namespace

int ShowMessageBoxDialog(const MessageBoxRequest& box)
{
  int result = DefaultMessageBoxAnswer(box.flags);
  RunOnUiThread([&] {
    if (NobodyCanAnswer() && !g_boxesShownOffscreen) return;
    QMessageBox mb;
    mb.setWindowTitle(ToQ(box.caption));
    mb.setText(ShownText(box.text));
    switch (box.flags & 0xF0) {
    case MB_ICONERROR: mb.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: mb.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: mb.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: mb.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B {
      int id;
      QMessageBox::StandardButton qt;
    };
    std::vector<B> buttons;
    switch (box.flags & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}}; break;
    case MB_YESNO: buttons = {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}}; break;
    default: buttons = {{IDOK, QMessageBox::Ok}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.qt;
    mb.setStandardButtons(set);
    size_t def = (box.flags >> 8) & 0xF;
    if (def < buttons.size()) mb.setDefaultButton(buttons[def].qt);
    if (box.flags & (MB_TOPMOST | MB_SYSTEMMODAL)) mb.setWindowFlag(Qt::WindowStaysOnTopHint);
    QMessageBox::StandardButton safe = buttons.front().qt;
    for (const B& b : buttons)
      if (b.id == SafeMessageBoxAnswer(box.flags)) safe = b.qt;
    int answer;
    {
      ModalLoopScope scope("message box \"" + box.text.ToUtf8() + "\"", [&mb, safe] { mb.done(safe); });
      answer = mb.exec();
    }
    for (const B& b : buttons)
      if (answer == b.qt) result = b.id;
    // Closing the box with its close button answers Cancel where there is one.
    if (answer == QMessageBox::NoButton || answer == -1)
      for (const B& b : buttons)
        if (b.id == IDCANCEL) result = IDCANCEL;
  });
  return result;
}

void InstallMessageBoxDialogs()
{
  // A presenter that is already installed (a test's recorder) keeps its place.
  MessageBoxPresenter previous = SetMessageBoxPresenter(ShowMessageBoxDialog);
  if (previous) SetMessageBoxPresenter(previous);
}

}  // namespace korvane::ui
