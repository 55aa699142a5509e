#include "settings/Task.h"

#include "settings/StoredName.h"

void CTask::SetName(const CString& text)
{
  StoreSettingsName(name, kTaskNameWidth, nameCodes, (int)sizeof(nameCodes), text);
}

CString CTask::GetName() const
{
  return ReadSettingsName(name, kTaskNameWidth, nameCodes, (int)sizeof(nameCodes));
}
