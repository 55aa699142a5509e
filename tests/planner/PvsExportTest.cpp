// The export for the surgery system, sent to the planner screen as its command: the two choice
// dialogs answered as an operator answers them, the files read back with outside tools.
#include "database/ExamRecord.h"
#include "display/UiHooks.h"
#include "foundation/FolderBrowser.h"
#include "foundation/GuidText.h"
#include "foundation/Md5.h"
#include "foundation/NonLatinName.h"
#include "planner/PvsExport.h"
#include "planner/ToricSelDlg.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/planner/PlanFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace plannertest {
namespace {

const GUID kPatient = {0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
// The same id as text, in lower case and with braces, the form in which it ends the folder name
// and stands in the archive name.
const char kGuidText[] = "{6b29fc40-ca47-1067-b31d-00dd010662da}";
// The folder name keeps the comma of the last name and replaces the slash of the first name. The
// archive name below replaces the comma too, so the two cannot be derived from one string.
const std::string kFolder = std::string("Berg, Jr.A_B - ") + kGuidText;
const std::string kZip = std::string("_PVS0_Berg_ Jr.A_B - ") + kGuidText + "_PVS1_.zip";

SYSTEMTIME ClockAt(int hour, int minute)
{
  SYSTEMTIME t{};
  t.wYear = 2019;
  t.wMonth = 1;
  t.wDay = 22;
  t.wHour = (WORD)hour;
  t.wMinute = (WORD)minute;
  // The seconds are set, yet the expected file names stop at the minute: two exports are told
  // apart by name only if their minutes differ.
  t.wSecond = 41;
  return t;
}

int32_t IntAt(const std::vector<BYTE>& record, size_t offset)
{
  // The bytes are copied because an offset need not be aligned for an int. There is no bounds
  // check, so callers assert the record size first.
  int32_t v = 0;
  std::memcpy(&v, record.data() + offset, 4);
  return v;
}

std::string TextAt(const std::vector<BYTE>& record, size_t offset, size_t size)
{
  const char* at = (const char*)record.data() + offset;
  // The length is limited to the field, so a text that fills its field without a closing zero does
  // not run on into the next one.
  return std::string(at, strnlen(at, size));
}

std::string Local(const CString& path) { return MapPath(path); }

CRect ClientRectOf(CWnd& dlg, int id)
{
  CRect r;
  // GetWindowRect answers in screen coordinates; the conversion makes the result comparable with a
  // layout rectangle from MapDialogRect.
  dlg.GetDlgItem(id)->GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  return r;
}

// How the operator answers the two dialogs and the folder picker.
struct Answers {
  bool postOp = false;
  bool cancelDataType = false;
  int destination = IDC_PVS_WORKING_DIRECTORY;
  // The destination is pressed first and Esc after it, so a test can see that the pressed choice
  // is dropped.
  bool escapeDestination = false;
  CString folder;  // empty: the picker is cancelled
};

// Gives a test its own file tree, with KORVANE_ROOT set to a fresh temporary folder and the main
// folder created anew. The environment variable, the main folder, the clock and the folder picker
// outlive a single test, so TearDown restores or clears them.
class PvsExportTest : public PlanTest {
protected:
  void SetUp() override
  {
    // The base set-up comes first, since the lines below change the exam and the patient that the
    // planner is made from.
    PlanTest::SetUp();
    RegisterUiHooks();
    const char* previous = getenv("KORVANE_ROOT");
    // The text is copied at once, because the setenv below may invalidate the pointer that getenv
    // returned.
    m_previousRoot = previous ? previous : "";
    m_root = korvane::test::MakeTempFolder("korvane-pvs-");
    setenv("KORVANE_ROOT", m_root.c_str(), 1);
    m_previousMain = g_MainFolder;
    g_MainFolder = L"C:\\Halden";
    ASSERT_TRUE(CreateDirectoryTree(g_MainFolder));
    patient.id = kPatient;
    patient.lastName = L"Berg, Jr";
    patient.firstName = L"A/B";
    patient.birthYear = 1961;
    patient.registrationYear = 2018;
    patient.registrationMonth = 3;
    patient.registrationDay = 4;
    patient.registrationHour = 5;
    patient.registrationMinute = 6;
    exam->m_colorImage = review_test::SimulatedEye();
    // The ruler is set so that the export can be seen to drop it from the record and leave it on
    // the shown exam.
    exam->m_colorImage.m_linearRulerSet = 1;
    exam->m_colorImage.m_linearRulerX1 = 100.0;
    exam->m_colorImage.m_linearRulerX2 = 900.0;
    // Zero is neither of the values the export writes, 1 for pre-operative and 2 for
    // post-operative, so a value found in the record must come from the export.
    exam->m_header.preop = 0;
    SetClock(9, 5);
  }
  void TearDown() override
  {
    SetFixedLocalTime(nullptr);
    SetFolderPicker(nullptr);
    PlanTest::TearDown();
    g_MainFolder = m_previousMain;
    korvane::test::RemoveTree(m_root);
    // An empty saved value stands for a variable that was not set, and then it is removed instead
    // of being set to nothing.
    if (m_previousRoot.empty())
      unsetenv("KORVANE_ROOT");
    else
      setenv("KORVANE_ROOT", m_previousRoot.c_str(), 1);
  }
  void SetClock(int hour, int minute)
  {
    // The time is kept in a member because its address is handed over; a local variable would be
    // gone when this function returns.
    m_now = ClockAt(hour, minute);
    SetFixedLocalTime(&m_now);
  }

  // Sends the export command as the program does and answers what it opens.
  void Export(CPlannerWnd& p, const Answers& a)
  {
    // The captions are those of the latest export. The message boxes are not cleared here, so a
    // test with several exports clears them itself where it compares them.
    dialogs.clear();
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      dialogs.push_back(Utf8(d.GetTemplate().caption));
      // The dialog opens with pre-operative data checked, so a press is needed for the other
      // choice alone.
      if (a.postOp) ui::PressButton(&d, IDC_TORIC_POSTOP);
      ui::PressButton(&d, a.cancelDataType ? IDCANCEL : IDOK);
    });
    script.AnswerDialog([&](CDialog& d) {
      dialogs.push_back(Utf8(d.GetTemplate().caption));
      ui::PressButton(&d, a.destination);
      if (a.escapeDestination)
        ui::PressKey(&d, VK_ESCAPE);
      else
        ui::PressButton(&d, IDOK);
    });
    // The folder answer is queued even for exports that do not ask for one, just as the second
    // dialog's answer is queued when the first is cancelled. Answers left over do no harm to the
    // test.
    script.AnswerFolder(a.folder);
    p.SendMessage(WM_COMMAND, IDC_PLANNER_EXPORT, 0);
    ui::RunUntilIdle();
  }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(Utf8(b.text));
    return texts;
  }
  // The last folder level is the data type: ## for pre-operative and __ for post-operative data.
  static CString DataFolder(const char* type) { return CString(Utf8ToWide("C:\\Halden\\TPSData\\" + kFolder + "\\" + type).c_str()); }
  static std::vector<std::string> Names(const CString& folder, const CString& pattern = L"*", bool folders = false)
  {
    std::vector<std::string> names;
    for (const CString& n : ListFolder(folder, pattern, folders)) names.push_back(Utf8(n));
    return names;
  }
  // The archive's member names as unzip lists them.
  static std::vector<std::string> Members(const std::string& zip)
  {
    std::string out;
    // A failed unzip comes back as a single odd entry, so the comparison in the test fails and
    // shows the tool's output.
    if (korvane::test::RunProgram({"unzip", "-Z1", zip}, &out, 60) != 0) return {"<unzip failed: " + out + ">"};
    std::vector<std::string> names;
    size_t start = 0;
    while (start < out.size()) {
      // On a last line without a newline find returns npos, and the minimum turns that into the
      // end of the text. For "a\nb" the second round takes start 2 and end 3.
      const size_t end = std::min(out.find('\n', start), out.size());
      if (end > start) names.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }
  // The record file unpacked by unzip, with the digest that follows the archive.
  std::vector<BYTE> UnpackedRecord(const CString& iol, std::vector<BYTE>* digest = nullptr)
  {
    const std::string out = m_root + "/unzipped";
    // The previous output goes first, so a failed extraction cannot pass off an older Data file as
    // the new one.
    korvane::test::RemoveTree(out);
    std::string log;
    const int rc = korvane::test::RunProgram({"unzip", "-o", "-q", Local(iol), "-d", out}, &log, 60);
    // unzip warns of the digest after the archive (exit code 1) but extracts the member.
    EXPECT_LE(rc, 1) << log;
    EXPECT_EQ(Names(CString(Utf8ToWide(out).c_str())), std::vector<std::string>{"Data"});
    std::vector<BYTE> data, file;
    ReadWholeFile(CString(Utf8ToWide(out + "/Data").c_str()), data);
    // The digest is the last 16 bytes of the file itself. If the file cannot be read or is
    // shorter, the caller's vector stays as it was and its comparison fails.
    if (digest && ReadWholeFile(iol, file) && file.size() >= 16) digest->assign(file.end() - 16, file.end());
    return data;
  }

  std::string m_root, m_previousRoot;
  CString m_previousMain;
  SYSTEMTIME m_now{};
  korvane::test::MessageBoxRecorder boxes;
  std::vector<std::string> dialogs;
};

