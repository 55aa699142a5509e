/*
 * Stores and returns the user's names of the display slots in the first settings record, with
 * built-in names as the fallback. A name goes into a fixed-width field and a code list kept beside
 * it, and the "OK" marker tells a stored name from an unset one. Slots 0 to 4 use table A and
 * slots 5 to 7 table B; writing, checking and reading repeat the same index arithmetic, so they
 * must change together.
 */
#include "settings/Settings.h"

#include "settings/StoredName.h"

#include "platform/base/Assert.h"

#include <cstring>

CSettings g_Settings;

namespace {

const wchar_t* const kBuiltInDisplayNames[kDisplaySlots][kDisplayGroups] = {
    {L"Visual Acuity", L"CT Sum", L"Dorvy Analysis"},
    {L"WF/RMS", L"Keratometry", L"Summary"},
    {L"Ref/WF", L"3D Z-Elev", L"M T F"},
    {L"Custom", L"Custom", L"Custom"},
    {L"Depth of Focus", L"Brenn Iris Imaging", L"OU Overview"},
    {L"", L"", L"IOL Selection Analysis"},
    {L"", L"", L"Astigmatism Source"},
    {L"", L"", L"Angle K/A"},
};

bool HasMarker(const DisplayNameEntry& entry) { return entry.marker[0] == 'O' && entry.marker[1] == 'K'; }

}  // namespace

const char* CSettings::GetDisplayNameCodesB(int entry, int& width) const
{
  if (!ASSERT_CHECK(entry >= 5 && entry <= 13)) entry = 5;
  // Entry 5 starts at 0 with 200 bytes; entry 13 starts at 1600, where only 198 of the 1798 bytes
  // are left.
  const int offset = (entry - 5) * kNameCodesWidth;
  const int left = (int)sizeof(displayNameCodesB) - offset;
  width = left < kNameCodesWidth ? left : kNameCodesWidth;
  return displayNameCodesB + offset;
}

char* CSettings::GetDisplayNameCodesB(int entry, int& width)
{
  return const_cast<char*>(static_cast<const CSettings*>(this)->GetDisplayNameCodesB(entry, width));
}

void CSettings::SetDisplayName(int group, int slot, const CString& name)
{
  if (!ASSERT_CHECK(group >= 0 && group < kDisplayGroups && slot >= 0 && slot < kDisplaySlots)) return;
  DisplayNameEntry* entry = nullptr;
  char* codes = nullptr;
  int codesWidth = kNameCodesWidth;
  if (slot <= 4) {
    const int index = slot + 5 * group;
    entry = &displayNamesA[index];
    codes = displayNameCodesA[index];
  } else {
    // Group 2, slot 7 gives 13, the last entry, kept at displayNamesB[8]. Group 0, slot 5 gives 5,
    // the first.
    const int index = slot + 3 * group;
    entry = &displayNamesB[index - 5];
    codes = GetDisplayNameCodesB(index, codesWidth);
  }
  entry->marker[0] = 'O';
  entry->marker[1] = 'K';
  StoreSettingsName(entry->name, kDisplayNameWidth, codes, codesWidth, name);
}

SettingsNameFit CSettings::CheckDisplayName(int group, int slot, const CString& name, wchar_t* lost) const
{
  int codesWidth = kNameCodesWidth;
  if (slot > 4) GetDisplayNameCodesB(slot + 3 * group, codesWidth);
  return CheckSettingsName(name, kDisplayNameWidth, codesWidth, lost);
}

CString CSettings::GetDisplayName(int group, int slot) const
{
  if (!ASSERT_CHECK(group >= 0 && group < kDisplayGroups && slot >= 0 && slot < kDisplaySlots)) return CString();
  if (slot <= 4) {
    const int index = slot + 5 * group;
    if (HasMarker(displayNamesA[index]))
      return ReadSettingsName(displayNamesA[index].name, kDisplayNameWidth, displayNameCodesA[index],
                              kNameCodesWidth);
  } else if (slot >= 6) {
    // Slot 5 takes neither branch and gets its built-in name, as does a slot without the marker.
    const int index = slot + 3 * group;
    if (HasMarker(displayNamesB[index - 5])) {
      int codesWidth = 0;
      const char* codes = GetDisplayNameCodesB(index, codesWidth);
      return ReadSettingsName(displayNamesB[index - 5].name, kDisplayNameWidth, codes, codesWidth);
    }
  }
  return kBuiltInDisplayNames[slot][group];
}
