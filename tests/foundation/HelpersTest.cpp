/*
 * Checks small helpers for rounding, angles and lookup tables, GUID text, typed numbers, and the
 * opening, copying and picking of files and folders, largely by tables of inputs and expected
 * results. The program starter and the folder picker are global hooks, so a test that replaces one
 * keeps the previous hook and puts it back before it ends. The tests that touch the disk use the
 * data root fixture and name their files by Windows paths.
 */
#include "foundation/Helpers.h"
#include "platform/base/File.h"
#include "platform/base/Shell.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <thread>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(Rounding, Cases)
{
  // Halves go up, not away from zero: -2.5 gives -2 and -0.5 gives 0, as floor(x + 0.5) would.
  struct IntCase {
    double x;
    int expected;
  } ints[] = {{-0.5, 0}, {0.5, 1}, {2.5, 3}, {-2.5, -2}, {-0.51, -1}, {1.49, 1}};
  for (const IntCase& c : ints) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;

  // The nearest eighth is cut to two decimals toward zero: 0.9 goes to 0.875 and then 0.87, -0.9
  // to -0.87. 0.06 lies below the midpoint 0.0625 and gives 0.
  struct EighthCase {
    double x, expected;
  } eighths[] = {{0.9, 0.87},   {-0.9, -0.87}, {0.125, 0.12}, {0.375, 0.37}, {0.625, 0.62},
                 {0.875, 0.87}, {-0.375, -0.37}, {0.06, 0.0}, {1.0, 1.0},    {-2.3, -2.25}};
  for (const EighthCase& c : eighths) EXPECT_NEAR(RoundToEighth(c.x), c.expected, 1e-12) << c.x;

  // 7.3 / 0.5 is 14.6, rounded to 15 steps, hence 7.5; 12 / 5 is 2.4, so two steps give 10.
  EXPECT_DOUBLE_EQ(RoundToStep(7.3, 0.5), 7.5);
  EXPECT_DOUBLE_EQ(RoundToStep(-7.3, 0.25), -7.25);
  EXPECT_DOUBLE_EQ(RoundToStep(12, 5), 10);
}

TEST(Geometry, PolarAngleHypotFactorial)
{
  // The angle runs from 0 up to 2 pi, where atan2 would turn negative: y = -1, x = 1 gives 1.75
  // pi, not -0.25 pi. The origin gives 0.
  struct Case {
    double y, x, angle;
  } cases[] = {{0, 0, 0},          {-1, 0, 1.5 * M_PI}, {-1, 1, 1.75 * M_PI}, {1, 0, 0.5 * M_PI},
               {0, -1, M_PI},      {1, 1, 0.25 * M_PI}, {1, -1, 0.75 * M_PI}, {-1, -1, 1.25 * M_PI},
               {0, 2, 0}};
  for (const Case& c : cases) EXPECT_NEAR(PolarAngle(c.y, c.x), c.angle, 1e-15) << c.y << "," << c.x;
  EXPECT_DOUBLE_EQ(Hypot(3, -4), 5);
  // Arguments below 1 give 1. 20! is beyond 32 bits but exact as a double, so it is compared
  // without a tolerance.
  EXPECT_EQ(Factorial(-3), 1);
  EXPECT_EQ(Factorial(1), 1);
  EXPECT_EQ(Factorial(5), 120);
  EXPECT_EQ(Factorial(20), 2432902008176640000.0);
}

TEST(Tables, DegreeAndPolarGrid)
{
  EXPECT_EQ(g_CosDeg[0], 1);
  EXPECT_NEAR(g_SinDeg[90], 1, 1e-15);
  EXPECT_NEAR(g_CosDeg[180], -1, 1e-15);
  // The grids are indexed by radius, then by degree, and hold whole numbers, so the tiny error of
  // the cosine at 90 degrees rounds away to 0.
  EXPECT_EQ(g_PolarGridX[799][0], 799);
  EXPECT_EQ(g_PolarGridY[799][0], 0);
  EXPECT_EQ(g_PolarGridY[100][90], 100);
  EXPECT_EQ(g_PolarGridX[100][90], 0);
  EXPECT_EQ(g_PolarGridX[10][180], -10);
  EXPECT_EQ(g_PolarGridY[2][45], 1);   // 1.414 rounds to 1
}