TEST_F(PvsExportTest, PreOperativeDataGoToTheWorkingDirectoryAsRecordAndBothPictures)
{
  CPlannerWnd& p = MakePlanner();
  // A pupil found already is not looked for again.
  CEyeImage& color = exam->m_colorImage;
  // The vertex must still be open and the pupil already marked, so that one export shows both
  // paths: a search for the first and an untouched 123.0 for the second.
  ASSERT_FALSE(color.m_vertexFound);
  color.m_pupilFound = 1;
  color.m_pupilX = 123.0;
  Export(p, {});
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Toric data type", "PVS export type"}));
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"IOL Data file : \n<01-22-2019 09-05>\n saved successfully."});
  EXPECT_EQ(Utf8(boxes.Boxes()[0].caption), "Information");
  EXPECT_EQ(boxes.Boxes()[0].owner, nullptr);
  EXPECT_EQ(boxes.Boxes()[0].flags & (MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST),
            (UINT)(MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST));

  const CString folder = DataFolder("##");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"01-22-2019 09-05.iol", "01-22-2019 09-05.jpg", "01-22-2019 09-05Gray.jpg"}));
  EXPECT_EQ(Names(L"C:\\Halden", L"*", true), std::vector<std::string>{"TPSData"}) << "no archive folder without an archive";

  std::vector<BYTE> digest;
  const std::vector<BYTE> r = UnpackedRecord(folder + L"\\01-22-2019 09-05.iol", &digest);
  // The size is the same for pre- and post-operative exports. It has to be asserted before the
  // fixed offsets below are read.
  ASSERT_EQ(r.size(), 624224u);
  BYTE expected[16];
  // The digest covers the unpacked record, not the compressed bytes, so a reader has to unpack
  // first and compare afterwards.
  Md5Digest(r.data(), r.size(), expected);
  EXPECT_EQ(digest, std::vector<BYTE>(expected, expected + 16));
  EXPECT_EQ(std::memcmp(r.data(), &kPatient, 16), 0);
  EXPECT_EQ(TextAt(r, 16, 51), "North");
  // The last name starts at 118 and takes 51 bytes, which puts the first name at 169. Replacing
  // characters is a matter of file names and does not reach these fields.
  EXPECT_EQ(TextAt(r, 118, 51), "Berg, Jr") << "the record keeps the name as it is";
  EXPECT_EQ(TextAt(r, 169, 51), "A/B");
  EXPECT_EQ(IntAt(r, 272), 1961);
  // The registration is five ints in a row, year to minute: 760 + 4 * 4 = 776 holds the minute, 6.
  EXPECT_EQ(IntAt(r, 760), 2018);
  EXPECT_EQ(IntAt(r, 776), 6);
  // The record holds the full path of the colour picture in the ANSI code page, in a field of 300
  // bytes.
  EXPECT_EQ(TextAt(r, 780, 300), WideToAnsi((folder + L"\\01-22-2019 09-05.jpg").str()));
  EXPECT_EQ(IntAt(r, 1084), 2019);
  EXPECT_EQ(IntAt(r, 1088), 1);
  EXPECT_EQ(IntAt(r, 1092), 22);
  EXPECT_EQ(IntAt(r, 1096), 9);
  EXPECT_EQ(IntAt(r, 1100), 5);

  // The exam copy is the exam's fixed record, marked pre-operative, without the colour ruler.
  CTExamRecordFixed fixed;
  // The export time ends with the minute at 1100, so the exam copy begins four bytes later.
  std::memcpy(static_cast<void*>(&fixed), r.data() + 1104, sizeof fixed);
  // The record is packed: its fields are read by value, never bound to a reference.
  const int preop = fixed.header.preop, fixedLength = fixed.fixedLength, images = fixed.imageCount;
  const int rulerPresent = fixed.colorLinearRuler.present;
  const GUID patientId = fixed.header.patientId;
  EXPECT_EQ(preop, 1);
  EXPECT_EQ(patientId, exam->m_header.patientId);
  EXPECT_EQ(fixedLength, CT_EXAM_FIXED_LENGTH);
  EXPECT_EQ(images, 2);
  EXPECT_EQ(rulerPresent, 0);
  // The exam copy counts two images, but no picture data follows it: the rest of the record is
  // zero and the pictures travel as the JPEG files.
  EXPECT_TRUE(std::all_of(r.begin() + 1104 + sizeof fixed, r.end(), [](BYTE b) { return b == 0; }));
  // The shown exam keeps its own marks and gains what the detectors found.
  EXPECT_EQ(exam->m_header.preop, 0);
  EXPECT_EQ(exam->m_colorImage.m_linearRulerSet, 1);
  const int vertexPresent = fixed.colorVertex.present;
  const double vertexX = fixed.colorVertex.x, pupilX = fixed.colorPupil.x;
  // Whether the detector finds a vertex in this picture is left open. The check is that the record
  // and the shown exam agree, either way.
  EXPECT_EQ(vertexPresent, color.m_vertexFound ? 1 : 0);
  EXPECT_EQ(vertexX, color.m_vertexX);
  EXPECT_EQ(color.m_pupilX, 123.0);
  EXPECT_EQ(pupilX, 123.0);

  // Both pictures are JPEG files of the exam's pictures.
  for (const auto& [name, image] : {std::pair<const wchar_t*, const CEyeImage*>{L"\\01-22-2019 09-05.jpg", &exam->m_colorImage},
                                    {L"\\01-22-2019 09-05Gray.jpg", &exam->m_eyeImage}}) {
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadWholeFile(folder + name, bytes));
    ASSERT_GT(bytes.size(), 2u);
    // A JPEG file begins with the bytes FF D8. Decoding it below shows that the rest can be read
    // too; only the size is compared, since JPEG does not keep pixels exactly.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    CBasicImage back;
    ASSERT_TRUE(back.LoadFromMemory((int)bytes.size(), bytes.data()));
    EXPECT_EQ(back.m_width, image->m_width);
    EXPECT_EQ(back.m_height, image->m_height);
  }
}

