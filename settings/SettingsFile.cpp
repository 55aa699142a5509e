// Settings records as packed files: one deflated member and the digest of the record's bytes.
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include "foundation/PackedRecord.h"

#include "platform/base/Assert.h"
#include "platform/base/File.h"

#include <cstring>
#include <vector>

namespace {

// Unpacks the member of the file at path into the first bytes of record. A member longer than
// the record, or of another length than exactSize when one is asked for, is refused. The member
// goes to a scratch buffer first so a digest mismatch leaves the record as it was.
int LoadPackedFile(const CString& path, void* record, int recordSize, int exactSize)
{
  std::vector<BYTE> packed;
  if (!ReadWholeFile(path, packed)) return 0;
  if (packed.empty() || packed.size() > (size_t)0x7FFFFFFF) return 0;
  const int packedSize = (int)packed.size();
  const int size = GetUnpackedSize(packed.data(), packedSize);
  if (size <= 0 || size > recordSize) return 0;
  if (exactSize > 0 && size != exactSize) return 0;
  std::vector<BYTE> scratch((size_t)size);
  if (!UnpackData(packed.data(), packedSize, scratch.data(), size)) return 0;
  std::memcpy(record, scratch.data(), (size_t)size);
  return 1;
}

void SavePackedFile(const CString& path, const void* record, int size)
{
  // Room for a record that does not compress: deflate's stored blocks and the zip headers.
  const int capacity = size + size / 64 + 4096;
  std::vector<BYTE> packed((size_t)capacity);
  int packedSize = 0;
  if (!PackData(record, size, packed.data(), capacity, packedSize)) return;
  if (!ASSERT_CHECK(packedSize > 0 && packedSize <= capacity)) return;
  WriteWholeFile(path, packed.data(), (size_t)packedSize);
}

}  // namespace

int CSettings::LoadFile(const CString& path)
{
  return LoadPackedFile(path, this, kSettingsSize, 0);
}

void SaveSettingsFile(const CString& path) { SavePackedFile(path, &g_Settings, kSettingsSize); }

int CNewSettings::LoadFile(const CString& path)
{
  return LoadPackedFile(path, this, kNewSettingsSize, kNewSettingsSize);
}

void SaveNewSettingsFile(const CString& path) { SavePackedFile(path, &g_NewSettings, kNewSettingsSize); }

int LoadNewSettings600File(BYTE* buffer, const CString& path)
{
  if (!ASSERT_CHECK(buffer != nullptr)) return 0;
  return LoadPackedFile(path, buffer, kNewSettings600Size, kNewSettings600Size);
}

int LoadNewSettings531File(const CString& path)
{
  return LoadPackedFile(path, g_NewSettings531, kNewSettings531Size, kNewSettings531Size);
}
