// Message boxes reachable from code without windows. The user-interface layer installs the
// presenter that shows them; without one they are written to stderr and answered with the
// default button. Tests install a recorder that keeps every box and answers from a script.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

struct MessageBoxRequest {
  HWND owner;
  CString text;
  CString caption;
  UINT flags;
};

// Returns the button pressed (IDOK, IDYES, ...).
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Installs a presenter and returns the one it replaces (null restores stderr).
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
int AfxMessageBox(const wchar_t* text, UINT flags = MB_OK);

// The button a box gives when nobody can answer it: the default button of its set.
int DefaultMessageBoxAnswer(UINT flags);
// The button that leaves everything as it was, given when the program ends with the box open:
// Cancel where the set has it, else No, else Abort, else OK.
int SafeMessageBoxAnswer(UINT flags);

// The system's boxes without owner, topmost and task-modal.
void ErrorBox(const wchar_t* text, const wchar_t* caption = L"Error");
void WarningBox(const wchar_t* text, const wchar_t* caption = L"Warning");
void InfoBox(const wchar_t* text, const wchar_t* caption = L"Information");
// The Yes/No box: caption and icon "Information" with the information flag, else "Warning";
// No is the default button with defaultNo. TRUE when the answer is Yes.
BOOL AskYesNo(const wchar_t* text, BOOL information, BOOL defaultNo);
