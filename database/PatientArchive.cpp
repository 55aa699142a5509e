// Patient archives: one ZIP file a patient whose members are the module's own records and
// stored data, named by GUID text and kind, so an import hands each back to a save function.
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamRecord.h"
#include "device/Calibration.h"
#include "database/PatientArchive.h"
#include "exam/RecordFiles.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "foundation/PackedRecord.h"
#include "foundation/ZipFileWriter.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Larger members are not stored data of any kind here; refusing them keeps a hostile archive
// from claiming all memory.
constexpr uint64_t kMaxMemberSize = 64u << 20;

// Reads a whole table in two steps, the count and then the records. A function the module lacks, a
// count of 0 or less and a failed load all give an empty vector, so callers cannot tell them
// apart.
template <class Record, class Count, class Load>
std::vector<Record> LoadAll(Count count, Load load)
{
  std::vector<Record> records;
  if (!count || !load) return records;
  const int n = count();
  if (n <= 0) return records;
  records.assign((size_t)n, Record{});
  if (!load(records.data())) records.clear();
  return records;
}

// Does the same as LoadAll for the records of one patient, whose GUID goes to both functions.
template <class Record, class Count, class Load>
std::vector<Record> LoadAllOf(const GUID& patientId, Count count, Load load)
{
  std::vector<Record> records;
  if (!count || !load) return records;
  const int n = count(&patientId);
  if (n <= 0) return records;
  records.assign((size_t)n, Record{});
  if (!load(&patientId, records.data())) records.clear();
  return records;
}

// Builds the member name, such as "{...}.eye"; the import splits it again at the dot before the
// kind.
std::string GuidName(const GUID& id, const char* kind)
{
  CString text;
  GuidToString(id, text);
  return text.ToAnsi().str() + "." + kind;
}

// isxdigit is undefined for negative values, which a plain char can have, hence the cast.
bool IsHex(char c) { return std::isxdigit((unsigned char)c) != 0; }

// The size a member of the kind must have; 0 for kinds of any size.
size_t RecordSizeOf(const std::string& kind)
{
  if (kind == "group") return sizeof(GroupRecord);
  if (kind == "patient") return sizeof(PatientRecord);
  if (kind == "eye") return sizeof(EyeRecord);
  if (kind == "clinic") return sizeof(ClinicRecord);
  if (kind == "physician" || kind == "operator") return sizeof(PhysicianRecord);
  if (kind == "ave") return sizeof(CExamSideRecord);
  // "cal" and "exam" end up here: their packed size varies, so the import checks them after
  // unpacking instead.
  return 0;
}

// The bytes must hold at least one Record. The import makes sure of that by comparing the member's
// size with RecordSizeOf before it calls this.
template <class Record>
bool HasId(const std::vector<BYTE>& bytes, const GUID& id)
{
  Record record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record.id == id;
}

}  // namespace