TEST_F(PvsExportTest, TheChoicesDecideTheDataFolderThePrePostValueAndTheBoxes)
{
  struct Case {
    const char* what;
    Answers answers;
    const char* folder;
    int prePost;
  } cases[] = {
      {"post-operative", {true, false, IDC_PVS_WORKING_DIRECTORY, false, L""}, "__", 2},
      {"Esc on the export type keeps the working directory", {false, false, IDC_PVS_ZIP_FILE, true, L""}, "##", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder listing below expects one data folder, so what the previous case wrote has to go
    // first.
    RemoveFolderTree(L"C:\\Halden\\TPSData");
    boxes.Clear();
    exam->m_header.preop = 0;
    Export(MakePlanner(), c.answers);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"IOL Data file : \n<01-22-2019 09-05>\n saved successfully."});
    EXPECT_EQ(Names(CString(Utf8ToWide("C:\\Halden\\TPSData\\" + kFolder).c_str()), L"*", true),
              std::vector<std::string>{c.folder});
    const std::vector<BYTE> r = UnpackedRecord(DataFolder(c.folder) + L"\\01-22-2019 09-05.iol");
    ASSERT_EQ(r.size(), 624224u);
    // The exam copy starts at 1104 with its header, so the field's offset inside the header is
    // added directly.
    EXPECT_EQ(IntAt(r, 1104 + offsetof(ExamHeaderRecord, preop)), c.prePost);
  }

  // Cancel in the first dialog: nothing else opens, nothing is written.
  RemoveFolderTree(L"C:\\Halden\\TPSData");
  boxes.Clear();
  Answers cancel;
  cancel.cancelDataType = true;
  Export(MakePlanner(), cancel);
  EXPECT_EQ(dialogs, std::vector<std::string>{"Toric data type"});
  EXPECT_TRUE(BoxTexts().empty());
  // Even TPSData is missing, so no folder is created before the first dialog has been confirmed.
  EXPECT_TRUE(ListFolder(L"C:\\Halden", L"*", true).empty());
}

