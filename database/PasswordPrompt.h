// The password prompt lives in the user-interface layer above this library; it registers itself
// here so that the database object can ask for a password without linking the interface.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// Shows the prompt; TRUE with the typed text after OK, FALSE after Cancel.
using PasswordPromptHook = BOOL (*)(CString& typed);

// Installs the prompt and returns the one it replaces; null restores "nothing typed" (Cancel).
PasswordPromptHook SetPasswordPromptHook(PasswordPromptHook hook);
BOOL PromptForPassword(CString& typed);
