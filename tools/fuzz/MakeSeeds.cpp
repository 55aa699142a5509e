// Writes the committed corpus of the fuzz targets: for each target a valid input that the
// program writes itself, and the hostile inputs that once broke its parser.
//   fuzz_make_seeds <corpus folder>
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamRecord.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "foundation/GuidText.h"
#include "foundation/PackedRecord.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/Time.h"
#include "settings/ColorScale.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/fuzz/ScratchDatabase.h"

#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_out;

void Put(const std::string& target, const std::string& name, const std::vector<BYTE>& bytes)
{
  std::filesystem::create_directories(g_out + "/" + target);
  std::ofstream(g_out + "/" + target + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

void PutFile(const std::string& target, const std::string& name, const CString& path)
{
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) {
    std::fprintf(stderr, "%s: nothing written at %s\n", target.c_str(), MapPath(path).c_str());
    std::exit(1);
  }
  Put(target, name, bytes);
}

void PutInt(std::vector<BYTE>& r, size_t offset, int32_t v) { std::memcpy(r.data() + offset, &v, 4); }

// A hostile packed record: the same bytes claiming another unpacked size.
void Claim(std::vector<BYTE>& packed, uint32_t claim)
{
  for (size_t i = 0; i + 28 <= packed.size(); ++i) {
    if (packed[i] != 'P' || packed[i + 1] != 'K') continue;
    if (packed[i + 2] == 3 && packed[i + 3] == 4) std::memcpy(&packed[i + 22], &claim, 4);
    if (packed[i + 2] == 1 && packed[i + 3] == 2) std::memcpy(&packed[i + 24], &claim, 4);
  }
}

std::vector<BYTE> Pack(const std::vector<BYTE>& record)
{
  std::vector<BYTE> packed(record.size() + record.size() / 64 + 4096);
  int size = 0;
  if (!PackData(record.data(), (int)record.size(), packed.data(), (int)packed.size(), size)) std::exit(1);
  packed.resize((size_t)size);
  return packed;
}

void MakeWavefront(CWFExam& exam)
{
  CoCreateGuid(&exam.m_header.examId);
  CoCreateGuid(&exam.m_header.patientId);
  CoCreateGuid(&exam.m_calibration.id);
  exam.m_header.calibrationId = exam.m_calibration.id;
  exam.m_header.type = 1;
  exam.m_header.year = 2024;
  exam.m_header.month = 3;
  exam.m_header.day = 14;
  exam.m_scanDiameter = 6000.0;
  exam.m_signalStorage = 0;
  for (int i = 0; i < 2; ++i) {
    CScanPoint p;
    p.m_shot = i;
    p.m_r = 1000.0 * (i + 1);
    p.m_angle = 0.5 * i;
    p.m_dx = 0.25;
    p.m_dy = -0.5;
    exam.m_points.AddTail(&p);
  }
}

std::vector<BYTE> ZipOf(const std::vector<std::pair<std::string, std::vector<BYTE>>>& members)
{
  const CString path = L"C:\\Import\\made.zip";
  CreateDirectoryTree(L"C:\\Import");
  zipFile zip = zipOpen(MapPath(path).c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    zipWriteInFileInZip(zip, bytes.data(), (unsigned)bytes.size());
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::vector<BYTE> bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

// The seeds program has no fuzz entry point of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
    return 2;
  }
  g_out = argv[1];
  fuzz::Prepare();
  CreateDirectoryTree(L"C:\\Halden\\Data");
  const SYSTEMTIME written = {2025, 1, 0, 2, 3, 4, 5, 0};

  // Packed records: a side record as the program stores it, and one claiming 2 GiB.
  CExamSideRecord side{};
  side.zernike[4] = 1.25;
  SaveExamSideFile(side, L"C:\\Halden\\Data\\side");
  PutFile("packed_record", "seed-side-record", L"C:\\Halden\\Data\\side");
  std::vector<BYTE> sideBytes;
  ReadWholeFile(L"C:\\Halden\\Data\\side", sideBytes);
  Claim(sideBytes, 0x7FFFFFFF);
  Put("packed_record", "hostile-huge-claim", sideBytes);

  // Settings files and palettes as the program saves them.
  SaveSettingsFile(L"C:\\Halden\\settings620");
  PutFile("settings_file", "seed-settings620", L"C:\\Halden\\settings620");
  SaveNewSettingsFile(L"C:\\Halden\\newsettings620");
  PutFile("new_settings_file", "seed-newsettings620", L"C:\\Halden\\newsettings620");
  CColorScale scale{};
  scale.count = 3;
  scale.colors[0] = 0x0000FF;
  scale.colors[1] = 0x00FF00;
  scale.colors[2] = 0xFF0000;
  scale.SaveToFile(L"C:\\Halden\\palette.txt");
  PutFile("color_scale_file", "seed-palette", L"C:\\Halden\\palette.txt");

  // Exam records: a wavefront and a topography record, and the hostile ones.
  CWFExam wf;
  MakeWavefront(wf);
  std::vector<BYTE> record;
  WriteWFExamRecord(wf, written, record);
  Put("exam_record", "seed-wavefront", record);
  std::vector<BYTE> tiny(322, 0);
  PutInt(tiny, 253, 68);
  PutInt(tiny, 305, 7);
  PutInt(tiny, 309, 0x7FFFFFFF);
  Put("exam_record", "hostile-unknown-point-form", tiny);
  std::vector<BYTE> counted = record;
  PutInt(counted, 309, 0x7FFFFFFF);
  Put("exam_record", "hostile-point-count", counted);
  Put("exam_record", "hostile-truncated", std::vector<BYTE>(record.begin(), record.begin() + 3000));
  CCTExam ct;
  ct.m_header.type = 2;
  ct.m_eyeImage.m_width = 8;
  ct.m_eyeImage.m_height = 8;
  ct.m_eyeImage.m_pixels.Create(8, CBasicImage::GetStride(8));
  std::vector<BYTE> topography;
  WriteCTExamRecord(ct, written, topography);
  Put("exam_record", "seed-topography", topography);

  // The ini and the registry store as the program writes them.
  g_MainFolder.Empty();
  LoadSystemConfig();
  PutFile("ini", "seed-system-ini", g_SystemIniPath);
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Halden Technologies\\Korvane50", &key);
  const wchar_t folder[] = L"C:\\Halden";
  RegSetValueEx(key, L"Main Folder", REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  const DWORD two = 2;
  RegSetValueEx(key, L"Database Type", REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
  const BYTE blob[] = {0, 0xFF, 0x10};
  RegSetValueEx(key, L"Blob", REG_BINARY, blob, sizeof blob);
  RegCloseKey(key);
  PutFile("registry", "seed-machine-store", CString((std::string(getenv("KORVANE_ROOT")) + "/registry/HKLM.reg").c_str()));

  // Filters as the modules build them.
  const std::string filter = "PersonID = {a} AND Height = 1.5\nID ASC";
  Put("dao_filter", "seed-filter", std::vector<BYTE>(filter.begin(), filter.end()));

  // A patient archive exported from a scratch database, and one whose exam claims 2 GiB.
  const bool open = fuzz::OpenScratchDatabase(L"C:\\Data\\Seeds");
  CPatient patient;
  patient.firstName = L"Ann";
  patient.lastName = L"Lee";
  if (!open || !theDatabase.SavePatient(patient)) {
    std::fprintf(stderr, "the scratch database did not open\n");
    return 1;
  }
  wf.m_header.patientId = patient.id;
  theDatabase.SaveExam(wf);
  CreateDirectoryTree(L"C:\\Export");
  if (!theDatabase.ExportPatientArchive(patient.id, L"C:\\Export")) return 1;
  const std::vector<CString> archives = ListFolder(L"C:\\Export", L"*.zip");
  if (archives.size() != 1) return 1;
  PutFile("patient_archive", "seed-archive", L"C:\\Export\\" + archives[0]);
  theDatabase.Close();

  std::vector<BYTE> packed = Pack(record);
  Claim(packed, 0x7FFFFFFF);
  CString examName;
  GuidToString(wf.m_header.examId, examName);
  CString patientName;
  GuidToString(patient.id, patientName);
  PatientRecord patientRecord{};
  patientRecord.id = patient.id;
  const BYTE* p = reinterpret_cast<const BYTE*>(&patientRecord);
  Put("patient_archive", "hostile-huge-exam",
      ZipOf({{patientName.ToAnsi().str() + ".patient", std::vector<BYTE>(p, p + sizeof patientRecord)},
             {examName.ToAnsi().str() + ".exam", packed}}));
  std::printf("corpus written to %s\n", g_out.c_str());
  return 0;
}
