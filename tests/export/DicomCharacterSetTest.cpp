// Names in every character set across the DICOM boundaries: both writers read by outside tools,
// files that the toolkit's own tools wrote in several sets imported, and a worklist server that
// answers in UTF-8.
#include "database/DicomPatientRecord.h"
#include "database/Patient.h"
#include "export/DicomImageWriter.h"
#include "export/DicomImport.h"
#include "export/DicomMWLResDlg.h"
#include "export/DicomPersonName.h"
#include "export/DicomText.h"
#include "export/DicomToolkitWriter.h"
#include "export/WorklistQuery.h"
#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/ui/TestDriver.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/WorklistServer.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using exporttest::MainWindowRecord;
using exporttest::MakeRgb;
using exporttest::ReadDicomString;
using korvane::test::RunProgram;

std::string Utf8(const CString& text) { return WideToUtf8(text.str()); }

// The name as the patient dialog stores a typed last and first name.
CString Typed(const CString& last, const CString& first)
{
  return EncodeNonLatinName(last) + L"^" + EncodeNonLatinName(first);
}

std::string RunTool(const std::vector<std::string>& args, int* status = nullptr)
{
  std::string out;
  const int rc = RunProgram(args, &out, 60);
  if (status) *status = rc;
  return out;
}

// What a peer's validator refuses in the file: its error lines and character complaints.
std::string Refusals(const CString& path)
{
  const std::string report = RunTool({"dciodvfy", MapPath(path)});
  std::istringstream lines(report);
  std::string refused;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Error", 0) == 0 || line.find("Character invalid") != std::string::npos) refused += line + "\n";
  return refused;
}

// The attribute's line of dcmdump with its values converted to UTF-8.
std::string DumpedUtf8(const CString& path, const char* tag)
{
  const std::string dump = RunTool({"dcmdump", "+U8", MapPath(path)});
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(tag, 0) == 0) return line.substr(0, line.find(']') + 1);
  return "<missing>";
}

class DicomCharacterSetTest : public exporttest::MainFolderTest {};

// Both writers: the set declared is Latin-1 only where every letter has a place in it; the outside
// tools then read the names as they were typed.
TEST_F(DicomCharacterSetTest, BothWritersDeclareTheSetTheirBytesAreIn)
{
  const struct Case {
    const wchar_t *last, *first;
    bool typed;  // through the patient dialog's storage, or the letters themselves in the record
    const char* set;
    const wchar_t* shown;
  } cases[] = {
      {L"M\u00fcller", L"Hans", true, "ISO_IR 100", L"M\u00fcller^Hans"},
      {L"\u0160imek", L"Zo\u00eb", true, "ISO_IR 192", L"\u0160imek^Zo\u00eb"},
      {L"\u0152uvre", L"Jean", true, "ISO_IR 192", L"\u0152uvre^Jean"},
      {L"\u738b", L"\u5c0f\u660e", true, "ISO_IR 192", L"\u738b^\u5c0f\u660e"},
      {L"Dvo\u0159\u00e1k", L"Anton\u00edn", false, "ISO_IR 192", L"Dvo\u0159\u00e1k^Anton\u00edn"},
  };
  typedef int (*Writer)(CString, DicomPatientRecord, BYTE*, int, int);
  const struct {
    const char* name;
    Writer write;
  } writers[] = {
      {"image writer", WriteDicomImage},
      {"toolkit writer",
       [](CString path, DicomPatientRecord record, BYTE* rgb, int columns, int rows) {
         std::unique_ptr<BYTE[]> pixels(rgb);
         return WriteDicomImageWithToolkit(path, record, pixels.get(), columns, rows);
       }},
  };
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Out"));
  int n = 0;
  for (const auto& writer : writers)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << writer.name << ": " << Utf8(c.shown));
      DicomPatientRecord record = MainWindowRecord();
      const CString description = CString(L"OD Wavefront ") + c.last;
      if (c.typed) {
        CPatient p = exporttest::SmithJohn();
        p.lastName = EncodeNonLatinName(c.last);
        p.firstName = EncodeNonLatinName(c.first);
        p.middleName.Empty();
        record.SetPatient(p);
        record.StudyDescription = EncodeNonLatinName(description);
      } else {
        record.PatientName = c.shown;
        record.StudyDescription = description;
      }
      const CString stored = record.PatientName, storedDescription = record.StudyDescription;
      CString path;
      path.Format(L"C:\\Out\\name%i.dcm", n++);
      ASSERT_EQ(writer.write(path, record, MakeRgb(4, 4), 4, 4), 1);

      EXPECT_EQ(ReadDicomString(path, 0x0008, 0x0005), c.set);
      EXPECT_EQ(Refusals(path), "");
      EXPECT_EQ(DumpedUtf8(path, "(0010,0010)"), "(0010,0010) PN [" + Utf8(c.shown) + "]");
      EXPECT_EQ(DumpedUtf8(path, "(0008,1030)"), "(0008,1030) LO [" + Utf8(description) + "]");

      // Read back, the name and the note are stored as the dialog stores them.
      DicomPatientRecord back;
      ASSERT_EQ(ReadDicomPatientW(path.GetString(), &back), 1);
      EXPECT_EQ(back.PatientName, c.typed ? stored : Typed(L"Dvo\u0159\u00e1k", L"Anton\u00edn"));
      EXPECT_EQ(back.StudyDescription, c.typed ? storedDescription : EncodeNonLatinName(description));
    }
}

