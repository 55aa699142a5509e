/*
 * Turns every message box call into one path: the helpers build flags and a caption, and
 * MessageBox decides who answers. While the program is ending, the box is only logged and gets its
 * safe answer; otherwise the installed presenter shows it, and without one it is logged and gets
 * its default button. The presenter is shared state, reached under a mutex.
 */
#include "platform/base/MessageBox.h"

#include "platform/base/CodePage.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramEnd.h"

#include <mutex>

namespace {

// The mutex and the presenter are made on first use, so a box raised from another file's static
// initialiser still finds both constructed.
std::mutex& PresenterMutex()
{
  static std::mutex m;
  return m;
}

MessageBoxPresenter& Presenter()
{
  static MessageBoxPresenter p;
  return p;
}

const UINT kSystemBox = MB_TOPMOST | MB_TASKMODAL | MB_SETFOREGROUND;

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
  std::lock_guard<std::mutex> lock(PresenterMutex());
  MessageBoxPresenter previous = Presenter();
  Presenter() = std::move(presenter);
  return previous;
}

int DefaultMessageBoxAnswer(UINT flags)
{
  // The row is the button set in the low four bits, the column the default button in bits 8 to 11.
  // MB_YESNO | MB_DEFBUTTON2 is 0x104: row 4, column 1, IDNO. Two-button sets repeat their second
  // button in the last column.
  static const int buttons[6][3] = {
    {IDOK, IDOK, IDOK},
    {IDOK, IDCANCEL, IDCANCEL},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO, IDNO},
    {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT set = flags & 0xF;
  if (set > 5) set = 0;
  UINT def = (flags >> 8) & 0xF;
  if (def > 2) def = 0;
  return buttons[set][def];
}

int SafeMessageBoxAnswer(UINT flags)
{
  switch (flags & 0xF) {
  case MB_OKCANCEL: case MB_YESNOCANCEL: case MB_RETRYCANCEL: return IDCANCEL;
  case MB_YESNO: return IDNO;
  case MB_ABORTRETRYIGNORE: return IDABORT;
  default: return IDOK;
  }
}

int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
  MessageBoxRequest box{owner, CString(text), CString(caption), flags};
  if (IsProgramEnding()) {
    const std::string line = "box not shown, the program is ending: [" + WideToUtf8(box.caption.str()) + "] " +
                             WideToUtf8(box.text.str());
    LogProgramEnd(line.c_str());
    return SafeMessageBoxAnswer(flags);
  }
  // The presenter is copied under the lock and called after its release, so a box that opens
  // another box or installs a presenter does not deadlock.
  MessageBoxPresenter p;
  {
    std::lock_guard<std::mutex> lock(PresenterMutex());
    p = Presenter();
  }
  if (p) return p(box);
  WriteLog(kProgramLog, "[" + WideToUtf8(box.caption.str()) + "] " + WideToUtf8(box.text.str()), true);
  return DefaultMessageBoxAnswer(flags);
}

int AfxMessageBox(const wchar_t* text, UINT flags) { return MessageBox(nullptr, text, L"Korvane", flags); }

void ErrorBox(const wchar_t* text, const wchar_t* caption)
{
  MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR | kSystemBox);
}

void WarningBox(const wchar_t* text, const wchar_t* caption)
{
  MessageBox(nullptr, text, caption, MB_OK | MB_ICONWARNING | kSystemBox);
}

void InfoBox(const wchar_t* text, const wchar_t* caption)
{
  MessageBox(nullptr, text, caption, MB_OK | MB_ICONINFORMATION | kSystemBox);
}

BOOL AskYesNo(const wchar_t* text, BOOL information, BOOL defaultNo)
{
  const UINT flags = MB_YESNO | kSystemBox | (information ? MB_ICONINFORMATION : MB_ICONWARNING) |
                     (defaultNo ? (UINT)MB_DEFBUTTON2 : 0u);
  return MessageBox(nullptr, text, information ? L"Information" : L"Warning", flags) == IDYES;
}
