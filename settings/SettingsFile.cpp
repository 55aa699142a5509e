// Settings records as packed files: one deflated member and the digest of the record's bytes.
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include "foundation/PackedRecord.h"

#include "platform/base/Assert.h"
#include "platform/base/File.h"

#include <cstring>
#include <vector>

// Unpacks straight into this object, so the stored bytes must have the layout of CSettings.
// LoadSettingsRecord takes 0 as a failed load and tries the next older name.
int CSettings::LoadFile(const CString& path)
{
  return LoadPackedFile(path, this, kSettingsSize, 0);
}

int SaveSettingsFile(const CString& path) { return SavePackedFile(path, &g_Settings, kSettingsSize); }

int CNewSettings::LoadFile(const CString& path)
{
  return LoadPackedFile(path, this, kNewSettingsSize, kNewSettingsSize);
}

int SaveNewSettingsFile(const CString& path) { return SavePackedFile(path, &g_NewSettings, kNewSettingsSize); }

int LoadNewSettings600File(BYTE* buffer, const CString& path)
{
  if (!ASSERT_CHECK(buffer != nullptr)) return 0;
  return LoadPackedFile(path, buffer, kNewSettings600Size, kNewSettings600Size);
}

// Has a fixed target, g_NewSettings531, where the 600 loader takes a buffer; ConvertNewSettings531
// copies from that global afterwards.
int LoadNewSettings531File(const CString& path)
{
  return LoadPackedFile(path, g_NewSettings531, kNewSettings531Size, kNewSettings531Size);
}
