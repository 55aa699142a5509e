// What the export tests share: outside tools run on written files, DICOM files read back, and
// a record filled as the main window fills it.
#pragma once

#include "database/DicomPatientRecord.h"
#include "database/Patient.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "tests/common/DataRootFixture.h"

#include <string>
#include <vector>

namespace exporttest {

// A fresh data root with the main folder "C:\Halden" made and set, where the toolkit writer
// stages its pixels; the main folder before the test is restored after it.
class MainFolderTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override;
  void TearDown() override;
  korvane::test::MessageBoxRecorder m_boxes;
  CString m_previousMain;
};

// The command's standard output and standard error; status its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// dcmdump of a file (program path), one attribute a line.
std::string DumpDicom(const CString& path);
// The value of one attribute as DCMTK reads it back; "<missing>" when absent.
std::string ReadDicomString(const CString& path, unsigned group, unsigned element, bool meta = false);
int ReadDicomUint16(const CString& path, unsigned group, unsigned element);
std::vector<BYTE> ReadDicomPixels(const CString& path);

// John Smith, P0001, born 9 April 1961, male, GUID {6b29fc40-ca47-1067-b31d-00dd010662da}.
CPatient SmithJohn();
// His values, the study of a right wavefront exam and the screenshot's series, as the main
// window gives them before a save.
DicomPatientRecord MainWindowRecord();

// A top-down RGB picture with a pattern, allocated as the writer expects (new[]).
BYTE* MakeRgb(int columns, int rows);

// Splits a file's text at CRLF; false when a line ends without CR or the text does not end in
// CRLF.
bool SplitCrlfLines(const std::string& text, std::vector<std::string>& lines);
std::string ReadText(const CString& path);

}  // namespace exporttest