TEST_F(PvsExportTest, TheArchiveHoldsThisExportsThreeFilesBesideAnOlderExport)
{
  // An earlier export of the same patient and data type, at another minute.
  SetClock(8, 30);
  // Both exports share the ## folder and differ by the minute in their names, three files each, so
  // six at the end. The archive must pick out the three of 09-05.
  Export(MakePlanner(), {});
  ASSERT_EQ(Names(DataFolder("##")).size(), 3u);

  SetClock(9, 5);
  boxes.Clear();
  const CString out = L"C:\\Halden\\Out";
  ASSERT_TRUE(CreateDirectoryTree(out));
  Answers both;
  both.destination = IDC_PVS_BOTH;
  both.folder = out;
  Export(MakePlanner(), both);
  const CString zipPath = out + L"\\" + CString(Utf8ToWide(kZip).c_str());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"IOL Data file : \n<01-22-2019 09-05>\n saved successfully.",
                                                  "IOL Data zip file : \n<" + Utf8(zipPath) + ">\n saved successfully."}));
  // The folder choice starts in Export PVS Data below the main folder. That folder exists after
  // the export although another one was picked.
  EXPECT_EQ(Utf8(g_BrowseStartFolder), "C:\\Halden\\Export PVS Data");
  EXPECT_TRUE(FolderExists(g_BrowseStartFolder));
  EXPECT_EQ(Names(out), std::vector<std::string>{kZip});
  EXPECT_EQ(Members(Local(zipPath)), (std::vector<std::string>{"##_pvs_01-22-2019 09-05.iol", "##_pvs_01-22-2019 09-05.jpg",
                                                               "##_pvs_01-22-2019 09-05Gray.jpg"}));
  EXPECT_EQ(Names(DataFolder("##")).size(), 6u) << "both exports stay in the working directory";

  // The members are the files byte for byte.
  std::string member;
  // The -p option writes the member's bytes to standard output, so they can be compared without
  // unpacking to disk.
  ASSERT_EQ(korvane::test::RunProgram({"unzip", "-p", Local(zipPath), "##_pvs_01-22-2019 09-05Gray.jpg"}, &member, 60), 0);
  std::vector<BYTE> file;
  ASSERT_TRUE(ReadWholeFile(DataFolder("##") + L"\\01-22-2019 09-05Gray.jpg", file));
  EXPECT_EQ(member, std::string(file.begin(), file.end()));
}

