// Table loads, saves and look-ups of the database object, and the calibration record.
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamRecord.h"
#include "device/Calibration.h"
#include "database/RecordConversion.h"
#include "foundation/PackedRecord.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <sys/mman.h>

namespace {

// A count and the load that follows it are two calls, and other workstations add rows in
// between: a load bounded by an older count could leave out a row that existed all along. So
// the count is taken again after the load, and count and load are repeated while it changed.
// The records of all rounds together hold every row once they are as many as the last count:
// each of them existed by then, and rows are only added meanwhile. While others keep adding,
// the rows that sort last can be pushed out of every bounded load, so the rounds go on until
// the rows are complete; only after a few rounds and a patience of some seconds does the load
// settle for the rows seen in any round. The patience runs on the program's clock.
constexpr int kLoadRounds = 5;
constexpr DWORD kLoadPatienceMs = 3000;

// Every record starts with its own GUID.
struct ById {
  template <class Record>
  bool operator()(const Record& a, const Record& b) const
  {
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
  }
};

// Zeroed room for one load's records, so that rows a module leaves out read as empty records.
// A large load (100,000 patients take 75 MB) gets fresh pages, zero already, so it is not
// cleared again; they are asked for as huge pages, which spares most of the page faults of their
// first touch.
template <class Record>
class LoadBuffer {
public:
  explicit LoadBuffer(size_t count)
      : m_count(count), m_records(static_cast<Record*>(std::calloc(count ? count : 1, sizeof(Record))))
  {
    constexpr uintptr_t kHuge = (uintptr_t)2 << 20;
    const uintptr_t from = ((uintptr_t)m_records + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = ((uintptr_t)m_records + count * sizeof(Record)) & ~(kHuge - 1);
    if (m_records && to > from + 2 * kHuge) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  ~LoadBuffer() { std::free(m_records); }
  LoadBuffer(const LoadBuffer&) = delete;
  LoadBuffer& operator=(const LoadBuffer&) = delete;

  Record* data() const { return m_records; }
  size_t size() const { return m_records ? m_count : 0; }

private:
  size_t m_count;
  Record* m_records;
};

// One counted load: use(records, n) sees the n records once they are right. Returns -1 when the
// count or the load failed, else the number of records (0 for none). valid tells a count the
// caller can hold.
template <class Record, class Count, class Load, class Valid, class Use>
int LoadCounted(Count count, Load load, Valid valid, Use use)
{
  std::set<Record, ById> seen;
  const DWORD start = GetTickCount();
  int n = count();
  for (int round = 1; n > 0 && valid(n); ++round) {
    LoadBuffer<Record> loaded((size_t)n);
    if (loaded.size() != (size_t)n || !load(loaded.data())) return -1;
    // A count that fails after the load cannot vouch for it: the server went away meanwhile.
    const int again = count();
    if (again < 0) return -1;
    if (again == n) {
      use(static_cast<const Record*>(loaded.data()), n);
      return n;
    }
    for (size_t i = 0; i < loaded.size(); ++i)
      if (std::memcmp(&loaded.data()[i], &GUID_NULL, sizeof(GUID)) != 0) seen.insert(loaded.data()[i]);
    const bool patienceOver = round >= kLoadRounds && GetTickCount() - start >= kLoadPatienceMs;
    if ((int)seen.size() >= again || patienceOver) {
      const std::vector<Record> all(seen.begin(), seen.end());
      if (!all.empty()) use(all.data(), (int)all.size());
      return (int)all.size();
    }
    n = again;
  }
  return n;
}

// Fills the table from the module's count and load functions; a count of 0 or less, or a
// failing load, leaves it empty. A table of the same size is filled where it is: a clinic's
// 100,000 patients take 70 MB, whose fresh pages and elements cost more than the load.
template <class Element, class Record, class Count, class Load, class Convert>
void LoadTable(const CDatabase& db, Matrix<Element>& table, Count count, Load load, Convert convert)
{
  bool filled = false;
  if (db.m_module && count && load)
    LoadCounted<Record>(count, load, [](int) { return true; }, [&](const Record* records, int n) {
      if (table.rows != n || table.cols != 1) {
        table.Clear();
        if (!table.Create(n)) return;
      }
      for (int i = 0; i < n; ++i) convert(records[i], table[i]);
      filled = true;
    });
  if (!filled) table.Clear();
}

template <class Element>
Element* FindIn(Matrix<Element>& table, const GUID& id)
{
  for (int i = 0; i < table.GetCount(); ++i)
    if (table[i].id == id) return &table[i];
  return nullptr;
}

// A record stored without an identity gets a new one, kept in the caller's element.
template <class Element>
void EnsureId(Element& element)
{
  if (element.id == GUID_NULL) CoCreateGuid(&element.id);
}

bool IsEarlier(const CExamHeader& a, const CExamHeader& b)
{
  const int left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const int right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  for (int i = 0; i < 6; ++i)
    if (left[i] != right[i]) return left[i] < right[i];
  return false;
}

}  // namespace

void CDatabase::LoadGroups()
{
  LoadTable<CGroup, GroupRecord>(*this, m_groups, m_GetGroupsCount, m_LoadGroups, RecordToGroup);
}

int CDatabase::SaveGroup(CGroup& group)
{
  if (!m_module || !m_SaveGroup) return 0;
  ++m_changes;
  EnsureId(group);
  GroupRecord record;
  GroupToRecord(group, record);
  return m_SaveGroup(&record);
}

CGroup* CDatabase::FindGroup(const GUID& id) { return FindIn(m_groups, id); }

void CDatabase::LoadClinics()
{
  LoadTable<CClinic, ClinicRecord>(*this, m_clinics, m_GetClinicsCount, m_LoadClinics, RecordToClinic);
}

int CDatabase::SaveClinic(CClinic& clinic)
{
  if (!m_module || !m_SaveClinic) return 0;
  EnsureId(clinic);
  ClinicRecord record;
  ClinicToRecord(clinic, record);
  return m_SaveClinic(&record);
}

CClinic* CDatabase::FindClinic(const GUID& id) { return FindIn(m_clinics, id); }

void CDatabase::LoadPhysicians()
{
  LoadTable<CPhysician, PhysicianRecord>(*this, m_physicians, m_GetPhysiciansCount, m_LoadPhysicians,
                                         RecordToPhysician);
}

int CDatabase::SavePhysician(CPhysician& physician)
{
  if (!m_module || !m_SavePhysician) return 0;
  EnsureId(physician);
  PhysicianRecord record;
  PhysicianToRecord(physician, record);
  return m_SavePhysician(&record);
}

CPhysician* CDatabase::FindPhysician(const GUID& id) { return FindIn(m_physicians, id); }

void CDatabase::LoadOperators()
{
  LoadTable<COperator, OperatorRecord>(
    *this, m_operators, m_GetOperatorsCount, m_LoadOperators,
    [](const OperatorRecord& record, COperator& op) { RecordToPhysician(record, op); });
}

int CDatabase::SaveOperator(COperator& op)
{
  if (!m_module || !m_SaveOperator) return 0;
  EnsureId(op);
  OperatorRecord record;
  PhysicianToRecord(op, record);
  return m_SaveOperator(&record);
}

COperator* CDatabase::FindOperator(const GUID& id) { return FindIn(m_operators, id); }

void CDatabase::LoadPatients()
{
  ++m_patientLoads;
  LoadTable<CPatient, PatientRecord>(*this, m_patients, m_GetPatientsCount, m_LoadPatients, RecordToPatient);
}

int CDatabase::CountPatients()
{
  if (!m_module || !m_GetPatientsCount) return -1;
  const int n = m_GetPatientsCount();
  return n < 0 ? -1 : n;
}

int CDatabase::SavePatient(CPatient& patient)
{
  if (!m_module || !m_SavePatient) return 0;
  ++m_changes;
  EnsureId(patient);
  PatientRecord record;
  PatientToRecord(patient, record);
  return m_SavePatient(&record);
}

int CDatabase::ReadStoredPatient(const GUID& id, CPatient* patient)
{
  if (!m_module) return -1;
  if (m_ReadPatient) {
    PatientRecord record;
    std::memset(&record, 0, sizeof record);
    const int found = m_ReadPatient(&id, &record);
    if (found == 1 && patient) RecordToPatient(record, *patient);
    return found == 1 || found == 0 ? found : -1;
  }
  // A module without the keyed read: the whole table, as such a module gives it.
  if (!m_GetPatientsCount || !m_LoadPatients) return -1;
  int found = 0;
  const int n = LoadCounted<PatientRecord>(m_GetPatientsCount, m_LoadPatients, [](int) { return true; },
                                           [&](const PatientRecord* records, int count) {
                                             for (int i = 0; i < count && !found; ++i) {
                                               if (!(records[i].id == id)) continue;
                                               found = 1;
                                               if (patient) RecordToPatient(records[i], *patient);
                                             }
                                           });
  return n < 0 ? -1 : found;
}

CPatient* FindPatient(const GUID& id) { return FindIn(theDatabase.m_patients, id); }

void CDatabase::LoadEyes(const GUID& patientId)
{
  m_eyes.Clear();
  if (!m_module || !m_GetEyesCount || !m_LoadEyes) return;
  std::vector<EyeRecord> records;
  int reported = 0;
  LoadCounted<EyeRecord>(
    [&] { return reported = m_GetEyesCount(&patientId); },
    [&](EyeRecord* r) { return m_LoadEyes(&patientId, r); }, [](int n) { return n == 1 || n == 2; },
    [&](const EyeRecord* r, int n) { records.assign(r, r + n); });
  m_eyeCount = reported;
  if (records.empty() || records.size() != (size_t)m_eyeCount) return;
  if (!m_eyes.Create(m_eyeCount)) return;
  for (int i = 0; i < m_eyeCount; ++i) RecordToEye(records[(size_t)i], m_eyes[i]);
}

int CDatabase::SaveEye(CEye& eye)
{
  if (!m_module || !m_SaveEye) return 0;
  EnsureId(eye);
  EyeRecord record;
  EyeToRecord(eye, record);
  return m_SaveEye(&record);
}

void CDatabase::LoadExamHeaders(const GUID& patientId)
{
  int type = 0;
  GetDatabaseType(type);
  m_examHeaders.Clear();
  m_examCount = 0;
  std::vector<ExamHeaderRecord> records;
  const int n = LoadExamHeaderRecords(patientId, records);
  if (n <= 0) return;
  if (!m_examHeaders.Create(n)) return;
  m_examCount = n;
  for (int i = 0; i < n; ++i) RecordToExamHeader(records[(size_t)i], m_examHeaders[i], type);

  // Oldest first; a bubble pass keeps the module's order among exams of the same second.
  for (int i = 0; i + 1 < n; ++i)
    for (int j = n - 1; j > i; --j)
      if (IsEarlier(m_examHeaders[j], m_examHeaders[j - 1])) {
        CExamHeader earlier = m_examHeaders[j];
        m_examHeaders[j] = m_examHeaders[j - 1];
        m_examHeaders[j - 1] = earlier;
      }
  for (int k = 0; k < n; ++k) m_examHeaders[k].listIndex = k + 1;
}

int CDatabase::LoadExamHeaderRecords(const GUID& patientId, std::vector<ExamHeaderRecord>& records)
{
  records.clear();
  if (!m_module || !m_GetExamsCount || !m_LoadExamHeaders) return -1;
  return LoadCounted<ExamHeaderRecord>(
    [&] { return m_GetExamsCount(&patientId); },
    [&](ExamHeaderRecord* r) { return m_LoadExamHeaders(&patientId, r); }, [](int) { return true; },
    [&](const ExamHeaderRecord* r, int n) { records.assign(r, r + n); });
}

int CDatabase::SaveExamHeader(const CExamHeader& header)
{
  if (!m_module || !m_SaveExamHeader) return 0;
  ++m_changes;
  ExamHeaderRecord record;
  FillExamHeaderRecord(header, record);
  return m_SaveExamHeader(&record);
}

int CDatabase::LoadCalibration(const GUID& id, CCalibration& calibration)
{
  if (!m_module || !m_GetCalibrationSize || !m_LoadCalibration) return 0;
  int type = 0;
  GetDatabaseType(type);
  const int size = m_GetCalibrationSize(&id);
  if (type == 2) {
    if (size != (int)sizeof(CCalibration)) return 0;
    // Loaded into a buffer first, so a failing module leaves the caller's record alone.
    std::vector<BYTE> raw(sizeof(CCalibration));
    if (!m_LoadCalibration(&id, raw.data(), size)) return 0;
    std::memcpy(static_cast<void*>(&calibration), raw.data(), raw.size());
    return 1;
  }
  if (size <= 0) return 0;
  std::vector<BYTE> packed((size_t)size);
  if (!m_LoadCalibration(&id, packed.data(), size)) return 0;
  if (GetUnpackedSize(packed.data(), size) != (int)sizeof(CCalibration)) return 0;
  return UnpackData(packed.data(), size, &calibration, (int)sizeof(CCalibration)) ? 1 : 0;
}

namespace {

// Every exam save passes the calibration in force again, and packing its 300 kB took longer than
// the module's call: the packed form of the last calibration is kept while its bytes stay the
// same (the packed form depends on nothing else).
struct PackedCalibration {
  std::mutex lock;
  std::vector<BYTE> raw, packed;
};

bool PackCalibration(const CCalibration& calibration, std::vector<BYTE>& packed)
{
  static PackedCalibration last;
  const BYTE* raw = reinterpret_cast<const BYTE*>(&calibration);
  std::lock_guard<std::mutex> hold(last.lock);
  if (last.raw.size() != sizeof(CCalibration) || std::memcmp(last.raw.data(), raw, sizeof(CCalibration)) != 0) {
    int packedSize = 0;
    last.raw.clear();
    if (!PackRecord(raw, (int)sizeof(CCalibration), last.packed, packedSize)) return false;
    last.raw.assign(raw, raw + sizeof(CCalibration));
  }
  packed = last.packed;
  return true;
}

}  // namespace

int CDatabase::SaveCalibration(const GUID& id, const CCalibration& calibration)
{
  if (!m_module || !m_SaveCalibration) return 0;
  std::vector<BYTE> packed;
  if (!PackCalibration(calibration, packed)) return 0;
  return m_SaveCalibration(&id, packed.data(), (int)packed.size()) ? 1 : 0;
}

int PackRecord(const void* record, int length, std::vector<BYTE>& packed, int& packedSize, int level)
{
  // Deflate never grows data by more than a few bytes per block; the archive adds its headers
  // and the digest.
  const size_t capacity = (size_t)length + (size_t)length / 1000 + 4096;
  try {
    packed.resize(capacity);
  } catch (...) {
    return 0;
  }
  packedSize = 0;
  if (!PackData(record, length, packed.data(), (int)capacity, packedSize, level)) return 0;
  packed.resize((size_t)packedSize);
  return 1;
}
