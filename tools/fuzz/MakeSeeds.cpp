// Writes the committed corpus of the fuzz targets: for each target a valid input that the
// program writes itself, and the hostile inputs that once broke its parser.
//   fuzz_make_seeds <corpus folder> [target ...]   (only the targets named, when any are)
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamRecord.h"
#include "device/Calibration.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "exam/ZernikeSurface.h"
#include "foundation/GuidText.h"
#include "foundation/PackedRecord.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/Time.h"
#include "platform/dicomtk/DicomToolkit.h"
#include "platform/excel/XlsxBook.h"
#include "settings/ColorScale.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/fuzz/ScratchDatabase.h"
#include "tests/excel/HostileWorkbook.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_out;
// Empty means that no target was named and all of them are written.
std::vector<std::string> g_only;

// The choice of targets is applied only here. Seeds for the other targets are still built, and
// then dropped without touching the corpus. A file of the same name is replaced.
void Put(const std::string& target, const std::string& name, const std::vector<BYTE>& bytes)
{
  if (!g_only.empty() && std::find(g_only.begin(), g_only.end(), target) == g_only.end()) return;
  std::filesystem::create_directories(g_out + "/" + target);
  std::ofstream(g_out + "/" + target + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// The file is read before Put looks at the chosen targets, so a missing file ends the whole
// program even when its target was not asked for.
void PutFile(const std::string& target, const std::string& name, const CString& path)
{
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) {
    std::fprintf(stderr, "%s: nothing written at %s\n", target.c_str(), MapPath(path).c_str());
    std::exit(1);
  }
  Put(target, name, bytes);
}

// Copying bytes allows offsets that are not aligned, such as 253. The caller must make sure that
// offset + 4 lies within the record.
void PutInt(std::vector<BYTE>& r, size_t offset, int32_t v) { std::memcpy(r.data() + offset, &v, 4); }

// A hostile packed record: the same bytes claiming another unpacked size.
void Claim(std::vector<BYTE>& packed, uint32_t claim)
{
  // The furthest field written starts at i + 24 and is 4 bytes long, so 28 bytes must remain from
  // i.
  for (size_t i = 0; i + 28 <= packed.size(); ++i) {
    if (packed[i] != 'P' || packed[i + 1] != 'K') continue;
    // A zip archive states the unpacked size twice: 22 bytes into the local header (PK 3 4) and 24
    // bytes into the central directory entry (PK 1 2). Both are changed so that a reader gets the
    // same false size from either one.
    if (packed[i + 2] == 3 && packed[i + 3] == 4) std::memcpy(&packed[i + 22], &claim, 4);
    if (packed[i + 2] == 1 && packed[i + 3] == 2) std::memcpy(&packed[i + 24], &claim, 4);
  }
}

std::vector<BYTE> Pack(const std::vector<BYTE>& record)
{
  // Data that does not compress can grow, and the container adds headers, so the buffer gets a
  // 64th more plus 4096 bytes: 6400 bytes of input get 10596. It is cut to the size PackData
  // reports afterwards.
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
  // The header refers to the calibration the exam itself carries, so the two ids must be equal.
  exam.m_header.calibrationId = exam.m_calibration.id;
  exam.m_header.type = 1;
  exam.m_header.year = 2024;
  exam.m_header.month = 3;
  exam.m_header.day = 14;
  exam.m_scanDiameter = 6000.0;
  exam.m_signalStorage = 0;
  // Two points that differ in shot, radius and angle: shot 0 at 1000 and 0, shot 1 at 2000 and
  // 0.5.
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

// The archive is built as a file under the scratch root and read back as bytes. Each call creates
// the same path anew, so the result must be read before the next call.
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


// Puts the selector byte in front. The calibration and DICOM targets look at the first byte to
// choose their branch and hand the rest to the parser.
std::vector<BYTE> Tagged(BYTE mode, const std::vector<BYTE>& bytes)
{
  std::vector<BYTE> out{mode};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// Calibration records: a calibrated instrument as a .cal file (mode 0) and as the data flash
// (mode 1: count, then the packed record), and the same with values no instrument has.
void MakeCalibrationSeeds()
{
  auto cal = std::make_unique<CCalibration>();
  cal->SetDefaults();
  CoCreateGuid(&cal->id);
  std::strcpy(cal->serialNumber, "SEED-0001");
  // The table rises evenly by 650: entry 0 is 1500, entry 10 is 8000 and entry 12 is 9300. The
  // order seed below depends on this.
  for (int k = 0; k < CCalibration::kOptometerPoints; ++k) cal->optometerTable[k] = 8000 + 650 * (k - 10);
  // Radii grow from ring to ring within each ball: ball 1, ring 2 gets 300 + 300 + 10 = 610 on
  // every meridian. Rings from ringCount on get 1e9, far outside the used values.
  for (int b = 0; b < CCalibration::kBalls; ++b)
    for (int r = 0; r < CCalibration::kRings; ++r)
      for (int m = 0; m < CCalibration::kMeridians; ++m)
        cal->ringRadius[b][r][m] = r < cal->ringCount ? 300.0 + 150.0 * r + 10.0 * b : 1e9;
  // Writes one calibration in both forms the target accepts, from the same packed bytes, so that a
  // bad value reaches the file path and the flash path alike.
  auto both = [](const std::string& name, const CCalibration& c) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&c);
    const std::vector<BYTE> packed = Pack(std::vector<BYTE>(p, p + sizeof(CCalibration)));
    Put("calibration_record", name + "-cal", Tagged(0, packed));
    // The flash form starts with the packed size as a 4-byte count. The selector byte comes before
    // that and is not part of the flash.
    std::vector<BYTE> flash(4);
    const int32_t count = (int32_t)packed.size();
    std::memcpy(flash.data(), &count, 4);
    flash.insert(flash.end(), packed.begin(), packed.end());
    Put("calibration_record", name + "-flash", Tagged(1, flash));
  };
  both("seed", *cal);
  // The copy is set back to the good calibration before each case, so that one seed does not
  // inherit the bad values of another.
  auto spoiled = std::make_unique<CCalibration>(*cal);
  spoiled->aodXHzPerMicron = 2000000000;
  both("hostile-hz-per-micron", *spoiled);
  *spoiled = *cal;
  // Entry 12 lies between 8650 and 9950 in the good table, so this value breaks the rising order
  // at a single place.
  spoiled->optometerTable[12] = -900000;
  both("hostile-optometer-order", *spoiled);
  *spoiled = *cal;
  // Comparisons with NaN are false, so a check that only rejects values below or above a limit
  // lets this one through. A single meridian is enough to test that.
  spoiled->ringRadius[2][4][180] = std::nan("");
  both("hostile-nan-ring", *spoiled);
  *spoiled = *cal;
  // Ball 0 now runs inward, with 6000 for ring 0, 5800 for ring 1 and so on, while the other balls
  // keep their rising radii.
  for (int r = 0; r < spoiled->ringCount; ++r)
    for (double& v : spoiled->ringRadius[0][r]) v = 6000.0 - 200.0 * r;
  both("hostile-decreasing-rings", *spoiled);
  *spoiled = *cal;
  spoiled->videoWidth = 2000000000;
  spoiled->ladExposureTime = -1;
  both("hostile-video-width", *spoiled);
}

// The coefficient file as the program saves a surface.
void MakeZernikeSeeds()
{
  CZernikeSurface surface;
  surface.m_r = 3000.0;
  surface.m_c[3] = 0.0002;
  surface.m_c[4] = -0.0011;
  surface.m_c[12] = 0.00005;
  surface.SaveToTextFile(L"C:\\Halden\\coefficients.txt");
  PutFile("zernike_text", "seed-coefficients", L"C:\\Halden\\coefficients.txt");
  // After the first line come pairs of a term number and a value. They include a negative term
  // number, one beyond the signed 64-bit range, a NaN, and values of 1e308, near the limit of a
  // double, where a sum or product soon overflows.
  const std::string hostile = "8.0\n44 1e308\n-1 5\n45 2\n3 nan\n4 -1e308\n9999999999999999999 1\n";
  Put("zernike_text", "hostile-out-of-range-terms", std::vector<BYTE>(hostile.begin(), hostile.end()));
}

// A data set element by element, explicit VR little endian, with lengths as given.
struct RawDataSet {
  std::vector<BYTE> bytes;
  // The low byte goes first whatever the host's byte order is. Long builds on this with the low
  // half first, so 0x7FFFFFFF becomes FF FF FF 7F.
  void Short(uint16_t v)
  {
    bytes.push_back((BYTE)v);
    bytes.push_back((BYTE)(v >> 8));
  }
  void Long(uint32_t v)
  {
    Short((uint16_t)v);
    Short((uint16_t)(v >> 16));
  }
  // A claim of 0 or more replaces the true length in the header, while the value's bytes are
  // written as they are. The claim is 64 bits wide so that 0xFFFFFFFF, the undefined length, stays
  // distinct from -1, which means no claim.
  void Element(uint16_t group, uint16_t element, const char* vr, const std::string& value, int64_t claim = -1)
  {
    Short(group);
    Short(element);
    bytes.push_back((BYTE)vr[0]);
    bytes.push_back((BYTE)vr[1]);
    const uint32_t length = claim >= 0 ? (uint32_t)claim : (uint32_t)value.size();
    // In explicit VR these types have two reserved bytes and a 32-bit length. The others have a
    // 16-bit length, so their values and claims must stay below 65536.
    if (std::string("OB OW SQ UN UT").find(vr) != std::string::npos) {
      Short(0);
      Long(length);
    } else {
      Short((uint16_t)length);
    }
    bytes.insert(bytes.end(), value.begin(), value.end());
  }
  // Preamble and meta information naming explicit VR little endian.
  static RawDataSet WithMeta()
  {
    RawDataSet d;
    d.bytes.assign(128, 0);
    for (char c : std::string("DICM")) d.bytes.push_back((BYTE)c);
    RawDataSet group;
    // The identifier has 19 characters and is padded with a zero byte to the even length DICOM
    // requires. The count of 20 must be given, because a string built from the literal alone would
    // stop at that zero.
    group.Element(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20));
    // The group length comes first but is known only once the group is built, so it is written as
    // four zero bytes.
    d.Element(0x0002, 0x0000, "UL", std::string("\0\0\0\0", 4));
    const uint32_t n = (uint32_t)group.bytes.size();
    // These last four bytes are the value of the length element just written. The group is one
    // element of 4 + 2 + 2 + 20 = 28 bytes, so n is 28. This must happen before the group is
    // appended, while the value is still at the end.
    std::memcpy(&d.bytes[d.bytes.size() - 4], &n, 4);
    d.bytes.insert(d.bytes.end(), group.bytes.begin(), group.bytes.end());
    return d;
  }
};

