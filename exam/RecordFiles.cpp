/*
 * Keeps exam records as packed files and copies a stored record's coefficients back into its exam,
 * locating the file by the exam's GUID; date formatting sits beside this.
 */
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

void SaveExamSideFile(const CExamSideRecord& record, const CString& path)
{
  SavePackedFile(path, &record, (int)sizeof(record));
}

int SavePvsRecordFile(const void* record, const CString& path)
{
  // The pointer carries no size, so the caller's buffer must hold all PVS_RECORD_SIZE bytes.
  return SavePackedFile(path, record, PVS_RECORD_SIZE);
}

int LoadExamSideFile(CExamSideRecord& record, const CString& path)
{
  return LoadPackedFile(path, &record, (int)sizeof(record), (int)sizeof(record));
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
  // Loading into a local record keeps the exam untouched until the whole file has passed its
  // checks.
  CExamSideRecord record;
  if (!LoadExamSideFile(record, path)) return 0;
  for (int i = 0; i < ZERNIKE_TERMS; ++i) exam.m_wavefront.m_c[i] = record.zernike[i];
  return 1;
}

CString FormatDate(int year, int month, int day)
{
  CString text;
  // Month 5, day 3 reads 03-05 under setting 1 and 05-03 otherwise; only setting 2 puts the year
  // first.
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
