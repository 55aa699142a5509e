/*
 * Defines the second settings record with two raw byte buffers, and reads and writes the names
 * kept in it. Task names are handled by the task itself. The comparison name sits behind a
 * two-byte mark that tells a stored name from a field never filled.
 */
#include "settings/NewSettings.h"

#include "settings/StoredName.h"

#include "platform/base/Assert.h"

CNewSettings g_NewSettings;
BYTE g_NewSettings600[kNewSettings600Size];
BYTE g_NewSettings531[kNewSettings531Size];

void CNewSettings::SetTaskName(int task, const CString& name)
{
  if (!ASSERT_CHECK(task >= 0 && task < kTaskCount)) return;
  tasks[task].SetName(name);
}

CString CNewSettings::GetTaskName(int task) const
{
  if (!ASSERT_CHECK(task >= 0 && task < kTaskCount)) return CString();
  return tasks[task].GetName();
}

void CNewSettings::SetDofComparisonName(const CString& name)
{
  dofName[0] = 'O';
  dofName[1] = 'K';
  StoreSettingsName(dofName + 2, kDofNameWidth, dofNameCodes, (int)sizeof(dofNameCodes), name);
}

CString CNewSettings::GetDofComparisonName() const
{
  // Without the mark the bytes are not read as a name, and the built-in text is returned.
  if (dofName[0] != 'O' || dofName[1] != 'K') return L"Depth of Focus Comparison";
  return ReadSettingsName(dofName + 2, kDofNameWidth, dofNameCodes, (int)sizeof(dofNameCodes));
}

// Uses the same widths as SetDofComparisonName, so the answer applies to what would be stored.
SettingsNameFit CNewSettings::CheckDofComparisonName(const CString& name, wchar_t* lost) const
{
  return CheckSettingsName(name, kDofNameWidth, (int)sizeof(dofNameCodes), lost);
}

CString GetDisplayTypeName(const CNewSettings& settings, int task, int slot)
{
  static const wchar_t* const kNames0To19[] = {
      L"", L"User defined", L"OU Overview", L"Refraction Analysis", L"Aberration Analysis",
      L"M T F", L"CT Summary", L"VFA", L"Keratometry", L"Dorvy Analysis",
      L"IOL Selection Analysis", L"Angle K/A", L"Toric Planner", L"WF Compare", L"M T F",
      L"WF/RMS", L"CT OD/OS", L"CT 3D Z-Elevation", L"WF/CT Summary", L"CT Compare"};
  static const wchar_t* const kNames28To33[] = {L"Orlith - MD", L"Astigmatism Source", L"Orlith - PT",
                                                L"Depth of Focus", L"Toric Check", L"Near Vision"};
  if (!ASSERT_CHECK(task >= 0 && task < kTaskCount && slot >= 0 && slot < kTaskSlots)) return CString();
  const int code = settings.tasks[task].displayCode[slot];
  if (code >= 0 && code <= 19) return kNames0To19[code];
  // The second table starts at code 28, so code 30 reads entry 2, "Orlith - PT". Codes 20 to 27
  // and others outside both tables get the last text.
  if (code >= 28 && code <= 33) return kNames28To33[code - 28];
  return L"No Done Yet";
}