// DICOM files as the program writes them (mode 0, the import) and worklist matches in several
// character sets (mode 1), and data sets that claim 2 GiB or repeat their character sets.
void MakeDicomSeeds()
{
  DicomDataSet set;
  DicomElement e;
  const struct {
    uint32_t tag;
    const wchar_t* value;
  } values[] = {
      {DicomTag(0x0010, 0x0010), L"M\u00fcller^Zo\u00eb^Ana"}, {DicomTag(0x0010, 0x0020), L"P0001"},
      {DicomTag(0x0010, 0x1000), L"{6B29FC40-CA47-1067-B31D-00DD010662DA}"}, {DicomTag(0x0010, 0x0030), L"19610409"},
      {DicomTag(0x0010, 0x0040), L"F"}, {DicomTag(0x0008, 0x0070), L"Halden"},
      {DicomTag(0x0008, 0x1030), L"Wavefront"}, {DicomTag(0x0008, 0x0060), L"OPM"},
  };
  for (const auto& v : values) {
    e.SetTag(v.tag);
    e.SetValue(CString(v.value));
    set.Insert(e);
  }
  set.Save(L"C:\\Halden\\patient.dcm");
  std::vector<BYTE> file;
  ReadWholeFile(L"C:\\Halden\\patient.dcm", file);
  Put("dicom_import", "seed-patient", Tagged(0, file));
  // The same data set serves both branches of the target: once as an imported file and once as a
  // worklist match.
  Put("dicom_import", "seed-worklist-latin1", Tagged(1, file));

  const struct {
    const char* name;
    std::string charset, patient;
  } sets[] = {
      {"seed-worklist-utf8", "ISO_IR 192", "M\xc3\xbcller^Zo\xc3\xab"},
      {"seed-worklist-japanese", "\\ISO 2022 IR 87", "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B"},
      {"seed-worklist-chinese", "GB18030", "Wang^\xcd\xf5"},
      {"hostile-worklist-charsets", "ISO 2022 IR 87\\ISO 2022 IR 159\\ISO 2022 IR 87\\NO SUCH SET\\",
       "\x1b$B\x1b$(D\x1b(J\x1b-A^\xff\xfe\x1b"},
  };
  for (const auto& s : sets) {
    RawDataSet d = RawDataSet::WithMeta();
    // DICOM values have an even length, so an odd one gets a trailing space: GB18030 has 7
    // characters and is written as 8, while ISO_IR 192 has 10 and stays as it is.
    d.Element(0x0008, 0x0005, "CS", s.charset + (s.charset.size() % 2 ? " " : ""));
    d.Element(0x0010, 0x0010, "PN", s.patient + (s.patient.size() % 2 ? " " : ""));
    d.Element(0x0010, 0x0020, "LO", "P0001 ");
    d.Element(0x0010, 0x0030, "DA", "19610409");
    // The scheduled step, repeated: items of undefined length, each ended, and the sequence too.
    d.Element(0x0040, 0x0100, "SQ", "", 0xFFFFFFFF);
    for (int i = 0; i < 3; ++i) {
      // Item and delimiter tags have no VR, only a tag and a 32-bit length, so they are written by
      // hand and not through Element. This one opens an item of undefined length.
      d.Short(0xFFFE);
      d.Short(0xE000);
      d.Long(0xFFFFFFFF);
      d.Element(0x0008, 0x0060, "CS", "OPM ");
      d.Element(0x0040, 0x0001, "AE", "KORVANE ");
      // Closes the item. With an undefined length, this delimiter is all that tells a reader where
      // the item ends.
      d.Short(0xFFFE);
      d.Short(0xE00D);
      d.Long(0);
    }
    // Closes the sequence, whose length was also given as undefined.
    d.Short(0xFFFE);
    d.Short(0xE0DD);
    d.Long(0);
    Put("dicom_import", s.name, Tagged(1, d.bytes));
  }
  // Elements that claim 2 GiB, in the file the import reads and in a match.
  for (BYTE mode : {0, 1}) {
    RawDataSet d = RawDataSet::WithMeta();
    d.Element(0x0010, 0x0020, "LO", "P0001 ");
    // The name is written as UN because that type has a 32-bit length field; the 16-bit field of
    // PN could not hold this claim. Only 10 bytes follow it.
    d.Element(0x0010, 0x0010, "UN", "Smith^John", 0x7FFFFFFF);
    Put("dicom_import", mode ? "hostile-worklist-huge-claim" : "hostile-huge-claim", Tagged(mode, d.bytes));
  }
}

