/*
 * Hands the two stored name fields of a task, the 25-byte name and the 200-byte code list, to the
 * shared settings-name helpers.
 */
#include "settings/Task.h"

#include "settings/StoredName.h"

void CTask::SetName(const CString& text)
{
  StoreSettingsName(name, kTaskNameWidth, nameCodes, (int)sizeof(nameCodes), text);
}

SettingsNameFit CTask::CheckName(const CString& name, wchar_t* lost, bool bareField)
{
  return CheckSettingsName(name, kTaskNameWidth, bareField ? 0 : (int)sizeof(CTask::nameCodes), lost);
}

CString CTask::GetName() const
{
  return ReadSettingsName(name, kTaskNameWidth, nameCodes, (int)sizeof(nameCodes));
}
