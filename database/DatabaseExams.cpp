// Whole exams through the database object: the calibration beside the exam, the header, and the
// exam record in its stored (packed) form.
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamRecord.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/PackedRecord.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"

#include <cstring>
#include <vector>

namespace {

void SaveFailed(int code)
{
  CString text;
  text.Format(L"Failed to save exam. Error code: %d.", code);
  ErrorBox(text);
}

}  // namespace

int CDatabase::SaveExam(CExam& exam)
{
  switch (exam.m_header.type) {
  case 1: return SaveWFExam(static_cast<CWFExam&>(exam));
  case 2: return SaveCTExam(static_cast<CCTExam&>(exam));
  default: return 0;
  }
}

int CDatabase::SaveWFExam(CWFExam& exam)
{
  if (!m_module || !IsDatabaseWritable()) return 0;
  if (!SaveCalibration(exam.m_calibration.id, exam.m_calibration)) {
    SaveFailed(1);
    return 0;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::vector<BYTE> record;
  if (!WriteWFExamRecord(exam, now, record)) {
    SaveFailed(4);
    return exam.m_header.fromDatabase;
  }
  return StoreExamRecord(exam, record);
}

int CDatabase::SaveCTExam(CCTExam& exam)
{
  if (!m_module || !IsDatabaseWritable()) return 0;
  if (!SaveCalibration(exam.m_calibration.id, exam.m_calibration)) {
    SaveFailed(1);
    return 0;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::vector<BYTE> record;
  const int built = WriteCTExamRecord(exam, now, record);
  if (built == EXAM_RECORD_NO_IMAGE) {
    SaveFailed(2);
    return 0;
  }
  if (!built) {
    SaveFailed(4);
    return exam.m_header.fromDatabase;
  }
  return StoreExamRecord(exam, record);
}

int CDatabase::StoreExamRecord(CExam& exam, const std::vector<BYTE>& record)
{
  std::vector<BYTE> packed;
  int packedSize = 0;
  const int isPacked = PackRecord(record.data(), (int)record.size(), packed, packedSize);
  ExamHeaderRecord header;
  std::memcpy(&header, record.data(), sizeof header);
  if (!m_SaveExamHeader || !m_SaveExamHeader(&header)) {
    SaveFailed(3);
    return exam.m_header.fromDatabase;
  }
  if (isPacked && m_SaveExam && m_SaveExam(&exam.m_header.examId, packed.data(), packedSize))
    exam.m_header.fromDatabase = 1;
  else
    SaveFailed(4);
  return exam.m_header.fromDatabase;
}

int CDatabase::ReadStoredExam(const GUID& examId, std::vector<BYTE>& record, int& databaseType)
{
  databaseType = 0;
  GetDatabaseType(databaseType);
  if (!m_module || !m_GetExamSize || !m_LoadExam) return 0;
  const int size = m_GetExamSize(&examId);
  if (size <= 0 || size > EXAM_RECORD_MAX_SIZE) return 0;
  std::vector<BYTE> stored;
  try {
    stored.resize((size_t)size);
  } catch (...) {
    return 0;
  }
  if (!m_LoadExam(&examId, stored.data(), size)) return 0;
  if (databaseType == 2) {
    record.swap(stored);
    return 1;
  }
  const int unpacked = GetCheckedUnpackedSize(stored.data(), size, EXAM_RECORD_MAX_SIZE);
  if (unpacked < EXAM_RECORD_FIXED_START) return 0;
  try {
    record.resize((size_t)unpacked);
  } catch (...) {
    return 0;
  }
  return UnpackData(stored.data(), size, record.data(), unpacked) ? 1 : 0;
}

int CDatabase::LoadWFExam(const GUID& examId, CWFExam& exam)
{
  exam.m_points.RemoveAll();
  exam.m_eyeImage.Clear();
  exam.m_eyeImage2.Clear();
  if (!m_module) return 0;
  std::vector<BYTE> record;
  int type = 0;
  if (!ReadStoredExam(examId, record, type)) return 0;
  if (!ReadWFExamRecord(record.data(), record.size(), exam, type)) return 0;
  return LoadCalibration(exam.m_header.calibrationId, exam.m_calibration);
}

int CDatabase::LoadCTExam(const GUID& examId, CCTExam& exam)
{
  exam.m_eyeImage.Clear();
  if (!m_module) return 0;
  std::vector<BYTE> record;
  int type = 0;
  if (!ReadStoredExam(examId, record, type)) return 0;
  if (!ReadCTExamRecord(record.data(), record.size(), exam, type)) return 0;
  return LoadCalibration(exam.m_header.calibrationId, exam.m_calibration);
}

GUID CDatabase::PeekExam(const GUID& examId, double& scanDiameter, int& imageCount, int examType)
{
  scanDiameter = 0.0;
  std::vector<BYTE> record;
  int type = 0;
  if (!ReadStoredExam(examId, record, type)) return GUID_NULL;
  return PeekExamRecord(record.data(), record.size(), examType, scanDiameter, imageCount);
}
