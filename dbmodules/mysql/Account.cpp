#include "dbmodules/mysql/Account.h"

#include "settings/SystemConfig.h"

// The module reads the system ini of the program that loaded it. It does not carry a copy of the
// settings code: a second copy would construct and destroy the program's own ini path again.
// Loaded by a program without them, the module takes the default password.
#pragma weak g_SystemIniPath
#pragma weak g_SystemIniSection
#pragma weak ReadIniString
#pragma weak ReadIniInt

const char kDataSourceName[] = "MySql";
const char kAccountUser[] = "Korvane";
const char kDefaultAccountPassword[] = "BlueLamps";

std::string ReadAccountPassword()
{
  if (!&g_SystemIniPath || !&g_SystemIniSection || !&ReadIniString) return kDefaultAccountPassword;
  // Read on every call: the module keeps no state, and the setting may change between calls.
  CString value = ReadIniString(g_SystemIniSection, L"MySql Account Password", g_SystemIniPath);
  if (value.IsEmpty()) return kDefaultAccountPassword;
  return std::string(value.ToAnsi().GetString());
}

int ReadTimeoutSeconds()
{
  if (!&g_SystemIniPath || !&g_SystemIniSection || !&ReadIniInt) return kDefaultTimeoutSeconds;
  int seconds = ReadIniInt(g_SystemIniSection, L"MySql Timeout", g_SystemIniPath);
  // Absent reads as -1000; a bound of an hour or more is no bound for the operator.
  return seconds >= 1 && seconds <= 3600 ? seconds : kDefaultTimeoutSeconds;
}
