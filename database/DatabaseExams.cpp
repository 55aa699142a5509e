// Whole exams through the database object: the calibration beside the exam, the header, and the
// exam record in its stored (packed) form.
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamRecord.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/PackedRecord.h"
#include "foundation/GuidText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "settings/SystemConfig.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// The fastest level: the operator waits for every save, the record's readings and images pack
// little tighter at the default level for twice the time, and any level unpacks the same. A
// record that deflate cannot shrink at all (noise-like readings, JPEG images) is kept as it is
// inside the archive: the search for repeats would cost as much as packing and gain nothing.
// Two samples of the record decide.
int ExamPackLevel(const std::vector<BYTE>& record)
{
  constexpr size_t kSample = 16384;
  if (record.size() < 4 * kSample) return Z_BEST_SPEED;
  std::vector<Bytef> out(compressBound(kSample));
  for (size_t at : {record.size() / 3, 2 * record.size() / 3}) {
    uLongf size = (uLongf)out.size();
    if (compress2(out.data(), &size, record.data() + at, kSample, Z_BEST_SPEED) != Z_OK) return Z_BEST_SPEED;
    if (size * 50 < kSample * 49) return Z_BEST_SPEED;  // 2 % or more to gain
  }
  return Z_NO_COMPRESSION;
}

void SaveFailed(int code)
{
  CString text;
  text.Format(L"Failed to save exam. Error code: %d.", code);
  ErrorBox(text);
}

// What every exam save starts with: a writable database, the exam's patient still stored (another
// workstation may have deleted him; a module without relations would keep his exam all the same)
// and the exam's calibration stored first, so that no exam refers to a calibration the database
// lacks. now: the save's time.
bool ReadyToSave(CDatabase& db, CExam& exam, SYSTEMTIME& now)
{
  if (!db.IsModuleLoaded() || !IsDatabaseWritable()) return false;
  if (db.ReadStoredPatient(exam.m_header.patientId) == 0) {
    ErrorBox(L"Failed to save exam. This patient is no longer in the database.");
    return false;
  }
  if (!db.SaveCalibration(exam.m_calibration.id, exam.m_calibration)) {
    SaveFailed(1);
    return false;
  }
  GetLocalTime(&now);
  return true;
}

// ---- the note of an unfinished exam save ----
// A new exam is stored in two calls, header and data, each committed by itself. A note beside
// the program, written before the header is sent and removed once the exam is whole or put back,
// lets a later open of the database finish what a failure or a dead server left half-written.

struct PendingSave {
  int type = 0;            // database type
  std::string folder;      // the type-0 database folder (UTF-8); empty for the others
  int existed = 0;         // stored before this save: kNew or kWhole
  ExamHeaderRecord header{};  // its header before (existed), else the header being saved
  std::vector<BYTE> data;  // its stored data before (existed)
};

// What was stored of the exam before the save: no data (the exam removed again on failure unless
// it is whole), or header and data (both put back).
enum { kNew = 0, kWhole = 1 };

constexpr uint32_t kPendingMagic = 0x31534550;  // "PES1"

CString PendingFolder()
{
  if (!g_MainFolder.IsEmpty()) return g_MainFolder + L"\\Data\\PendingExams";
  return CString((GetDataRoot() + "/PendingExams").c_str());
}

CString PendingPath(const GUID& examId)
{
  CString text;
  GuidToString(examId, text);
  return PendingFolder() + L"\\" + text + L".pending";
}

// The database the notes belong to: a note of another database is left for that one.
void CurrentDatabase(int& type, std::string& folder)
{
  type = 0;
  GetDatabaseType(type);
  folder.clear();
  if (type == 0) {
    CString configured;
    GetDatabaseFolder(configured);
    folder = configured.ToUtf8();
  }
}

void PutInt(std::vector<BYTE>& out, int32_t v)
{
  const BYTE* b = reinterpret_cast<const BYTE*>(&v);
  out.insert(out.end(), b, b + 4);
}

bool GetInt(const std::vector<BYTE>& in, size_t& at, int32_t& v)
{
  if (in.size() < at + 4) return false;
  std::memcpy(&v, in.data() + at, 4);
  at += 4;
  return true;
}

