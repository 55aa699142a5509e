// Device arrival and removal as the system broadcasts it with WM_DEVICECHANGE: the event in
// wParam, a broadcast header in lParam. The header is a stored-format record; a device-interface
// header carries the interface class after the common three words.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

enum : WPARAM { DBT_DEVICEARRIVAL = 0x8000, DBT_DEVICEREMOVECOMPLETE = 0x8004 };
enum : DWORD { DBT_DEVTYP_DEVICEINTERFACE = 0x00000005 };

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;  // bytes of the whole header, this part included
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

struct DEV_BROADCAST_DEVICEINTERFACE {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;  // DBT_DEVTYP_DEVICEINTERFACE
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  char16_t dbcc_name[1];  // NUL-terminated, longer when dbcc_size says so
};

static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name) == 28);

// The interface class of a broadcast, only from a device-interface header that is large enough
// to hold one; false for any other header.
inline bool GetBroadcastInterfaceClass(const DEV_BROADCAST_HDR* header, GUID* classGuid)
{
  if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name))
    return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(header);
  std::memcpy(classGuid, bytes + offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_classguid), sizeof(GUID));
  return true;
}