TEST(Tables, TwoThreadsReadingAtOnceSeeTheSameTables)
{
  // Each thread writes only its own element, and the checks wait for both joins, so the test
  // itself has no data race.
  const TrigTables* seen[2] = {nullptr, nullptr};
  double cos45[2] = {0, 0};
  int grid[2] = {0, 0};
  std::thread a([&] {
    seen[0] = &GetTrigTables();
    cos45[0] = GetTrigTables().cosDeg[45];
    grid[0] = GetTrigTables().polarGridX[799][359];
  });
  std::thread b([&] {
    seen[1] = &GetTrigTables();
    cos45[1] = GetTrigTables().cosDeg[45];
    grid[1] = GetTrigTables().polarGridX[799][359];
  });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  // Compares addresses, not values: the global name and the table must be the same array.
  EXPECT_EQ(seen[0]->cosDeg, g_CosDeg);
  EXPECT_EQ(cos45[0], cos45[1]);
  EXPECT_NEAR(cos45[0], std::sqrt(0.5), 1e-15);
  EXPECT_EQ(grid[0], grid[1]);
  // 799 times the cosine of 359 degrees is about 798.9, which rounds to 799.
  EXPECT_EQ(grid[0], 799);
}

TEST(GuidText, BracedLowerCaseAndBackInEitherCase)
{
  CString text;
  GuidToString(GUID_NULL, text);
  EXPECT_EQ(text, CString(L"{00000000-0000-0000-0000-000000000000}"));
  // Filled with nonzero parts, so a field that the parser fails to write would show.
  GUID back{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  StringToGuid(text.ToAnsi().GetString(), back);
  EXPECT_EQ(back, GUID_NULL);

  const GUID id = {0x9A3BC4D1, 0x00EF, 0xA0B1, {0xC2, 0x03, 0xD4, 0xE5, 0xF6, 0x07, 0x18, 0x29}};
  GuidToString(id, text);
  EXPECT_EQ(text, CString(L"{9a3bc4d1-00ef-a0b1-c203-d4e5f6071829}"));
  // 32 hex digits, four dashes and two braces.
  EXPECT_EQ(text.GetLength(), 38);
  // Letter case does not matter, and neither does the punctuation: round brackets and underscores
  // parse to the same GUID.
  for (const char* form : {"{9a3bc4d1-00ef-a0b1-c203-d4e5f6071829}", "{9A3BC4D1-00EF-A0B1-C203-D4E5F6071829}",
                           "(9a3bc4d1_00ef_a0b1_c203_d4e5f6071829)"}) {
    GUID parsed{};
    StringToGuid(form, parsed);
    EXPECT_EQ(parsed, id) << form;
  }
  // A short text never reads past its end.
  GUID partial{};
  StringToGuid("{12", partial);
  // The digits present count as the low ones, giving 0x12 and not 0x12000000.
  EXPECT_EQ(partial.Data1, 0x12u);
  EXPECT_EQ(partial.Data2, 0);
}

TEST(Version, Text)
{
  CString text;
  GetVersionString(text);
  EXPECT_EQ(text, CString(L"6.2.1 2019-01-22"));
}

TEST(EditChecks, NumberStringAndDigits)
{
  // An entry still being typed counts as a number: "1.", "-" and "." pass, while an empty text, a
  // second point or a minus after a digit does not. The digit check looks at the last character
  // only.
  struct Case {
    const wchar_t* text;
    BOOL number, digit;
  } cases[] = {
      {L"1.2.", FALSE, FALSE}, {L"1.", TRUE, FALSE}, {L"-", TRUE, FALSE},  {L"1-", FALSE, FALSE},
      {L"", FALSE, FALSE},     {L"12", TRUE, TRUE},  {L"-0.5", TRUE, TRUE}, {L".", TRUE, FALSE},
      {L"a", FALSE, FALSE},    {L"x9", TRUE, TRUE},  {L"--", FALSE, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumberString(c.text), c.number) << CString(c.text);
    EXPECT_EQ(EndsWithDigit(c.text), c.digit) << CString(c.text);
  }
}

TEST(EditChecks, InvalidDecimalAndInteger)
{
  // Here 1 means invalid, the opposite sense to IsNumberString. Empty text and a lone minus are
  // accepted by both checks, a plus sign by neither.
  struct Case {
    const wchar_t* text;
    int decimal, integer;
  } cases[] = {
      {L"-.5", 0, 1}, {L"1-", 1, 1},   {L"1.2.3", 1, 1}, {L"-12", 0, 0}, {L"1.5", 0, 1}, {L"", 0, 0},
      {L"-", 0, 0},   {L".5", 0, 1},   {L"12a", 1, 1},   {L"+1", 1, 1},  {L"007", 0, 0}, {L"--1", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInvalidDecimal(c.text), c.decimal) << CString(c.text);
    EXPECT_EQ(IsInvalidInteger(c.text), c.integer) << CString(c.text);
  }
}

std::vector<StartedProgram> g_started;
// Takes the place of the real starter: it notes the request and reports success, so no program
// runs.
BOOL RecordStart(const StartedProgram& what)
{
  g_started.push_back(what);
  return TRUE;
}

class ShellHelpersTest : public korvane::test::DataRootTest {};

TEST_F(ShellHelpersTest, NotepadOpensTheFileWithAnArgumentVector)
{
  // The spaces, quotes and semicolon would split or end a shell command; the path must arrive as
  // one argument, unchanged but for MapPath.
  const CString path = L"C:\\Halden\\Data\\zernike \"coefficients\"; rm -rf.txt";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Data"));
  ASSERT_TRUE(WriteWholeFile(path, "1", 1));
  g_started.clear();
  ProgramStarter previous = SetProgramStarter(RecordStart);
  OpenInNotepad(path);
  OpenInNotepad(L"C:\\Halden\\Data\\missing.txt");  // nothing to open, nothing reported
  SetProgramStarter(previous);
  ASSERT_EQ(g_started.size(), 1u);
  ASSERT_EQ(g_started[0].arguments.size(), 1u);
  EXPECT_EQ(g_started[0].arguments[0], MapPath(path));
}

TEST_F(ShellHelpersTest, CopyLandsInsideTheTargetAndMerges)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Old\\Cals\\Sub"));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Old\\Cals\\a.cal", "A", 1));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Old\\Cals\\Sub\\b.cal", "B", 1));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Old\\note.txt", "N", 1));
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\New\\Cals"));
  ASSERT_TRUE(WriteWholeFile(L"C:\\New\\Cals\\kept.cal", "K", 1));

  // The source folder itself lands in the target, as C:\New\Cals, and joins the folder already
  // there, so kept.cal must survive. The next call needs its target folders created, and the last
  // has no source and must leave nothing behind.
  ShellCopyFiles(L"C:\\Old\\Cals", L"C:\\New");
  ShellCopyFiles(L"C:\\Old\\note.txt", L"C:\\Fresh\\Folder");
  ShellCopyFiles(L"C:\\Old\\nothing", L"C:\\New");

  for (const wchar_t* path : {L"C:\\New\\Cals\\a.cal", L"C:\\New\\Cals\\Sub\\b.cal", L"C:\\New\\Cals\\kept.cal",
                              L"C:\\Fresh\\Folder\\note.txt"})
    EXPECT_TRUE(FileExists(path)) << CString(path);
  EXPECT_FALSE(PathFileExists(L"C:\\New\\nothing"));
}