bool WritePending(const GUID& examId, const PendingSave& p)
{
  std::vector<BYTE> out;
  PutInt(out, (int32_t)kPendingMagic);
  PutInt(out, p.type);
  PutInt(out, p.existed);
  PutInt(out, (int32_t)p.folder.size());
  out.insert(out.end(), p.folder.begin(), p.folder.end());
  const BYTE* h = reinterpret_cast<const BYTE*>(&p.header);
  out.insert(out.end(), h, h + sizeof p.header);
  PutInt(out, (int32_t)p.data.size());
  out.insert(out.end(), p.data.begin(), p.data.end());
  CreateDirectoryTree(PendingFolder());
  return WriteWholeFile(PendingPath(examId), out);
}

bool ReadPending(const CString& path, PendingSave& p)
{
  std::vector<BYTE> in;
  if (!ReadWholeFile(path, in)) return false;
  size_t at = 0;
  int32_t magic = 0, folderSize = 0, dataSize = 0;
  if (!GetInt(in, at, magic) || (uint32_t)magic != kPendingMagic || !GetInt(in, at, p.type) ||
      !GetInt(in, at, p.existed) || !GetInt(in, at, folderSize) || folderSize < 0 ||
      in.size() - at < (size_t)folderSize)
    return false;
  p.folder.assign(reinterpret_cast<const char*>(in.data() + at), (size_t)folderSize);
  at += (size_t)folderSize;
  if (in.size() - at < sizeof p.header) return false;
  std::memcpy(&p.header, in.data() + at, sizeof p.header);
  at += sizeof p.header;
  if (!GetInt(in, at, dataSize) || dataSize < 0 || in.size() - at != (size_t)dataSize) return false;
  if (p.existed != kNew && (p.existed != kWhole || dataSize == 0)) return false;
  p.data.assign(in.begin() + (std::ptrdiff_t)at, in.end());
  return true;
}

// The record inside packed stored exam data (legacy databases, type 2, store it unpacked).
ExamRecordFault UnpackStoredExam(const std::vector<BYTE>& stored, std::vector<BYTE>& record)
{
  const int unpacked = GetCheckedUnpackedSize(stored.data(), (int)stored.size(), EXAM_RECORD_MAX_SIZE);
  if (unpacked < EXAM_RECORD_FIXED_START) return ExamRecordFault::Packing;
  try {
    record.resize((size_t)unpacked);
  } catch (...) {
    return ExamRecordFault::Memory;
  }
  return UnpackData(stored.data(), (int)stored.size(), record.data(), unpacked) ? ExamRecordFault::None
                                                                                 : ExamRecordFault::Packing;
}

// The header that stored exam data begin with: the exam's header as of its last whole save.
bool StoredHeader(const std::vector<BYTE>& stored, int databaseType, ExamHeaderRecord& header)
{
  std::vector<BYTE> unpacked;
  const std::vector<BYTE>* record = &stored;
  if (databaseType != 2) {
    if (UnpackStoredExam(stored, unpacked) != ExamRecordFault::None) return false;
    record = &unpacked;
  }
  if (record->size() < sizeof header) return false;
  std::memcpy(&header, record->data(), sizeof header);
  return true;
}

bool FindHeader(const std::vector<ExamHeaderRecord>& headers, const GUID& examId, ExamHeaderRecord& found)
{
  for (const ExamHeaderRecord& h : headers)
    if (h.examId == examId) {
      found = h;
      return true;
    }
  return false;
}

// Header and data both stored: the exam opens.
bool IsWhole(CDatabase& db, const GUID& examId, const GUID& patientId,
             int (CDatabase::*loadHeaders)(const GUID&, std::vector<ExamHeaderRecord>&))
{
  if (!db.m_GetExamSize || db.m_GetExamSize(&examId) <= 0) return false;
  std::vector<ExamHeaderRecord> headers;
  ExamHeaderRecord found;
  return (db.*loadHeaders)(patientId, headers) > 0 && FindHeader(headers, examId, found);
}