TEST_F(PvsExportTest, AnArchiveOnlyExportLeavesNoneOfItsFilesAndACancelNoArchive)
{
  const CString out = L"C:\\Halden\\Out";
  ASSERT_TRUE(CreateDirectoryTree(out));
  const CString patientFolder = CString(Utf8ToWide("C:\\Halden\\TPSData\\" + kFolder).c_str());
  Answers zipOnly;
  zipOnly.destination = IDC_PVS_ZIP_FILE;
  zipOnly.folder = out;
  Export(MakePlanner(), zipOnly);
  // One box, the archive's: the working files were a step on the way and are not announced.
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(Members(Local(out + L"\\" + CString(Utf8ToWide(kZip).c_str()))).size(), 3u);
  EXPECT_FALSE(PathFileExists(patientFolder)) << "the patient folder goes when it is left empty";
  EXPECT_TRUE(FolderExists(L"C:\\Halden\\TPSData"));

  // Beside an older export the folders stay with the older files only.
  SetClock(8, 30);
  Export(MakePlanner(), {});
  SetClock(9, 5);
  // The archive name holds no time, so an archive left from the first export would have the same
  // name and could be taken for the new one.
  RemoveFolderTree(out);
  ASSERT_TRUE(CreateDirectoryTree(out));
  Export(MakePlanner(), zipOnly);
  EXPECT_EQ(Names(DataFolder("##")),
            (std::vector<std::string>{"01-22-2019 08-30.iol", "01-22-2019 08-30.jpg", "01-22-2019 08-30Gray.jpg"}));
  EXPECT_EQ(Members(Local(out + L"\\" + CString(Utf8ToWide(kZip).c_str()))),
            (std::vector<std::string>{"##_pvs_01-22-2019 09-05.iol", "##_pvs_01-22-2019 09-05.jpg",
                                      "##_pvs_01-22-2019 09-05Gray.jpg"}));

  // A cancelled folder choice makes no archive anywhere: an archive-only export leaves nothing
  // and says nothing, one to both keeps its files and shows their box only.
  RemoveFolderTree(L"C:\\Halden\\TPSData");
  RemoveFolderTree(out);
  boxes.Clear();
  zipOnly.folder = L"";
  Export(MakePlanner(), zipOnly);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_FALSE(PathFileExists(patientFolder));
  // The copy keeps the empty folder, so this export is cancelled in the picker too.
  Answers both = zipOnly;
  both.destination = IDC_PVS_BOTH;
  Export(MakePlanner(), both);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"IOL Data file : \n<01-22-2019 09-05>\n saved successfully."});
  EXPECT_EQ(Names(DataFolder("##")).size(), 3u);
  // An empty folder joined with the archive name would give a path at the root, so both spellings
  // of the root are checked.
  EXPECT_FALSE(PathFileExists(CString(Utf8ToWide("/" + kZip).c_str())));
  EXPECT_FALSE(PathFileExists(CString(Utf8ToWide("C:\\" + kZip).c_str())));
}

