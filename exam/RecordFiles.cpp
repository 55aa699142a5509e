#include "exam/RecordFiles.h"

#include "exam/WFExam.h"
#include "foundation/GuidText.h"
#include "foundation/PackedRecord.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"

#include "platform/base/Assert.h"
#include "platform/base/File.h"

#include <cstring>
#include <vector>

namespace {

void SavePackedFile(const void* record, int size, const CString& path)
{
  if (!ASSERT_CHECK(record != nullptr)) return;
  // Room for a record that does not compress: deflate's stored blocks and the zip headers.
  const int capacity = size + size / 64 + 4096;
  std::vector<BYTE> packed((size_t)capacity);
  int packedSize = 0;
  if (!PackData(record, size, packed.data(), capacity, packedSize)) return;
  if (!ASSERT_CHECK(packedSize > 0 && packedSize <= capacity)) return;
  WriteWholeFile(path, packed.data(), (size_t)packedSize);
}

}  // namespace

void SaveExamSideFile(const CExamSideRecord& record, const CString& path)
{
  SavePackedFile(&record, (int)sizeof(record), path);
}

void SavePvsRecordFile(const void* record, const CString& path)
{
  SavePackedFile(record, PVS_RECORD_SIZE, path);
}

int LoadExamSideFile(CExamSideRecord& record, const CString& path)
{
  std::vector<BYTE> packed;
  if (!ReadWholeFile(path, packed)) return 0;
  if (packed.empty() || packed.size() > (size_t)0x7FFFFFFF) return 0;
  const int packedSize = (int)packed.size();
  if (GetUnpackedSize(packed.data(), packedSize) != (int)sizeof(CExamSideRecord)) return 0;
  // Unpacked aside first: a digest mismatch must not leave damaged bytes in the caller's record.
  CExamSideRecord scratch;
  if (!UnpackData(packed.data(), packedSize, &scratch, (int)sizeof(scratch))) return 0;
  std::memcpy(&record, &scratch, sizeof(record));
  return 1;
}

CString GetExamSideFilePath(const GUID& examId)
{
  CString name;
  GuidToString(examId, name);
  return g_MainFolder + L"\\Data\\" + name;
}

int ApplyExamSideFile(CWFExam& exam)
{
  const CString path = GetExamSideFilePath(exam.m_header.examId);
  if (!FileExists(path)) return 0;
  CExamSideRecord record;
  if (!LoadExamSideFile(record, path)) return 0;
  for (int i = 0; i < ZERNIKE_TERMS; ++i) exam.m_wavefront.m_c[i] = record.zernike[i];
  return 1;
}

CString FormatDate(int year, int month, int day)
{
  CString text;
  switch (g_Settings.dateFormat) {
    case 1:
      text.Format(L"%02i-%02i-%04i", day, month, year);
      break;
    case 2:
      text.Format(L"%04i-%02i-%02i", year, month, day);
      break;
    default:
      text.Format(L"%02i-%02i-%04i", month, day, year);
      break;
  }
  return text;
}
