/*
 * Keeps a table of window classes under names built from their style, cursor, background and icon,
 * which AfxRegisterWndClass fills and FindWndClass searches, each with the same mutex held.
 */
#include "platform/ui/WndClass.h"

#include "platform/ui/Wnd.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace korvane::ui {
namespace {

struct Registered {
  std::wstring name;
  WndClassInfo info;
};

std::mutex& ClassMutex()
{
  static std::mutex m;
  return m;
}
// Node-based, so that the names handed out stay where they are.
std::map<std::wstring, Registered>& Classes()
{
  static std::map<std::wstring, Registered> classes;
  return classes;
}

}  // namespace

const WndClassInfo* FindWndClass(LPCTSTR name)
{
  // A null or empty name finds nothing; the check also keeps null out of the std::wstring built
  // for the lookup.
  if (!name || !*name) return nullptr;
  std::lock_guard<std::mutex> lock(ClassMutex());
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second.info;
}

}  // namespace korvane::ui

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
  using namespace korvane::ui;
  std::wstring name = L"Kv:" + std::to_wstring(classStyle) + L":" + std::to_wstring((uintptr_t)cursor) + L":" +
                      std::to_wstring((uintptr_t)background) + L":" + std::to_wstring((uintptr_t)icon);
  std::lock_guard<std::mutex> lock(ClassMutex());
  // An entry already there is left untouched, so a pointer handed out earlier still leads to the
  // same text and info.
  auto [it, added] = Classes().try_emplace(name);
  if (added) it->second = Registered{name, WndClassInfo{classStyle, cursor}};
  return it->second.name.c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