// A record workbook as the program writes it, and one whose sheet part inflates to 600 MiB.
void MakeWorkbookSeeds()
{
  CXlsxBook book;
  book.CreateNew("WF Exam Report");
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 5; ++c) book.SetText(0, r, c, r == 1 ? "Header" : std::to_string(r * c) + ".25");
  // Save takes the host path, while ReadWholeFile below takes the program path; both mean the same
  // file.
  const std::string record = MapPath(L"C:\\Halden\\record.xlsx");
  book.Save(record);
  std::vector<BYTE> bytes;
  ReadWholeFile(L"C:\\Halden\\record.xlsx", bytes);
  Put("workbook_append", "seed-record", Tagged(0, bytes));
  // Works on the record just saved and changes its sheet part, so the good bytes must be read and
  // stored before this call. The filler is 600 x 1,048,576 = 629,145,600 bytes once inflated.
  exceltest::WriteHostileWorkbook(
      record, {{"xl/worksheets/sheet1.xml",
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
                size_t(600) << 20, "</sheetData></worksheet>"}});
  ReadWholeFile(L"C:\\Halden\\record.xlsx", bytes);
  Put("workbook_append", "hostile-600-mib-sheet", Tagged(0, bytes));
}

}  // namespace

// The seeds program has no fuzz entry point of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder> [target ...]\n");
    return 2;
  }
  g_out = argv[1];
  for (int i = 2; i < argc; ++i) g_only.push_back(argv[i]);
  // Must come before the first program path is used, since it sets up the scratch root under which
  // the files below are made.
  fuzz::Prepare();
  // This also makes C:\Halden, where the settings, palette, coefficient, DICOM and workbook files
  // are written later.
  CreateDirectoryTree(L"C:\\Halden\\Data");
  // The third field is the day of the week, so this reads 2 January 2025, 03:04:05. A fixed time
  // keeps the clock out of the exam records.
  const SYSTEMTIME written = {2025, 1, 0, 2, 3, 4, 5, 0};

  // Packed records: a side record as the program stores it, and one claiming 2 GiB.
  CExamSideRecord side{};
  side.zernike[4] = 1.25;
  SaveExamSideFile(side, L"C:\\Halden\\Data\\side");
  PutFile("packed_record", "seed-side-record", L"C:\\Halden\\Data\\side");
  std::vector<BYTE> sideBytes;
  // The bad seed is made from the bytes of the good one, so the two differ only in the size they
  // claim.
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
  // A record of 322 zero bytes with three numbers set by offset, the last of them ending at byte
  // 313. The offsets follow the layout of the exam record, so a change to that layout must be
  // carried over here.
  std::vector<BYTE> tiny(322, 0);
  PutInt(tiny, 253, 68);
  PutInt(tiny, 305, 7);
  PutInt(tiny, 309, 0x7FFFFFFF);
  Put("exam_record", "hostile-unknown-point-form", tiny);
  // A full valid record in which only the four bytes at offset 309 differ, so a reader gets
  // through everything before them.
  std::vector<BYTE> counted = record;
  PutInt(counted, 309, 0x7FFFFFFF);
  Put("exam_record", "hostile-point-count", counted);
  // The record must be at least 3000 bytes long, or the end of this range would lie past its data.
  Put("exam_record", "hostile-truncated", std::vector<BYTE>(record.begin(), record.begin() + 3000));
  CCTExam ct;
  ct.m_header.type = 2;
  ct.m_eyeImage.m_width = 8;
  ct.m_eyeImage.m_height = 8;
  // The buffer is sized from the same 8 as the width and height above, so the three must be
  // changed together.
  ct.m_eyeImage.m_pixels.Create(8, CBasicImage::GetStride(8));
  std::vector<BYTE> topography;
  WriteCTExamRecord(ct, written, topography);
  Put("exam_record", "seed-topography", topography);

  // The ini and the registry store as the program writes them.
  g_MainFolder.Empty();
  // An ini file must exist at g_SystemIniPath after this call, or PutFile ends the program.
  LoadSystemConfig();
  PutFile("ini", "seed-system-ini", g_SystemIniPath);
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Halden Technologies\\Korvane50", &key);
  const wchar_t folder[] = L"C:\\Halden";
  // The size is in bytes and includes the closing zero, as the registry expects for REG_SZ.
  RegSetValueEx(key, L"Main Folder", REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  const DWORD two = 2;
  RegSetValueEx(key, L"Database Type", REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
  // A zero byte and 0xFF make sure the store keeps binary data that would not survive as plain
  // text.
  const BYTE blob[] = {0, 0xFF, 0x10};
  RegSetValueEx(key, L"Blob", REG_BINARY, blob, sizeof blob);
  RegCloseKey(key);
  PutFile("registry", "seed-machine-store", CString((std::string(getenv("KORVANE_ROOT")) + "/registry/HKLM.reg").c_str()));

  // Filters as the modules build them.
  const std::string filter = "PersonID = {a} AND Height = 1.5\nID ASC";
  // The target splits at the first line break: the condition before it is the filter and ID ASC
  // the sort. It matches the row {a} with height 1.5 in that target's table.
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
  // Replaces the id made up in MakeWavefront with that of the saved patient, so that the export by
  // patient id can include this exam.
  wf.m_header.patientId = patient.id;
  theDatabase.SaveExam(wf);
  CreateDirectoryTree(L"C:\\Export");
  if (!theDatabase.ExportPatientArchive(patient.id, L"C:\\Export")) return 1;
  const std::vector<CString> archives = ListFolder(L"C:\\Export", L"*.zip");
  // The scratch root is new for each run, so the export should leave exactly one archive here.
  if (archives.size() != 1) return 1;
  PutFile("patient_archive", "seed-archive", L"C:\\Export\\" + archives[0]);
  theDatabase.Close();

  // Only the inner record makes the false claim. ZipOf then wraps it in an archive whose own sizes
  // are true, so a reader can open the archive and meets the claim when it unpacks the exam.
  std::vector<BYTE> packed = Pack(record);
  Claim(packed, 0x7FFFFFFF);
  CString examName;
  GuidToString(wf.m_header.examId, examName);
  CString patientName;
  GuidToString(patient.id, patientName);
  PatientRecord patientRecord{};
  patientRecord.id = patient.id;
  const BYTE* p = reinterpret_cast<const BYTE*>(&patientRecord);
  // The members are named by the ids of the patient and the exam. The patient record is a plain
  // copy of the structure and is valid, which leaves the exam as the only bad member.
  Put("patient_archive", "hostile-huge-exam",
      ZipOf({{patientName.ToAnsi().str() + ".patient", std::vector<BYTE>(p, p + sizeof patientRecord)},
             {examName.ToAnsi().str() + ".exam", packed}}));
  MakeCalibrationSeeds();
  MakeZernikeSeeds();
  MakeDicomSeeds();
  MakeWorkbookSeeds();
  std::printf("corpus written to %s\n", g_out.c_str());
  return 0;
}