TEST_F(PvsExportTest, AFailureIsReportedWithTheFileAndNoSuccess)
{
  // Permissions do not stop root, whose unwritable folders are the kernel's.
  const bool root = geteuid() == 0;
  // For root the kernel's /sys stands in, because it refuses new files whatever the permissions
  // say.
  const std::string locked = root ? "/sys" : m_root + "/locked";
  if (!root) {
    ASSERT_TRUE(CreateLocalDirectoryTree(locked));
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  }

  // An archive that cannot be written: its error, and an archive-only export cleans up.
  Answers zipOnly;
  zipOnly.destination = IDC_PVS_ZIP_FILE;
  zipOnly.folder = CString(Utf8ToWide(locked).c_str());
  Export(MakePlanner(), zipOnly);
  const CString zipPath = zipOnly.folder + L"\\" + CString(Utf8ToWide(kZip).c_str());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed to save IOL Data zip file '" + Utf8(zipPath) + "'."});
  EXPECT_EQ(Utf8(boxes.Boxes()[0].caption), "Error");
  EXPECT_FALSE(PathFileExists(zipPath));
  // The working files were written before the archive failed, and they are removed together with
  // the patient folder.
  EXPECT_FALSE(PathFileExists(CString(Utf8ToWide("C:\\Halden\\TPSData\\" + kFolder).c_str())));

  // A working directory that takes no folder: only the error, nothing written.
  boxes.Clear();
  RemoveFolderTree(L"C:\\Halden\\TPSData");
  const std::string tps = Local(L"C:\\Halden\\TPSData");
  if (root) {
    // A link in place of TPSData leads root's export into /sys, where the patient folder cannot be
    // made. The tree was removed above because symlink fails on an existing name.
    ASSERT_EQ(symlink(locked.c_str(), tps.c_str()), 0);
  } else {
    ASSERT_TRUE(CreateLocalDirectoryTree(tps));
    ASSERT_EQ(chmod(tps.c_str(), 0555), 0);
  }
  Export(MakePlanner(), {});
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed to create folder 'C:\\Halden\\TPSData\\" + kFolder + "'."});
  EXPECT_FALSE(PathFileExists(CString(Utf8ToWide("C:\\Halden\\TPSData\\" + kFolder).c_str())));
  if (root) {
    // The link itself is taken away, so the removal of TPSData below has nothing to do with /sys.
    unlink(tps.c_str());
  } else {
    chmod(tps.c_str(), 0755);
    chmod(locked.c_str(), 0755);
  }

  // Without a colour picture: its message and no dialog, nothing written.
  ASSERT_TRUE(RemoveFolderTree(L"C:\\Halden\\TPSData"));
  boxes.Clear();
  exam->m_colorImage.Clear();
  Export(MakePlanner(), {});
  // Export empties the caption list before it sends the command, so an empty list means that the
  // refusal came ahead of the first dialog.
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\TPSData"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Sorry, only the exam whose color eye image was captured can be exported."});
  EXPECT_EQ(Utf8(boxes.Boxes()[0].caption), "Information");
}

