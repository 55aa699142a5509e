// One registry key opened for reading, closed with the object.
#pragma once

#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CRegistryKey {
public:
  // Opens the key, creating it when it does not exist; on failure the object holds no key
  // and every read fails.
  CRegistryKey(HKEY root, const wchar_t* subKey);
  ~CRegistryKey();
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  bool IsOpen() const { return m_hKey != nullptr; }

  // Exactly four bytes.
  bool ReadDword(const wchar_t* name, DWORD& value) const;
  // At most 255 characters; on failure the out string is left as it was.
  bool ReadString(const wchar_t* name, CString& value) const;

private:
  HKEY m_hKey = nullptr;
};