// A file written by the toolkit's own tools: a dump in UTF-8 made a file, then converted to the
// set of the case.
class ToolkitFiles : public DicomCharacterSetTest {
protected:
  // False, with the tools' output, when a tool refuses.
  bool Make(const std::string& set, const CString& name, const CString& description, const std::string& file,
            std::string* error)
  {
    const std::string folder = MapPath(L"C:\\In");
    std::ofstream(folder + "/dump.txt") << "(0008,0005) CS [ISO_IR 192]\n"
                                           "(0008,0016) UI [1.2.840.10008.5.1.4.1.1.7]\n"
                                           "(0008,0018) UI [1.2.826.0.1.3680043.9.7433.1.1]\n"
                                           "(0008,1030) LO ["
                                        << Utf8(description) << "]\n(0010,0010) PN [" << Utf8(name)
                                        << "]\n(0010,0020) LO [P0042]\n(0010,0040) CS [F]\n";
    int status = 0;
    *error = RunTool({"dump2dcm", folder + "/dump.txt", folder + "/utf8.dcm"}, &status);
    if (status != 0) return false;
    *error = RunTool({"dcmconv", "--convert-to-charset", set, folder + "/utf8.dcm", folder + "/" + file}, &status);
    return status == 0;
  }
};

TEST_F(ToolkitFiles, ImportedNamesAreStoredAsTypedNamesWhateverTheSet)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\In"));
  const struct {
    const char* set;
    const wchar_t *last, *first, *note;
    const char* rawLast;  // the last name's bytes in the file
  } cases[] = {
      {"ISO_IR 100", L"Nu\u00f1ez", L"Jos\u00e9", L"Caf\u00e9 cr\u00e8me", "Nu\xf1" "ez"},
      {"ISO_IR 192", L"\u010capek", L"Karel", L"\u0160umava", "\xc4\x8c" "apek"},
      {"ISO_IR 192", L"\u738b", L"\u5c0f\u660e", L"\u773c\u79d1", "\xe7\x8e\x8b"},
      {"ISO_IR 101", L"Dvo\u0159\u00e1k", L"Anton\u00edn", L"P\u0159\u00edbram", "Dvo\xf8\xe1k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << ": " << Utf8(c.last));
    std::string error;
    ASSERT_TRUE(Make(c.set, CString(c.last) + L"^" + c.first, c.note, "in.dcm", &error)) << error;
    const CString path = L"C:\\In\\in.dcm";
    ASSERT_EQ(ReadDicomString(path, 0x0008, 0x0005), c.set);
    ASSERT_EQ(ReadDicomString(path, 0x0010, 0x0010).rfind(c.rawLast, 0), 0u) << "the file holds the set's bytes";

    DicomPatientRecord record;
    ASSERT_EQ(ReadDicomPatientW(path.GetString(), &record), 1);
    EXPECT_EQ(record.PatientName, Typed(c.last, c.first));
    EXPECT_EQ(record.StudyDescription, EncodeNonLatinName(c.note));
    EXPECT_EQ(record.PatientID, CString(L"P0042"));
    EXPECT_EQ(record.PatientSex, CString(L"F"));
    DicomPatientRecord ansi;
    ASSERT_EQ(ReadDicomPatient(WideToAnsi(path.str()).c_str(), &ansi), 1);
    EXPECT_EQ(ansi.PatientName, record.PatientName);
  }
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A file that declares no set: bytes that form UTF-8 beyond ASCII are its letters; any other
// bytes are read in the system code page, as peers without a set have always written them.
TEST_F(ToolkitFiles, AFileWithoutASetIsReadAsUtf8WhereItsBytesFormUtf8)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\In"));
  const std::string folder = MapPath(L"C:\\In");
  const struct {
    const char* bytes;  // of the last name
    const wchar_t* read;
    bool utf8;  // the bytes form UTF-8
  } cases[] = {
      {"\xc4\x8c" "apek", L"\u010capek", true},
      {"Dvo\xc5\x99\xc3\xa1k", L"Dvo\u0159\u00e1k", true},
      {"Nguy\xe1\xbb\x85n", L"Nguy\u1ec5n", true},  // three bytes a letter
      {"\xe7\x8e\x8b", L"\u738b", true},            // 王
      {"M\xc3\xbcller", L"M\u00fcller", true},
      {"\xf0\xa0\x80\x80", L"\U00020000", true},    // four bytes
      {"Nu\xf1" "ez", L"Nu\u00f1ez", false},         // a Latin-1 ñ
      {"\x8aimek", L"\u0160imek", false},            // a Windows-1252 Š
      {"\xc0\xaf", L"\u00c0\u00af", false},          // an overlong "/"
      {"\xed\xa0\x80", L"\u00ed\u00a0\u20ac", false},  // a surrogate
      {"\xe7\x8e", L"\u00e7\u017d", false},          // a torn letter
      {"\xf4\x90\x80\x80", L"\u00f4\u0090\u20ac\u20ac", false},  // past U+10FFFF
      {"M\xc3\xbcller-Nu\xf1" "ez", L"M\u00c3\u00bcller-Nu\u00f1ez", false},  // UTF-8 and Latin-1 mixed
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n);
    const std::string file = folder + "/bare" + std::to_string(n++) + ".dcm";
    std::ofstream(folder + "/bare.txt") << "(0008,0016) UI [1.2.840.10008.5.1.4.1.1.7]\n"
                                           "(0008,0018) UI [1.2.826.0.1.3680043.9.7433.1.2]\n"
                                           "(0008,1030) LO [\xc5\xa0umava " << c.bytes << "]\n"
                                           "(0010,0010) PN [" << c.bytes << "^Karel]\n(0010,0020) LO [P0042]\n";
    int status = 0;
    const std::string out = RunTool({"dump2dcm", folder + "/bare.txt", file}, &status);
    ASSERT_EQ(status, 0) << out;
    const CString path(Utf8ToWide(file));
    ASSERT_EQ(ReadDicomString(path, 0x0008, 0x0005), "<missing>") << "the file declares no set";

    DicomPatientRecord record;
    ASSERT_EQ(ReadDicomPatientW(path.GetString(), &record), 1);
    EXPECT_EQ(Utf8(DicomNameOfStored(record.PatientName)), Utf8(CString(c.read) + L"^Karel"));
    EXPECT_EQ(record.PatientName, Typed(c.read, L"Karel")) << "stored as a typed name";
    // The description's own bytes decide for it: its Š in UTF-8 is read as such only beside
    // bytes that are UTF-8 too.
    EXPECT_EQ(Utf8(DecodeNonLatinName(record.StudyDescription)),
              Utf8(CString(c.utf8 ? L"\u0160umava " : L"\u00c5\u00a0umava ") + c.read));
  }
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ToolkitFiles, ASetTheToolkitDoesNotKnowIsRefusedWithAMessage)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\In"));
  const std::string folder = MapPath(L"C:\\In");
  std::ofstream(folder + "/dump.txt") << "(0008,0005) CS [ISO_IR 999]\n(0010,0010) PN [Nu\xf1" "ez^Jos\xe9]\n"
                                         "(0010,0020) LO [P0042]\n";
  int status = 0;
  const std::string out = RunTool({"dump2dcm", folder + "/dump.txt", folder + "/unknown.dcm"}, &status);
  ASSERT_EQ(status, 0) << out;

  DicomPatientRecord record;
  record.PatientName = L"Before^Import";
  const CString path = L"C:\\In\\unknown.dcm";
  EXPECT_EQ(ReadDicomPatientW(path.GetString(), &record), 0);
  EXPECT_EQ(record.PatientName, CString(L"Before^Import"));
  EXPECT_TRUE(record.PatientID.IsEmpty()) << "nothing of the file is taken";
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].text,
            CString(L"The DICOM file 'C:\\In\\unknown.dcm' is written in the character set 'ISO_IR 999', which this "
                    L"program cannot read. Nothing of it was imported."));
}