TEST_F(PvsExportTest, NamesReplaceWhatAPathOrAnArchiveNameCannotHold)
{
  struct Case {
    const wchar_t* last;
    const wchar_t* first;
    const char* folder;
    const char* zip;
  } cases[] = {
      {L"Berg, Jr", L"A/B", "Berg, Jr.A_B", "Berg_ Jr.A_B"},
      {L"O:Neil*?", L"\"<Ann>|\\", "O_Neil__.__Ann___", "O_Neil__.__Ann___"},
      {L"M\u00fcller", L"Ren\u00e9e", "M\u00fcller.Ren\u00e9e", "M\u00fcller.Ren\u00e9e"},
      {L"Šťastná-Müller", L"王", "Šťastná-Müller.王", "Šťastná-Müller.王"},
  };
  for (const Case& c : cases) {
    CPatient p;
    p.id = kPatient;
    // As the patient dialog stores them.
    p.lastName = EncodeNonLatinName(c.last);
    p.firstName = EncodeNonLatinName(c.first);
    // The names are built from a record alone, so these cases need neither a planner nor files.
    const auto record = NewPvsRecord(&p, L"");
    EXPECT_EQ(Utf8(PvsPatientFolderName(*record)), std::string(c.folder) + " - " + kGuidText);
    EXPECT_EQ(Utf8(PvsZipName(*record)), std::string("_PVS0_") + c.zip + " - " + kGuidText + "_PVS1_.zip");
  }
  // A registration outside the years a reader takes gives no registration at all.
  CPatient p;
  p.registrationYear = 3010;
  p.registrationMonth = 5;
  const auto record = NewPvsRecord(&p, L"");
  EXPECT_EQ(record->registrationYear, 0);
  EXPECT_EQ(record->registrationMonth, 0);
}

