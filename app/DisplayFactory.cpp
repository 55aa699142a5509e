/*
 * Maps window class names to factory functions and builds display windows through that table.
 * SetDisplayFactory adds or removes entries; CreateDisplayWindow looks one up and calls it with a
 * request, such as one begun by MainDisplayRequest.
 */
#include "app/DisplayFactory.h"
#include "app/MainWnd.h"

#include <map>

namespace {
std::map<std::string, DisplayFactory>& Table()
{
  // Built on first use, so it exists whenever the first caller needs it.
  static std::map<std::string, DisplayFactory> table;
  return table;
}
}  // namespace

void SetDisplayFactory(const std::string& windowClass, DisplayFactory factory)
{
  if (factory)
    Table()[windowClass] = factory;
  else
    Table().erase(windowClass);
}

DisplayFactory GetDisplayFactory(const std::string& windowClass)
{
  auto it = Table().find(windowClass);
  return it == Table().end() ? nullptr : it->second;
}

CWnd* CreateDisplayWindow(const std::string& windowClass, const DisplayRequest& request)
{
  DisplayFactory factory = GetDisplayFactory(windowClass);
  return factory ? factory(request) : nullptr;
}

DisplayRequest MainDisplayRequest(CMainWnd& w, CMapSettings* records)
{
  DisplayRequest r;
  r.parent = &w;
  r.rect = w.m_DisplayRect;
  r.patient = &w.m_CurrentPatient;
  r.records = records;
  return r;
}