bool IsGuidText(const std::string& text)
{
  // The text has 32 hex digits, 4 hyphens and 2 braces, 38 characters in all. With the opening
  // brace at 0, groups of 8, 4, 4, 4 and 12 digits put the hyphens at 9, 14, 19 and 24.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
    if (hyphen ? text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

// Gives "First Last {GUID}.zip" from the decoded names. The GUID keeps the files of two patients
// with the same name apart.
CString GetPatientArchiveName(const PatientRecord& record)
{
  CString text;
  GuidToString(record.id, text);
  CString name = DecodeNonLatinName(FieldToString(record.firstName, sizeof record.firstName)) + L" " +
                 DecodeNonLatinName(FieldToString(record.lastName, sizeof record.lastName)) + L" " + text + L".zip";
  std::wstring s = name.GetString();
  // Replaces characters that a file name cannot hold, and the comma, with underscores. The test
  // for 0 is needed because wcschr also finds the terminating NUL of its list.
  for (wchar_t& c : s)
    if (std::wcschr(L"\\/:*?\"<>|,", c) && c != 0) c = L'_';
  return CString(s.c_str());
}

// Writes one patient with his group, eyes, exams and the records those exams refer to into a new
// ZIP file in the folder. Returns 1 only when the archive was closed without error, else 0.
int CDatabase::ExportPatientArchive(const GUID& patientId, const CString& folder)
{
  int type = 0;
  GetDatabaseType(type);
  if (type == 2) {
    ErrorBox(L"Can't export old style database data.");
    return 0;
  }
  if (!m_module) return 0;

  const auto patients = LoadAll<PatientRecord>(m_GetPatientsCount, m_LoadPatients);
  auto patient = std::find_if(patients.begin(), patients.end(), [&](const PatientRecord& p) { return p.id == patientId; });
  if (patient == patients.end()) return 0;
  // The tables are read once, before the file is created, and then searched for each exam.
  const auto groups = LoadAll<GroupRecord>(m_GetGroupsCount, m_LoadGroups);
  const auto clinics = LoadAll<ClinicRecord>(m_GetClinicsCount, m_LoadClinics);
  const auto physicians = LoadAll<PhysicianRecord>(m_GetPhysiciansCount, m_LoadPhysicians);
  const auto operators = LoadAll<OperatorRecord>(m_GetOperatorsCount, m_LoadOperators);
  const auto eyes = LoadAllOf<EyeRecord>(patientId, m_GetEyesCount, m_LoadEyes);
  const auto headers = LoadAllOf<ExamHeaderRecord>(patientId, m_GetExamsCount, m_LoadExamHeaders);

  CreateDirectory(folder);
  CString path = folder;
  if (!path.IsEmpty() && path.Right(1) != L"\\") path += L"\\";
  path += GetPatientArchiveName(*patient);
  // The ZIP writer takes the mapped path, while DeleteFile below takes the unmapped one; both mean
  // the same file.
  const std::string localPath = MapPath(path);
  CZipFileWriter zip(localPath);
  // Every member carries the time it was written: without a stamp the date would be no date.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  auto add = [&](const std::string& name, const void* data, size_t size) { zip.Add(name, data, size, &now); };

  // The packed record goes in as it lies in memory, 746 bytes for a patient, and the import
  // demands exactly that size.
  add(GuidName(patient->id, "patient"), &*patient, sizeof *patient);
  for (const GroupRecord& g : groups)
    if (g.id == patient->groupId) {
      add(GuidName(g.id, "group"), &g, sizeof g);
      break;
    }
  for (const EyeRecord& e : eyes) add(GuidName(e.id, "eye"), &e, sizeof e);

  // Ids already in the archive, for all kinds that exams share. Three exams from one clinic thus
  // give one clinic member, not three of the same name.
  std::vector<GUID> written;
  auto isWritten = [&](const GUID& id) { return std::find(written.begin(), written.end(), id) != written.end(); };
  // Adds the record with this id from the table, unless it is already in. An id that the table
  // does not have adds nothing.
  auto addOnce = [&](const auto& table, const GUID& id, const char* kind) {
    if (isWritten(id)) return;
    for (const auto& record : table)
      if (record.id == id) {
        add(GuidName(id, kind), &record, sizeof record);
        written.push_back(id);
        return;
      }
  };
  for (const ExamHeaderRecord& h : headers) {
    addOnce(clinics, h.clinicId, "clinic");
    addOnce(physicians, h.physicianId, "physician");
    addOnce(operators, h.operatorId, "operator");
    // A calibration is not in a loaded table but is fetched by size and then by content. It counts
    // as written only after its load succeeded, so a later exam with the same calibration tries
    // again.
    if (!isWritten(h.calibrationId) && m_GetCalibrationSize && m_LoadCalibration) {
      const int size = m_GetCalibrationSize(&h.calibrationId);
      if (size > 0) {
        std::vector<BYTE> bytes((size_t)size);
        if (m_LoadCalibration(&h.calibrationId, bytes.data(), size)) {
          add(GuidName(h.calibrationId, "cal"), bytes.data(), bytes.size());
          written.push_back(h.calibrationId);
        }
      }
    }
    // The exam header gets no member of its own: the import takes it from the start of the
    // unpacked exam data.
    if (m_GetExamSize && m_LoadExam) {
      const int size = m_GetExamSize(&h.examId);
      if (size > 0) {
        std::vector<BYTE> bytes((size_t)size);
        if (m_LoadExam(&h.examId, bytes.data(), size)) add(GuidName(h.examId, "exam"), bytes.data(), bytes.size());
      }
    }
    // Side records lie in files beside the database and not in the module, so they are read from
    // there, and only if the file exists.
    if (h.type == 1) {
      const CString sidePath = GetExamSideFilePath(h.examId);
      CExamSideRecord side;
      if (FileExists(sidePath) && LoadExamSideFile(side, sidePath)) add(GuidName(h.examId, "ave"), &side, sizeof side);
    }
  }
  if (!zip.Close()) {
    // A half-written archive would later import as a damaged one.
    DeleteFile(path);
    return 0;
  }
  return 1;
}

namespace {

// A member that passed every check, held until the whole archive has.
struct CheckedMember {
  std::string kind;
  GUID id{};
  std::vector<BYTE> bytes;
  // Copied out of the unpacked exam, because the module stores the header by a separate call while
  // bytes stays packed.
  ExamHeaderRecord header{};  // exams only
};

// Gives the word for a kind in messages. It returns null for an unknown kind, including the empty
// one used when a directory entry cannot be read.
const wchar_t* KindWord(const std::string& kind)
{
  static const struct {
    const char* kind;
    const wchar_t* word;
  } kWords[] = {{"group", L"group"},     {"patient", L"patient"},     {"eye", L"eye"},
                {"cal", L"calibration"}, {"clinic", L"clinic"},       {"physician", L"physician"},
                {"operator", L"operator"}, {"exam", L"exam"},         {"ave", L"exam side"}};
  for (const auto& w : kWords)
    if (kind == w.kind) return w.word;
  return nullptr;
}

}  // namespace

// Builds one sentence for the cause and one for what was stored. A fault on an "eye" member of
// patient "A B" in p.zip gives "'p.zip' was not imported: a damaged eye record in it. Nothing of
// patient 'A B' was stored." Without a fault the text is empty.
CString ArchiveImportFailureText(const CString& file, const ArchiveImport& outcome)
{
  CString why;
  switch (outcome.fault) {
  case ArchiveFault::None: return CString();
  case ArchiveFault::NoDatabase: why = L"no database is open"; break;
  case ArchiveFault::NotAnArchive: why = L"the file is not a ZIP archive"; break;
  case ArchiveFault::SaveRefused: why = L"the database did not store all of it"; break;
  case ArchiveFault::NoPatient: why = L"it holds no patient"; break;
  case ArchiveFault::Orphan:
    why = CString(L"a ") + (outcome.member == "cal" ? L"calibration" : L"exam") + L" record in it belongs to no patient";
    break;
  default:
    if (const wchar_t* word = KindWord(outcome.member))
      why = CString(L"a damaged ") + word + L" record in it";
    else
      why = L"a damaged member in it";
    break;
  }
  CString text = CString(L"'") + file + L"' was not imported: " + why + L".";
  // Only a refused save can leave something behind, since the other faults are found before the
  // first store.
  if (outcome.fault == ArchiveFault::SaveRefused && outcome.partial)
    text += CString(L" Patient '") + outcome.patient + L"' may be stored in part.";
  else if (!outcome.patient.IsEmpty())
    text += CString(L" Nothing of patient '") + outcome.patient + L"' was stored.";
  else
    text += L" Nothing of it was stored.";
  return text;
}

// Works in three stages: read and check all members, store them in order, and take the additions
// back if a store is refused. Both fault and outcome may be null. Returns 1 when everything was
// stored, else 0.
int CDatabase::ImportPatientArchive(const CString& archivePath, ArchiveFault* fault, ArchiveImport* outcome)
{
  using F = ArchiveFault;
  ArchiveImport result;
  // Each way out goes through here, so fault and outcome are filled in every case. A fault already
  // recorded by refuse is kept.
  auto finish = [&](F why) {
    if (result.fault == F::None) result.fault = why;
    if (fault) *fault = result.fault;
    if (outcome) *outcome = result;
    return result.fault == F::None ? 1 : 0;
  };
  if (!m_module) return finish(F::NoDatabase);
  unzFile zip = unzOpen64(MapPath(archivePath).c_str());
  if (!zip) return finish(F::NotAnArchive);
  // An unknown size becomes 0, and then any member that claims compressed bytes is refused.
  const long long fileSize = GetFileSize(archivePath);
  const uint64_t archiveSize = fileSize > 0 ? (uint64_t)fileSize : 0;
  auto refuse = [&](F why, const std::string& kind) {
    if (result.fault != F::None) return;
    result.fault = why;
    result.member = kind;
  };

  // Nothing is stored until every member has been read and checked: a patient comes in whole
  // or not at all. The members are held packed, as they are stored.
  std::vector<CheckedMember> checked;
  // This order is also the order of storing, because each kind's members are appended to checked
  // in turn.
  static const char* const kKinds[] = {"group", "patient", "eye", "cal", "clinic", "physician", "operator", "exam", "ave"};
  // The first refusal decides: the rest is not read.
  for (const char* kindWord : kKinds) {
    const std::string kind = kindWord;
    // The directory is walked once for each kind. After a refusal, continue still steps to the
    // next entry, but the loop condition then ends the walk.
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK && result.fault == F::None; more = unzGoToNextFile(zip)) {
      char name[512];
      unz_file_info64 info{};
      if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
        refuse(F::MemberEntry, "");
        continue;
      }
      // minizip adds no NUL when the entry name fills the buffer, so the length is bounded by
      // hand.
      const std::string member(name, strnlen(name, sizeof name));
      // The name must be longer than the kind, or the index of the dot below would wrap around.
      // For "eye" a good name has 38 + 1 + 3 = 42 characters, with the dot at 38. Names that end
      // in none of the kinds are passed over.
      if (member.size() <= kind.size() || member.compare(member.size() - kind.size(), kind.size(), kind) != 0)
        continue;
      // Only a well-formed GUID names anything: the member name itself never reaches a path.
      const std::string guidText = member.substr(0, member.size() - kind.size() - 1);
      if (member[member.size() - kind.size() - 1] != '.' || !IsGuidText(guidText)) {
        refuse(F::MemberName, kind);
        continue;
      }
      GUID id{};
      StringToGuid(guidText.c_str(), id);
      // A value of 0 switches off the exact comparison; the other limits below, among them 64 MiB
      // unpacked, still hold.
      const size_t expected = RecordSizeOf(kind);
      // The sizes are the archive's claims: nothing is allocated for one the file cannot hold.
      if ((expected && info.uncompressed_size != expected) || info.uncompressed_size == 0 ||
          info.uncompressed_size > kMaxMemberSize || info.compressed_size > archiveSize ||
          info.uncompressed_size > (info.compressed_size + 1) * DEFLATE_MAX_RATIO) {
        refuse(F::MemberSize, kind);
        continue;
      }
      std::vector<BYTE> bytes((size_t)info.uncompressed_size);
      bool read = unzOpenCurrentFile(zip) == UNZ_OK;
      if (read) {
        // minizip returns the number of bytes read or a negative error, so this one comparison
        // catches both a short read and a failure. The casts fit because of the 64 MiB limit.
        read = unzReadCurrentFile(zip, bytes.data(), (unsigned)bytes.size()) == (int)bytes.size();
        // Closing checks the member's CRC.
        if (unzCloseCurrentFile(zip) != UNZ_OK) read = false;
      }
      if (!read) {
        refuse(F::MemberData, kind);
        continue;
      }

      CheckedMember sound{kind, id, {}, {}};
      // The record's own identity must be the one its name gives.
      bool ownId = true;
      // An exam's id is compared after unpacking, further down; "cal" and "ave" go by their member
      // name alone.
      if (kind == "group") ownId = HasId<GroupRecord>(bytes, id);
      else if (kind == "patient") ownId = HasId<PatientRecord>(bytes, id);
      else if (kind == "eye") ownId = HasId<EyeRecord>(bytes, id);
      else if (kind == "clinic") ownId = HasId<ClinicRecord>(bytes, id);
      else if (kind == "physician") ownId = HasId<PhysicianRecord>(bytes, id);
      else if (kind == "operator") ownId = HasId<OperatorRecord>(bytes, id);
      if (!ownId) {
        refuse(F::RecordId, kind);
        continue;
      }
      // The first patient's name is kept for the messages. Only groups are read before patients,
      // so a refusal in a later kind can already name him.
      if (kind == "patient" && result.patient.IsEmpty()) {
        PatientRecord p;
        std::memcpy(&p, bytes.data(), sizeof p);
        result.patient = DecodeNonLatinName(FieldToString(p.firstName, sizeof p.firstName)) + L" " +
                         DecodeNonLatinName(FieldToString(p.lastName, sizeof p.lastName));
      } else if (kind == "cal") {
        const int size = (int)bytes.size();
        std::vector<BYTE> unpacked(sizeof(CCalibration));
        // A calibration must unpack to exactly one CCalibration. The unpacked copy serves only as
        // a check; the packed bytes are what gets stored.
        if (GetUnpackedSize(bytes.data(), size) != (int)sizeof(CCalibration)) {
          refuse(F::UnpackedSize, kind);
          continue;
        }
        if (!UnpackData(bytes.data(), size, unpacked.data(), (int)unpacked.size())) {
          refuse(F::Digest, kind);
          continue;
        }
      } else if (kind == "exam") {
        const int size = (int)bytes.size();
        const int unpackedSize = GetCheckedUnpackedSize(bytes.data(), size, EXAM_RECORD_MAX_SIZE);
        std::vector<BYTE> unpacked;
        // The vector stays empty when the size is refused or too small for the fixed part of an
        // exam, and the next test relies on that.
        if (unpackedSize >= EXAM_RECORD_FIXED_START) unpacked.resize((size_t)unpackedSize);
        if (unpacked.empty()) {
          refuse(F::UnpackedSize, kind);
          continue;
        }
        if (!UnpackData(bytes.data(), size, unpacked.data(), unpackedSize)) {
          refuse(F::Digest, kind);
          continue;
        }
        // This copy needs EXAM_RECORD_FIXED_START to be at least the 253 bytes of
        // ExamHeaderRecord.
        std::memcpy(&sound.header, unpacked.data(), sizeof sound.header);
        if (sound.header.examId != id) {
          refuse(F::RecordId, kind);
          continue;
        }
      }
      // The bytes are moved, not copied, so this has to come after the last check that reads them.
      sound.bytes = std::move(bytes);
      checked.push_back(std::move(sound));
    }
  }
  // Nothing inside the loops returns, so this one call closes the archive after a refusal as well.
  unzClose(zip);
  if (result.fault != F::None) return finish(result.fault);

  // An archive is one patient's: members of nobody would be stored loose, where nothing finds them.
  std::vector<GUID> owners;
  for (const CheckedMember& m : checked)
    if (m.kind == "patient") owners.push_back(m.id);
  if (owners.empty()) return finish(F::NoPatient);
  // This snapshot must be taken before the first save: the undo at the end uses it to tell new
  // patients from those already stored.
  const auto patientsBefore = LoadAll<PatientRecord>(m_GetPatientsCount, m_LoadPatients);
  auto wasStored = [&](const GUID& id) {
    return std::any_of(patientsBefore.begin(), patientsBefore.end(), [&](const PatientRecord& p) { return p.id == id; });
  };
  auto has = [](const std::vector<GUID>& ids, const GUID& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::vector<GUID> named;  // the calibrations the exams name
  for (const CheckedMember& m : checked) {
    if (m.kind != "exam") continue;
    // An exam may also belong to a patient who is not in the archive, as long as the database
    // already has him.
    if (!has(owners, m.header.patientId) && !wasStored(m.header.patientId)) {
      refuse(F::Orphan, "exam");
      return finish(F::Orphan);
    }
    named.push_back(m.header.calibrationId);
  }
  // A calibration is stored only for an exam that names it, so one that no exam in the archive
  // names is refused.
  for (const CheckedMember& m : checked)
    if (m.kind == "cal" && !has(named, m.id)) {
      refuse(F::Orphan, "cal");
      return finish(F::Orphan);
    }

  // What the patients held before, so that a refused save takes back only what this import added.
  std::vector<GUID> examsBefore;
  for (const GUID& owner : owners)
    for (const ExamHeaderRecord& h : LoadAllOf<ExamHeaderRecord>(owner, m_GetExamsCount, m_LoadExamHeaders))
      examsBefore.push_back(h.examId);


  // In the kinds' order: groups before the patients naming them, calibrations before exams.
  // The first refusal ends the stores.
  ++m_changes;
  std::vector<GUID> addedPatients, addedExams;
  bool eyeStored = false, allStored = true;
  for (const CheckedMember& m : checked) {
    const BYTE* b = m.bytes.data();
    const int size = (int)m.bytes.size();
    int ok = 1;
    // Pointing into the byte buffer works because the records are byte packed and need no
    // alignment, and their sizes were checked above.
    if (m.kind == "group") ok = m_SaveGroup(reinterpret_cast<const GroupRecord*>(b));
    else if (m.kind == "patient") ok = m_SavePatient(reinterpret_cast<const PatientRecord*>(b));
    else if (m.kind == "eye") ok = m_SaveEye(reinterpret_cast<const EyeRecord*>(b));
    else if (m.kind == "clinic") ok = m_SaveClinic(reinterpret_cast<const ClinicRecord*>(b));
    else if (m.kind == "physician") ok = m_SavePhysician(reinterpret_cast<const PhysicianRecord*>(b));
    else if (m.kind == "operator") ok = m_SaveOperator(reinterpret_cast<const OperatorRecord*>(b));
    else if (m.kind == "cal") ok = m_SaveCalibration(&m.id, b, size);
    else if (m.kind == "exam") ok = m_SaveExamHeader(&m.header) && m_SaveExam(&m.id, b, size);
    else if (m.kind == "ave") {
      CExamSideRecord side;
      std::memcpy(&side, b, sizeof side);
      SaveExamSideFile(side, GetExamSideFilePath(m.id));
    }
    // A header stored without its exam is taken back like a whole one.
    if (m.kind == "patient" && !wasStored(m.id)) addedPatients.push_back(m.id);
    if (m.kind == "exam" && !has(examsBefore, m.id)) addedExams.push_back(m.id);
    if (m.kind == "eye") eyeStored = true;
    if (!ok) {
      allStored = false;
      // The kind of the refused member goes into the outcome; members after it are not stored.
      result.member = m.kind;
      break;
    }
  }
  if (allStored) return finish(F::None);

  // Whole or nothing: a patient new to the database goes with everything the module keeps of
  // him (his eyes and exams); of one it held before, the exams this import added go. The side
  // records of those exams were written by this import alone.
  bool partial = false;
  // A module without DeletePatient, or one whose call fails, leaves the patient behind, which
  // counts as partial.
  for (const GUID& id : addedPatients)
    if (!m_DeletePatient || !m_DeletePatient(&id)) partial = true;
  for (const GUID& id : addedExams) {
    // Exams of a patient added here went with him above, so DeleteExam is called only for the
    // others. If new patient P has exams E1 and E2 and E2 is refused, P is deleted, neither exam
    // is deleted singly, and both side files are removed if present.
    bool withPatient = false;
    for (const CheckedMember& m : checked)
      if (m.kind == "exam" && m.id == id) withPatient = has(addedPatients, m.header.patientId);
    if (!withPatient && (!m_DeleteExam || !m_DeleteExam(&id))) partial = true;
    const CString side = GetExamSideFilePath(id);
    if (FileExists(side)) DeleteFile(side);
  }
  // Eyes of a patient held before were stored over his own: nothing takes that back.
  for (const GUID& owner : owners)
    if (!has(addedPatients, owner) && eyeStored) partial = true;
  // This flag chooses between "may be stored in part" and "Nothing ... was stored" in the failure
  // text.
  result.partial = partial;
  return finish(F::SaveRefused);
}