// The two dialogs as the operator sees them: their controls where the layout puts them, the
// first choice checked, one choice at a time.
TEST_F(PvsExportTest, TheChoiceDialogs)
{
  // A fixed screen and work area keep the dialogs' places and the saved pictures independent of
  // the machine.
  ui::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  CPlannerWnd& p = MakePlanner();
  struct Place {
    int id, x, y, w, h;
  };
  auto checkPlaces = [](CDialog& d, std::initializer_list<Place> places) {
    for (const Place& place : places) {
      // Places are given as corner and size in dialog units, while MapDialogRect wants edges: 41,
      // 23, 72, 10 becomes 41, 23, 113, 33 and is then turned into pixels.
      CRect expected(place.x, place.y, place.x + place.w, place.y + place.h);
      d.MapDialogRect(&expected);
      EXPECT_EQ(ClientRectOf(d, place.id), expected) << place.id;
    }
  };
  int seen = 0;
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ++seen;
      // A cast to a reference throws if another dialog has opened, so the checks below cannot run
      // on the wrong one.
      auto& dlg = dynamic_cast<CToricSelDlg&>(d);
      EXPECT_EQ(Utf8(ui::GetText(&d, IDC_TORIC_PREOP)), " Pre-Op data");
      EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_TORIC_PREOP), (UINT)BST_CHECKED);
      EXPECT_EQ(dlg.preOpData, 1);
      checkPlaces(d, {{IDC_TORIC_PREOP, 41, 23, 72, 10}, {IDC_TORIC_POSTOP, 41, 42, 79, 10}, {IDOK, 34, 72, 50, 14},
                      {IDCANCEL, 101, 72, 50, 14}});
      CRect own, parent;
      d.GetWindowRect(&own);
      p.GetWindowRect(&parent);
      // The dialog is centred on the planner horizontally; one pixel is allowed for halving odd
      // widths.
      EXPECT_LE(std::abs(own.CenterPoint().x - parent.CenterPoint().x), 1);
      SaveRender(&d, "pvs-data-type");
      ui::PressButton(&d, IDC_TORIC_POSTOP);
      // The choice reaches the member as soon as the button is pressed, before OK.
      EXPECT_EQ(dlg.preOpData, 0);
      EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_TORIC_PREOP), (UINT)BST_UNCHECKED);
      ui::PressButton(&d, IDOK);
    });
    script.AnswerDialog([&](CDialog& d) {
      ++seen;
      auto& dlg = dynamic_cast<CToricSelDlg2&>(d);
      // There is no Cancel button here; Esc closes the dialog and the export goes on to the
      // working directory.
      EXPECT_EQ(d.GetDlgItem(IDCANCEL), nullptr);
      EXPECT_EQ(std::vector<int>({dlg.toWorkingDirectory, dlg.toZipFile, dlg.toBoth}), std::vector<int>({1, 0, 0}));
      checkPlaces(d, {{IDC_PVS_WORKING_DIRECTORY, 15, 14, 206, 10}, {IDC_PVS_ZIP_FILE, 15, 37, 206, 10},
                      {IDC_PVS_BOTH, 15, 58, 306, 10}, {IDOK, 144, 80, 50, 14}});
      SaveRender(&d, "pvs-export-type");
      // The archive is pressed last, so OK confirms an archive-only export and the cancelled
      // folder choice at the end leaves no files.
      for (int id : {IDC_PVS_BOTH, IDC_PVS_ZIP_FILE}) {
        ui::PressButton(&d, id);
        EXPECT_EQ(std::vector<int>({dlg.toWorkingDirectory, dlg.toZipFile, dlg.toBoth}),
                  std::vector<int>({0, id == IDC_PVS_ZIP_FILE, id == IDC_PVS_BOTH}));
        for (int other : {IDC_PVS_WORKING_DIRECTORY, IDC_PVS_ZIP_FILE, IDC_PVS_BOTH})
          EXPECT_EQ(dlg.IsDlgButtonChecked(other), other == id ? (UINT)BST_CHECKED : (UINT)BST_UNCHECKED);
      }
      ui::PressButton(&d, IDOK);
    });
    script.AnswerFolder(L"");
    // The text check is on for this export alone, and old findings are dropped first, so what is
    // reported below belongs to these windows. Texts inside pictures are left out.
    ui::CheckTextFit(true);
    ui::ClearTextFitFindings();
    p.SendMessage(WM_COMMAND, IDC_PLANNER_EXPORT, 0);
    ui::RunUntilIdle();
    for (const auto& f : ui::TextFitFindings())
      if (f.windowClass != L"(picture)") ADD_FAILURE() << Utf8(f.windowClass) << ": " << Utf8(f.text);
    ui::CheckTextFit(false);
  }
  // The checks sit inside the answers, so the test would pass without them if a dialog did not
  // open. The count rules that out.
  EXPECT_EQ(seen, 2);
  // Post-operative, archive only, cancelled: nothing stays.
  EXPECT_FALSE(PathFileExists(CString(Utf8ToWide("C:\\Halden\\TPSData\\" + kFolder).c_str())));
}

}  // namespace
}  // namespace plannertest
