// A patient archive of real exams taken on the simulated instrument, exported and imported from
// the patient page into a fresh database: a damaged exam keeps the whole patient out, a sound
// archive brings every record back byte for byte.
#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"
#include "tests/database/ArchiveMembers.h"

#include "app/MainWndHooks.h"
#include "foundation/GuidText.h"
#include "foundation/PackedRecord.h"
#include "platform/base/Time.h"


#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace apptest {
namespace {

using korvane::test::ArchiveMembers;
using korvane::test::ReadArchiveMembers;
using korvane::test::WriteArchiveMembers;

template <class Record>
std::vector<BYTE> Bytes(const Record* r, size_t n)
{
  const BYTE* p = reinterpret_cast<const BYTE*>(r);
  return std::vector<BYTE>(p, p + n * sizeof *r);
}

// Everything the module holds of one patient, as the module returns it.
struct StoredPatient {
  std::vector<BYTE> patient, eyes, headers;
  std::map<std::string, std::vector<BYTE>> exams, calibrations;
  bool operator==(const StoredPatient&) const = default;
};

StoredPatient ReadStored(const GUID& id)
{
  CDatabase& db = theDatabase;
  StoredPatient s;
  std::vector<PatientRecord> patients((size_t)std::max(0, db.m_GetPatientsCount()));
  if (!patients.empty() && db.m_LoadPatients(patients.data()))
    for (const PatientRecord& p : patients)
      if (p.id == id) s.patient = Bytes(&p, 1);
  std::vector<EyeRecord> eyes((size_t)std::max(0, db.m_GetEyesCount(&id)));
  if (!eyes.empty() && db.m_LoadEyes(&id, eyes.data())) s.eyes = Bytes(eyes.data(), eyes.size());
  std::vector<ExamHeaderRecord> headers((size_t)std::max(0, db.m_GetExamsCount(&id)));
  if (!headers.empty() && db.m_LoadExamHeaders(&id, headers.data())) s.headers = Bytes(headers.data(), headers.size());
  for (const ExamHeaderRecord& h : headers) {
    std::vector<BYTE> exam((size_t)std::max(0, db.m_GetExamSize(&h.examId)));
    if (!exam.empty() && db.m_LoadExam(&h.examId, exam.data(), (int)exam.size())) s.exams[GuidString(h.examId).ToUtf8()] = exam;
    std::vector<BYTE> cal((size_t)std::max(0, db.m_GetCalibrationSize(&h.calibrationId)));
    if (!cal.empty() && db.m_LoadCalibration(&h.calibrationId, cal.data(), (int)cal.size()))
      s.calibrations[GuidString(h.calibrationId).ToUtf8()] = cal;
  }
  return s;
}

class PatientArchiveImportTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    // Taken before the program starts: the taking resets the simulator.
    SimulatedWF();
    SimulatedCT();
    Start();
    ASSERT_NE(main, nullptr);
  }
  // A patient with both eyes, a wavefront exam of OD and a topography exam of OS.
  CPatient StoreExaminedPatient()
  {
    CPatient p;
    p.firstName = L"Ivo";
    p.lastName = L"Whole";
    p.birthYear = 1961;
    p.birthMonth = 7;
    p.birthDay = 2;
    p.sex = 1;
    p.note = L"two exams";
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    for (int e = 1; e <= 2; ++e) {
      CEye eye;
      eye.patientId = p.id;
      eye.eye = e;
      eye.k1 = 42.5 + e;
      eye.manifestSphere = -1.25 * e;
      EXPECT_EQ(theDatabase.SaveEye(eye), 1);
    }
    CWFExam wf = SimulatedWF();
    wf.m_header.patientId = p.id;
    wf.m_header.eye = 1;
    wf.m_header.hour = 9;
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    CCTExam ct = SimulatedCT();
    ct.m_header.patientId = p.id;
    ct.m_header.eye = 2;
    ct.m_header.hour = 10;
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return p;
  }
  // Export Patients on the patient's row into the folder; the archive written there.
  CString Export(const CPatient& p, const CString& folder)
  {
    main->m_CurrentPatient = p;
    main->OnRefreshDatabase();
    CreateDirectoryTree(folder);
    {
      ui::UiScript script;
      script.AnswerFolder(folder);
      RunMainWndCommandHook(*main, 1005);
    }
    const std::vector<CString> zips = ListFolder(folder, L"*.zip");
    return zips.size() == 1 ? folder + L"\\" + zips[0] : CString();
  }
  void Import(const CString& file)
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerFile({file});
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
  // The program started again on an empty database of its own.
  void RestartOnFreshDatabase()
  {
    Stop();
    CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Data\\Fresh"));
    WritePrivateProfileString(L"Halden 6.2.0", L"Database Folder", L"C:\\Halden\\Data\\Fresh",
                              L"C:\\Halden\\Halden620sys.ini");
    Start();
    ASSERT_NE(main, nullptr);
    theDatabase.LoadPatients();
    ASSERT_EQ(theDatabase.m_patients.GetCount(), 0);
  }
  GUID SelectedPatient()
  {
    CXPListCtrla& list = main->m_PatientList;
    const int r = list.GetNextItem(-1, LVNI_SELECTED);
    return r < 0 ? GUID_NULL : theDatabase.m_patients[(int)list.GetItemData(r)].id;
  }
};

