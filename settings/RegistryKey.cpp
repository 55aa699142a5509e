/*
 * Opens one registry key and reads number and text values from it, each read failing at once when
 * the constructor got no key.
 */
#include "settings/RegistryKey.h"

CRegistryKey::CRegistryKey(HKEY root, const wchar_t* subKey)
{
  HKEY key = nullptr;
  // The member is set only on success, so the destructor does not close a handle that was not
  // opened.
  if (RegCreateKeyEx(root, subKey, &key) == ERROR_SUCCESS) m_hKey = key;
}

CRegistryKey::~CRegistryKey()
{
  if (m_hKey) RegCloseKey(m_hKey);
}

bool CRegistryKey::ReadDword(const wchar_t* name, DWORD& value) const
{
  if (!m_hKey) return false;
  DWORD type = REG_NONE;
  DWORD size = sizeof(DWORD);
  return RegQueryValueEx(m_hKey, name, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
}

bool CRegistryKey::ReadString(const wchar_t* name, CString& value) const
{
  if (!m_hKey) return false;
  wchar_t buffer[256] = {};
  DWORD type = REG_NONE;
  // The size counts bytes, not characters.
  DWORD size = sizeof(buffer);
  if (RegQueryValueEx(m_hKey, name, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return false;
  // The stored text need not carry its terminator; the last slot stays zero either way.
  buffer[255] = L'\0';
  value = buffer;
  return true;
}
