// A hostile workbook at the automatic record's path, in a program of its own so that the peak
// memory it measures is this export's alone.
#include "export/excel/ExcelExportFrame.h"
#include "export/excel/WFExamSheet.h"

#include "database/Database.h"
#include "exam/WFExam.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/excel/HostileWorkbook.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr GUID kPatientId{0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};

std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

long PeakMemoryKb()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class RecordWorkbookMemoryTest : public korvane::test::DataRootTest {};

TEST_F(RecordWorkbookMemoryTest, SheetPartOf600MiBIsRefusedWithinBoundedMemoryAndTheNextExamStores)
{
  // The system ini of the test's own data root, written once its folder exists: else no folder is
  // read and the record goes to the machine's root, shared by every run.
  const CString savedIniPath = g_SystemIniPath;
  g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Excel"));
  ASSERT_TRUE(WritePrivateProfileString(g_SystemIniSection, L"Export Excel Folder", L"C:\\Halden\\Excel", g_SystemIniPath));
  std::memset(g_Settings.excelWfColumns, '1', sizeof g_Settings.excelWfColumns);
  g_Settings.autoExcelRecord = 1;
  theDatabase.m_patients.Create(1);
  theDatabase.m_patients[0].id = kPatientId;
  theDatabase.m_patients[0].lastName = L"Smith";
  CWFExam exam;
  exam.m_header.patientId = kPatientId;
  exam.m_header.year = 2024;
  exam.m_header.month = 3;
  exam.m_header.day = 7;
  exam.m_scanDiameter = 6000.0;
  exam.m_wavefront.m_r = 3000.0;

  const CString path = ExcelWorkbookPath(kWFRecordWorkbook);
  const std::string local = MapPath(path);
  ASSERT_TRUE(exceltest::WriteHostileWorkbook(
      local, {{"xl/worksheets/sheet1.xml",
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
               size_t(600) << 20, "</sheetData></worksheet>"}}));
  const std::string bytes = ReadBytes(local);
  ASSERT_LT(bytes.size(), size_t(2) << 20) << "the package itself is small";
  ASSERT_EQ(local.rfind(std::getenv("KORVANE_ROOT"), 0), 0u) << local << " lies in the test's data root";

  korvane::test::MessageBoxRecorder boxes;
  const long before = PeakMemoryKb();
  EXPECT_EQ(-3, ExportWFExamToExcel(&exam, path));
  const long peak = PeakMemoryKb();
  EXPECT_LT(peak, 200 * 1024) << "peak memory " << peak << " kB, " << before << " kB before the export";
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ(CString(L"Excel file open failed"), boxes.Boxes()[0].text);
  EXPECT_TRUE(bytes == ReadBytes(local)) << "the file is left as it was";
  EXPECT_EQ(1, g_Settings.autoExcelRecord) << "the record stays on";

  // The operator puts the damaged workbook aside: the next exam goes into a new record.
  ASSERT_EQ(0, std::rename(local.c_str(), (local + ".damaged").c_str()));
  boxes.Clear();
  EXPECT_EQ(0, ExportWFExamToExcel(&exam, path));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(FileExists(path));
  theDatabase.m_patients.Clear();
  g_SystemIniPath = savedIniPath;
}

}  // namespace