TEST_F(PatientArchiveImportTest, ADamagedSecondExamKeepsThePatientOutAndASoundArchiveComesInWhole)
{
  const CPatient p = StoreExaminedPatient();
  const StoredPatient original = ReadStored(p.id);
  ASSERT_EQ(original.exams.size(), 2u);
  ASSERT_EQ(original.eyes.size(), 2 * sizeof(EyeRecord));
  const CString archive = Export(p, L"C:\\Halden\\Export");
  ASSERT_FALSE(archive.IsEmpty());
  const CString name = archive.Mid(archive.ReverseFind(L'\\') + 1);
  EXPECT_EQ(name, L"Ivo Whole " + GuidString(p.id) + L".zip");

  // The same archive, its second exam member damaged inside its packed record.
  ArchiveMembers members = ReadArchiveMembers(archive);
  int exams = 0;
  // A dark picture deflates to long runs, and a changed match distance inside a run can decode
  // to the same bytes: the damage is moved on until the record really reads otherwise.
  const auto unpacks = [](const std::vector<BYTE>& packed) {
    const int size = GetUnpackedSize(packed.data(), (int)packed.size());
    std::vector<BYTE> out((size_t)std::max(size, 1));
    return size > 0 && UnpackData(packed.data(), (int)packed.size(), out.data(), size) == 1;
  };
  bool damagedForReal = false;
  for (auto& [member, bytes] : members)
    if (member.size() > 5 && member.compare(member.size() - 5, 5, ".exam") == 0 && ++exams == 2)
      for (size_t at = bytes.size() / 2; at + 16 < bytes.size() && !damagedForReal; ++at) {
        bytes[at] ^= 0x5A;
        damagedForReal = !unpacks(bytes);
        if (!damagedForReal) bytes[at] ^= 0x5A;
      }
  ASSERT_EQ(exams, 2);
  ASSERT_TRUE(damagedForReal);
  const CString damaged = L"C:\\Halden\\Damaged\\" + name;
  CreateDirectoryTree(L"C:\\Halden\\Damaged");
  ASSERT_TRUE(WriteArchiveMembers(damaged, members));

  RestartOnFreshDatabase();
  boxes.Clear();
  Import(damaged);
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().text, L"Failed to import 1 patient.\n\n'" + name +
                                           L"' was not imported: a damaged exam record in it. Nothing of patient "
                                           L"'Ivo Whole' was stored.");
  for (const MessageBoxRequest& b : boxes.Boxes()) EXPECT_EQ(b.text.Find(L"Successully"), -1) << b.text.ToUtf8();
  EXPECT_EQ(main->m_PatientList.GetItemCount(), 0);
  EXPECT_EQ(ReadStored(p.id), StoredPatient{}) << "nothing of the patient: no record, eye, exam or calibration";

  boxes.Clear();
  Import(archive);
  std::vector<CString> texts;
  for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, std::vector<CString>{L"Successully imported 1 patient."});
  ASSERT_EQ(main->m_PatientList.GetItemCount(), 1);
  EXPECT_EQ(SelectedPatient(), p.id);
  EXPECT_TRUE(ReadStored(p.id) == original) << "every record as it was stored, byte for byte";
}