// Puts the exam back as the note says. A new exam that is whole by now stays: a save whose
// success the server could not report any more, or an exam whose stored data could not be seen
// when the save began; only a part of an exam is removed.
bool UndoExamSave(CDatabase& db, const GUID& examId, const PendingSave& p,
                  int (CDatabase::*loadHeaders)(const GUID&, std::vector<ExamHeaderRecord>&))
{
  if (!db.m_module) return false;
  ++db.m_changes;
  if (p.existed == kNew) {
    if (IsWhole(db, examId, p.header.patientId, loadHeaders)) return true;
    return db.m_DeleteExam && db.m_DeleteExam(&examId);
  }
  if (!db.m_SaveExamHeader || !db.m_SaveExamHeader(&p.header)) return false;
  return db.m_SaveExam && db.m_SaveExam(&examId, p.data.data(), (int)p.data.size());
}

}  // namespace

bool CDatabase::FinishExamSave(const GUID& examId)
{
  const CString path = PendingPath(examId);
  if (!FileExists(path)) return true;
  PendingSave p;
  int type = 0;
  std::string folder;
  CurrentDatabase(type, folder);
  // A damaged note cannot be finished; it is kept for the service to look at, and the exam
  // is not saved over it.
  if (!ReadPending(path, p) || p.type != type || p.folder != folder) return false;
  if (!UndoExamSave(*this, examId, p, &CDatabase::LoadExamHeaderRecords)) return false;
  DeleteFile(path);
  return true;
}

void CDatabase::FinishExamSaves()
{
  int type = 0;
  std::string folder;
  CurrentDatabase(type, folder);
  // A note whose writing was killed is no note: its save had not begun.
  RemoveDeadWritersTemps(PendingFolder());
  if (!m_module || (type != 0 && type != 1)) return;
  // Asked only when there is something to finish: an open without notes makes no extra call.
  const std::vector<CString> names = ListFolder(PendingFolder(), L"*.pending");
  if (names.empty() || (type == 0 && (!m_IsReadOnly || m_IsReadOnly()))) return;
  for (const CString& name : names) {
    GUID examId{};
    const CStringA text = name.ToAnsi();
    if (text.GetLength() < 38) continue;
    StringToGuid(text.GetString(), examId);
    PendingSave p;
    if (!ReadPending(PendingFolder() + L"\\" + name, p) || p.type != type || p.folder != folder) continue;
    FinishExamSave(examId);
  }
}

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
  SYSTEMTIME now{};
  if (!ReadyToSave(*this, exam, now)) return 0;
  std::vector<BYTE> record;
  if (!WriteWFExamRecord(exam, now, record)) {
    SaveFailed(4);
    return exam.m_header.fromDatabase;
  }
  return StoreExamRecord(exam, record);
}

int CDatabase::SaveCTExam(CCTExam& exam)
{
  SYSTEMTIME now{};
  if (!ReadyToSave(*this, exam, now)) return 0;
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
  const int isPacked = PackRecord(record.data(), (int)record.size(), packed, packedSize, ExamPackLevel(record));
  ExamHeaderRecord header;
  std::memcpy(&header, record.data(), sizeof header);
  const GUID examId = exam.m_header.examId;
  if (!m_SaveExamHeader || !m_SaveExam || !m_GetExamSize || !m_LoadExam || !m_DeleteExam) {
    SaveFailed(3);
    return exam.m_header.fromDatabase;
  }

  // What an earlier failed save of this exam left is finished first; the note of the exam as
  // it was before must not be replaced while it has not been put back.
  PendingSave p;
  CurrentDatabase(p.type, p.folder);
  const bool leftOver = FileExists(PendingPath(examId));
  if (!FinishExamSave(examId)) {
    SaveFailed(3);
    return exam.m_header.fromDatabase;
  }
  p.header = header;
  p.existed = kNew;
  // Only an exam with stored data was saved before. Its header and data are kept to be put back
  // when this save fails; an exam with data is never removed, even when its header is listed
  // under another patient. Without data the exam is new, or a header that a failure left alone,
  // which a failed save removes as well. An exam that never came from the database and left no
  // unfinished save has no stored data: its usual first save asks nothing (and should it be
  // stored all the same, a failed save still keeps it whole rather than remove it).
  const bool mayBeStored = exam.m_header.fromDatabase || leftOver;
  const int size = mayBeStored ? m_GetExamSize(&examId) : -1;
  if (size > 0) {
    std::vector<ExamHeaderRecord> headers;
    p.data.resize((size_t)size);
    if (LoadExamHeaderRecords(header.patientId, headers) < 0 || !m_LoadExam(&examId, p.data.data(), size)) {
      SaveFailed(3);
      return exam.m_header.fromDatabase;
    }
    // An exam given to another patient is still listed under the patient its stored data name;
    // put back under the new one, a failed move would move it all the same.
    ExamHeaderRecord before;
    if (!FindHeader(headers, examId, p.header) && StoredHeader(p.data, p.type, before) &&
        before.patientId != header.patientId) {
      p.header = before;
      if (LoadExamHeaderRecords(before.patientId, headers) < 0) {
        SaveFailed(3);
        return exam.m_header.fromDatabase;
      }
      FindHeader(headers, examId, p.header);
    }
    p.existed = kWhole;
  }
  // Without the note (a full disk) the save still goes on; only the finishing after a crash
  // is lost then.
  const bool noted = WritePending(examId, p);
  auto undo = [&] {
    if (UndoExamSave(*this, examId, p, &CDatabase::LoadExamHeaderRecords) && noted)
      DeleteFile(PendingPath(examId));
  };

  ++m_changes;
  if (!m_SaveExamHeader(&header)) {
    // The header may have been stored although the server could not say so.
    undo();
    SaveFailed(3);
    return exam.m_header.fromDatabase;
  }
  if (isPacked && m_SaveExam(&examId, packed.data(), packedSize)) {
    if (noted) DeleteFile(PendingPath(examId));
    exam.m_header.fromDatabase = 1;
  } else {
    undo();
    SaveFailed(4);
  }
  return exam.m_header.fromDatabase;
}

