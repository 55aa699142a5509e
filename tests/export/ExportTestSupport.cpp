/*
 * Helpers that the export tests use to look at written files from outside and to fill in known
 * input. Shell tools run through a pipe and their text comes back as one string, while the DICOM
 * readers load the file anew with DCMTK on each call and report failure through a marker value
 * instead of a test assertion. The fixture swaps the global main folder for one test, so its
 * teardown has to run before another test relies on that global.
 */
#include "tests/export/ExportTestSupport.h"

#include "database/Patient.h"
#include "platform/base/File.h"
#include "settings/SystemConfig.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <cstdio>
#include <memory>

namespace exporttest {

// When the pipe can't be opened, status is left untouched, so a caller should preset it to a
// nonzero value.
std::string RunCommand(const std::string& command, int* status)
{
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose gives the wait status, not the bare exit code: a tool that exits with 1 yields 256 on
  // Linux. Only a comparison with 0 is simple.
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

std::string DumpDicom(const CString& path)
{
  return RunCommand("dcmdump -M '" + MapPath(path) + "'");
}

std::string ReadDicomString(const CString& path, unsigned group, unsigned element, bool meta)
{
  DcmFileFormat file;
  if (file.loadFile(MapPath(path).c_str()).bad()) return "<unreadable>";
  // Group 0002 attributes live in the meta header, apart from the dataset, so the caller has to
  // choose.
  DcmItem* item = meta ? (DcmItem*)file.getMetaInfo() : (DcmItem*)file.getDataset();
  OFString value;
  // Multiple values come back joined by backslashes.
  if (item->findAndGetOFStringArray(DcmTagKey((Uint16)group, (Uint16)element), value).bad())
    return "<missing>";
  return value.c_str();
}

// Returns -1 on failure, which no Uint16 can equal.
int ReadDicomUint16(const CString& path, unsigned group, unsigned element)
{
  DcmFileFormat file;
  if (file.loadFile(MapPath(path).c_str()).bad()) return -1;
  Uint16 value = 0;
  if (file.getDataset()->findAndGetUint16(DcmTagKey((Uint16)group, (Uint16)element), value).bad())
    return -1;
  return value;
}

std::vector<BYTE> ReadDicomPixels(const CString& path)
{
  DcmFileFormat file;
  if (file.loadFile(MapPath(path).c_str()).bad()) return {};
  const Uint8* data = nullptr;
  unsigned long count = 0;
  if (file.getDataset()->findAndGetUint8Array(DCM_PixelData, data, &count).bad() || !data) return {};
  // The data belongs to the local file object, so it is copied before that goes away.
  return std::vector<BYTE>(data, data + count);
}

CPatient SmithJohn()
{
  CPatient patient;
  patient.id = GUID{0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
  patient.lastName = L"Smith";
  patient.firstName = L"John";
  patient.customId = L"P0001";
  patient.birthYear = 1961;
  patient.birthMonth = 4;
  patient.birthDay = 9;
  patient.sex = 1;
  return patient;
}

DicomPatientRecord MainWindowRecord()
{
  DicomPatientRecord record;
  record.SetPatient(SmithJohn());
  record.StudyDate = L"20190513";
  record.StudyTime = L"142530";
  record.PerformingPhysicianName = L"Doe. Jane";
  record.InstitutionName = L"Eye Clinic";
  record.StudyDescription = L"OD Wavefront";
  record.SeriesInstanceUID = L"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}";
  return record;
}

// The pixel at x=5, y=3 holds 5, 3, 6; values wrap beyond 255. The caller owns the array.
BYTE* MakeRgb(int columns, int rows)
{
  BYTE* rgb = new BYTE[(size_t)columns * rows * 3];
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      BYTE* p = rgb + ((size_t)y * columns + x) * 3;
      p[0] = (BYTE)x;
      p[1] = (BYTE)y;
      p[2] = (BYTE)(x ^ y);
    }
  return rgb;
}

bool SplitCrlfLines(const std::string& text, std::vector<std::string>& lines)
{
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    // The check lf == start rejects a bare LF and keeps lf - 1 from running below zero.
    if (lf == std::string::npos || lf == start || text[lf - 1] != '\r') return false;
    lines.push_back(text.substr(start, lf - 1 - start));
    start = lf + 1;
  }
  return !lines.empty();
}

std::string ReadText(const CString& path)
{
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return std::string();
  return std::string(bytes.begin(), bytes.end());
}

void MainFolderTest::SetUp()
{
  DataRootTest::SetUp();
  m_previousMain = g_MainFolder;
  g_MainFolder = L"C:\\Halden";
  ASSERT_TRUE(CreateDirectoryTree(g_MainFolder));
}

void MainFolderTest::TearDown()
{
  g_MainFolder = m_previousMain;
  DataRootTest::TearDown();
}

}  // namespace exporttest
