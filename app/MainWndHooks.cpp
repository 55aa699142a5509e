/*
 * Maps command ids to handlers in one shared table.
 */
#include "app/MainWndHooks.h"

#include <map>

MainWndHook g_FillPatientListHook = nullptr;
MainWndHook g_InvalidateExamListsHook = nullptr;

namespace {
std::map<UINT, MainWndCommandHook>& Hooks()
{
  // Built on first call, so a registration made during static initialisation finds it ready.
  static std::map<UINT, MainWndCommandHook> hooks;
  return hooks;
}
}  // namespace

void SetMainWndCommandHook(UINT id, MainWndCommandHook hook)
{
  if (hook)
    Hooks()[id] = hook;
  else
    Hooks().erase(id);
}

int RunMainWndCommandHook(CMainWnd& wnd, UINT id)
{
  auto it = Hooks().find(id);
  if (it == Hooks().end()) return 0;
  it->second(wnd, id);
  return 1;
}