// Builds the answer from all its inputs, so one comparison shows that the start folder, the title
// and the owner arrived. On cancel, chosen is left untouched.
int PickFolder(void* owner, const CString& title, const CString& start, CString& chosen)
{
  if (title == L"cancel") return 0;
  chosen = start + L"\\" + title + (owner ? L"+owner" : L"");
  return 1;
}

TEST(FolderBrowser, CancelledUntilThePickerIsInstalled)
{
  g_BrowseStartFolder = L"C:\\Halden";
  CFolderBrowser browser(nullptr, L"Export");
  // Relies on no picker being installed yet, one reason why the previous one is restored below.
  EXPECT_EQ(browser.Browse(), 0);
  EXPECT_TRUE(browser.m_folder.IsEmpty());

  FolderPicker previous = SetFolderPicker(PickFolder);
  // Only the address matters, as an owner that is not null.
  int owner = 0;
  CFolderBrowser owned(&owner, L"Export");
  EXPECT_EQ(owned.Browse(), 1);
  EXPECT_EQ(owned.GetFolder(), CString(L"C:\\Halden\\Export+owner"));
  CFolderBrowser cancelled(nullptr, L"cancel");
  EXPECT_EQ(cancelled.Browse(), 0);
  EXPECT_TRUE(cancelled.m_folder.IsEmpty());
  SetFolderPicker(previous);
}

}  // namespace