int CDatabase::ReadStoredExam(const GUID& examId, std::vector<BYTE>& record, int& databaseType,
                              ExamRecordFault* fault)
{
  ExamRecordFault ignored = ExamRecordFault::None;
  ExamRecordFault& why = fault ? *fault : ignored;
  why = ExamRecordFault::NotStored;
  databaseType = 0;
  GetDatabaseType(databaseType);
  if (!m_module || !m_GetExamSize || !m_LoadExam) return 0;
  const int size = m_GetExamSize(&examId);
  if (size <= 0 || size > EXAM_RECORD_MAX_SIZE) return 0;
  std::vector<BYTE> stored;
  try {
    stored.resize((size_t)size);
  } catch (...) {
    why = ExamRecordFault::Memory;
    return 0;
  }
  if (!m_LoadExam(&examId, stored.data(), size)) return 0;
  if (databaseType == 2) {
    record.swap(stored);
    why = ExamRecordFault::None;
    return 1;
  }
  why = UnpackStoredExam(stored, record);
  return why == ExamRecordFault::None ? 1 : 0;
}

int CDatabase::LoadWFExam(const GUID& examId, CWFExam& exam, ExamRecordFault* fault)
{
  exam.m_points.RemoveAll();
  exam.m_eyeImage.Clear();
  exam.m_eyeImage2.Clear();
  ExamRecordFault ignored = ExamRecordFault::None;
  ExamRecordFault& why = fault ? *fault : ignored;
  std::vector<BYTE> record;
  int type = 0;
  if (!ReadStoredExam(examId, record, type, &why)) return 0;
  if (!ReadWFExamRecord(record.data(), record.size(), exam, type, &why)) return 0;
  if (LoadCalibration(exam.m_header.calibrationId, exam.m_calibration)) return 1;
  why = ExamRecordFault::Calibration;
  return 0;
}

int CDatabase::LoadCTExam(const GUID& examId, CCTExam& exam, ExamRecordFault* fault)
{
  exam.m_eyeImage.Clear();
  ExamRecordFault ignored = ExamRecordFault::None;
  ExamRecordFault& why = fault ? *fault : ignored;
  std::vector<BYTE> record;
  int type = 0;
  if (!ReadStoredExam(examId, record, type, &why)) return 0;
  if (!ReadCTExamRecord(record.data(), record.size(), exam, type, &why)) return 0;
  if (LoadCalibration(exam.m_header.calibrationId, exam.m_calibration)) return 1;
  why = ExamRecordFault::Calibration;
  return 0;
}

GUID CDatabase::PeekExam(const GUID& examId, double& scanDiameter, int& imageCount, int examType)
{
  scanDiameter = 0.0;
  std::vector<BYTE> record;
  int type = 0;
  if (!ReadStoredExam(examId, record, type)) return GUID_NULL;
  return PeekExamRecord(record.data(), record.size(), examType, scanDiameter, imageCount);
}
