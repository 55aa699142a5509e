// A custom task: a named set of up to eight displays run from the main window. Stored inside
// the second settings record.
#pragma once

#include "settings/MapSettings.h"
#include "settings/StoredName.h"

#include "platform/base/String.h"

#include <cstddef>
#include <cstdint>

constexpr int kTaskNameWidth = 25;
constexpr int kTaskSlots = 8;

struct CTask {
  int32_t active;
  char name[kTaskNameWidth];  // or the marker "Chinese" when the name is a code list
  BYTE spare29[3];
  int32_t displayCount;  // 0 to 8
  int32_t currentSlot;
  int32_t displayCode[kTaskSlots];
  int32_t ownDefinition[kTaskSlots];  // 1 = the slot uses maps[slot] below
  char nameCodes[200];
  CMapSettings maps[kTaskSlots][4];

  void SetName(const CString& name);
  CString GetName() const;
  // Whether SetName keeps the whole name (bareField: the name field alone, read without its
  // code list).
  static SettingsNameFit CheckName(const CString& name, wchar_t* lost = nullptr, bool bareField = false);
};

static_assert(sizeof(CTask) == 42032);
static_assert(offsetof(CTask, active) == 0);
static_assert(offsetof(CTask, name) == 4);
static_assert(offsetof(CTask, spare29) == 29);
static_assert(offsetof(CTask, displayCount) == 32);
static_assert(offsetof(CTask, currentSlot) == 36);
static_assert(offsetof(CTask, displayCode) == 40);
static_assert(offsetof(CTask, ownDefinition) == 72);
static_assert(offsetof(CTask, nameCodes) == 104);
static_assert(offsetof(CTask, maps) == 304);