// A worklist whose answers declare UTF-8: the results list shows the names as the toolkit's own
// query tool reads them, and the records keep them as typed names are stored.
TEST_F(DicomCharacterSetTest, AWorklistAnsweringInUtf8)
{
  korvane::test::WorklistServer server("KORVANE_U8");
  server.KeepCharacterSet();
  const struct {
    const wchar_t *last, *first;
    const char* id;
  } patients[] = {
      {L"\u010capek", L"Karel", "U001"},
      {L"Nu\u00f1ez", L"Jos\u00e9", "U002"},
      {L"\u738b", L"\u5c0f\u660e", "U003"},
  };
  for (const auto& p : patients)
    ASSERT_TRUE(server.AddEntry("(0008,0005) CS [ISO_IR 192]\n" +
                                korvane::test::WorklistDump({Utf8(CString(p.last) + L"^" + p.first), p.id, "19700101",
                                                             "F", "KORVANE", "20260310", "OPM"})))
        << server.Error();
  ASSERT_TRUE(server.Start()) << server.Error();

  // The toolkit's query tool, its answers converted to UTF-8.
  const std::string folder = korvane::test::MakeTempFolder("korvane-findscu-");
  int status = 0;
  std::string out = RunTool({"findscu", "-W", "-X", "-od", folder, "-aet", "KORVANE", "-aec", "KORVANE_U8", "-k",
                         "(0010,0010)", "-k", "(0008,0005)", "127.0.0.1", std::to_string(server.Port())},
                        &status);
  ASSERT_EQ(status, 0) << out;
  std::set<std::string> expected;
  for (int i = 1; i <= 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/rsp%04d.dcm", i);
    out = RunTool({"dcmconv", "+U8", folder + name, folder + "/u8.dcm"}, &status);
    ASSERT_EQ(status, 0) << out;
    const std::string line = DumpedUtf8(CString(Utf8ToWide(folder + "/u8.dcm")), "(0010,0010)");
    expected.insert(line.substr(line.find('[') + 1, line.size() - line.find('[') - 2));
  }
  korvane::test::RemoveTree(folder);

  auto dlg = std::make_unique<CDicomMWLResDlg>(nullptr);
  ASSERT_EQ(QueryWorklist(dlg->m_records, L"OPM", L"127.0.0.1", server.Port(), L"KORVANE", L"KORVANE_U8", L"", L"",
                          L"", L"", L"", &dlg->m_count),
            1);
  ASSERT_EQ(dlg->m_count, 3);
  // The name filters ignore the case of every letter, Č and Ñ as well as C.
  for (const auto& [first, last, id] : {std::tuple{L"", L"\u010dAPEK", L"U001"}, std::tuple{L"KAREL", L"", L"U001"},
                                        std::tuple{L"", L"NU\u00d1", L"U002"}, std::tuple{L"\u5c0f", L"\u738b", L"U003"}}) {
    DicomPatientRecord found[4];
    int count = 0;
    ASSERT_EQ(QueryWorklist(found, L"OPM", L"127.0.0.1", server.Port(), L"KORVANE", L"KORVANE_U8", L"", first, last,
                            L"", L"", &count),
              1);
    ASSERT_EQ(count, 1) << Utf8(CString(first) + L"^" + last);
    EXPECT_EQ(found[0].PatientID, CString(id));
  }
  for (int i = 0; i < 3; ++i) {
    const DicomPatientRecord& r = dlg->m_records[i];
    const auto* p = std::find_if(std::begin(patients), std::end(patients),
                                 [&](const auto& q) { return r.PatientID == CString(q.id); });
    ASSERT_NE(p, std::end(patients));
    EXPECT_EQ(r.PatientName, Typed(p->last, p->first)) << "stored as a typed name";
  }

  // The list, as the operator sees it, against what the query tool showed: every letter, the Č
  // of Čapek too, which neither the code page nor the Chinese table holds.
  korvane::ui::test::UiScript script;
  std::set<std::string> shown;
  script.AnswerDialog([&](CDialog& d) {
    auto& results = static_cast<CDicomMWLResDlg&>(d);
    for (int r = 0; r < results.m_list.GetItemCount(); ++r)
      shown.insert(Utf8(results.m_list.GetItemText(r, 2) + L"^" + results.m_list.GetItemText(r, 3)));
    const std::string pictures = korvane::test::MakeTempFolder("korvane-worklist-names-");
    std::printf("Worklist names picture: %s/worklist-utf8.png\n", pictures.c_str());
    EXPECT_TRUE(korvane::ui::test::RenderToPng(&d, CString(Utf8ToWide(pictures + "/worklist-utf8.png"))));
    korvane::ui::test::PressButton(&d, IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), IDOK);
  std::set<std::string> held;
  for (const std::string& name : expected)
    held.insert(Utf8(DicomNameOfStored(StoredNameOfDicom(CString(Utf8ToWide(name))))));
  EXPECT_EQ(shown, held);
  EXPECT_TRUE(expected.count(Utf8(L"Nu\u00f1ez^Jos\u00e9")) && expected.count(Utf8(L"\u738b^\u5c0f\u660e")) &&
              expected.count(Utf8(L"\u010capek^Karel")))
      << "the query tool reads the letters themselves";
  EXPECT_TRUE(shown.count(Utf8(L"Nu\u00f1ez^Jos\u00e9")) && shown.count(Utf8(L"\u738b^\u5c0f\u660e")) &&
              shown.count(Utf8(L"\u010capek^Karel")));
}

}  // namespace