// The date a member carries, as unzip shows it: year, month (1-12), day (1-31).
std::vector<std::vector<int>> MemberDates(const CString& path)
{
  std::vector<std::vector<int>> dates;
  unzFile zip = unzOpen64(MapPath(path).c_str());
  if (!zip) return dates;
  for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    const uint32_t dos = (uint32_t)(info.dosDate >> 16);
    dates.push_back({(int)(dos >> 9) + 1980, (int)((dos >> 5) & 15), (int)(dos & 31)});
  }
  unzClose(zip);
  return dates;
}

TEST_F(PatientArchiveImportTest, AnArchiveOfNoPatientOrOneTheDatabaseRefusesStoresNothing)
{
  const CPatient p = StoreExaminedPatient();
  const CString archive = Export(p, L"C:\\Halden\\Export");
  ASSERT_FALSE(archive.IsEmpty());
  const CString name = archive.Mid(archive.ReverseFind(L'\\') + 1);
  // Every member dated the day it was written.
  SYSTEMTIME today{};
  GetLocalTime(&today);
  const std::vector<std::vector<int>> dates = MemberDates(archive);
  ASSERT_FALSE(dates.empty());
  for (const std::vector<int>& d : dates)
    EXPECT_EQ(d, (std::vector<int>{today.wYear, today.wMonth, today.wDay})) << "unzip shows no day 0";

  RestartOnFreshDatabase();
  // Photos in a zip file: no patient, so nothing of it, and the box names the file.
  const CString photos = L"C:\\Halden\\Export\\photos.zip";
  ASSERT_TRUE(WriteArchiveMembers(photos, {{"eye1.jpg", std::vector<BYTE>(300, 0xD8)}, {"eye2.jpg", {1, 2, 3}}}));
  // Exams without their patient, as a forged archive would hold them: stored loose they would
  // belong to nobody.
  ArchiveMembers loose;
  for (const auto& member : ReadArchiveMembers(archive))
    if (member.first.find(".patient") == std::string::npos) loose.push_back(member);
  const CString orphans = L"C:\\Halden\\Export\\orphans.zip";
  ASSERT_TRUE(WriteArchiveMembers(orphans, loose));
  for (const auto& [file, why] : {std::pair{photos, L"it holds no patient"}, std::pair{orphans, L"it holds no patient"}}) {
    boxes.Clear();
    Import(file);
    std::vector<CString> texts;
    for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, std::vector<CString>{L"Failed to import 1 patient.\n\n'" + file.Mid(file.ReverseFind(L'\\') + 1) +
                                          L"' was not imported: " + why + L". Nothing of it was stored."});
    EXPECT_EQ(theDatabase.m_GetPatientsCount(), 0);
    EXPECT_EQ(theDatabase.m_GetExamsCount(&p.id), 0);
  }

  // The module refuses the second exam: what it took of the patient before goes again.
  static int s_exams;
  s_exams = 0;
  const PFN_SaveExam save = theDatabase.m_SaveExam;
  static PFN_SaveExam s_save;
  s_save = save;
  theDatabase.m_SaveExam = [](const GUID* id, const void* bytes, int size) {
    return ++s_exams == 2 ? 0 : s_save(id, bytes, size);
  };
  boxes.Clear();
  Import(archive);
  theDatabase.m_SaveExam = save;
  EXPECT_EQ(s_exams, 2);
  std::vector<CString> texts;
  for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, std::vector<CString>{L"Failed to import 1 patient.\n\n'" + name +
                                        L"' was not imported: the database did not store all of it. Nothing of "
                                        L"patient 'Ivo Whole' was stored."});
  EXPECT_EQ(ReadStored(p.id), StoredPatient{}) << "no record, eye or exam of the patient";
  EXPECT_EQ(main->m_PatientList.GetItemCount(), 0);
}

}  // namespace
}  // namespace apptest
