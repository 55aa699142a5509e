/*
 * Keeps one prompt function for the whole program and forwards requests to it; without one the
 * answer is FALSE.
 */
#include "database/PasswordPrompt.h"

namespace {
PasswordPromptHook s_prompt = nullptr;
}

PasswordPromptHook SetPasswordPromptHook(PasswordPromptHook hook)
{
  PasswordPromptHook previous = s_prompt;
  s_prompt = hook;
  return previous;
}

BOOL PromptForPassword(CString& typed)
{
  typed.Empty();
  return s_prompt ? s_prompt(typed) : FALSE;
}
