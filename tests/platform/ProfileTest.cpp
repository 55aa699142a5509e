/*
 * Checks reading and writing of ini files through the private profile calls. Most cases use one
 * file in C:\Halden, which the fixture creates under the data root; Put and Text reach its bytes
 * past the profile calls, so reading and writing can each be checked alone. Reads trim blanks,
 * ignore case and fall back to a default, while writes change just the entry asked for and keep
 * the rest of the file. The later cases cover the code page, line breaks in values, bare file
 * names and files that cannot be read or written.
 */
#include "platform/base/File.h"
#include "platform/base/Profile.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const wchar_t kIni[] = L"C:\\Halden\\Halden620sys.ini";

class ProfileTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    // The base class goes first, because the folder made next is mapped under the data root.
    DataRootTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  }
  // Stores the bytes as given, so each case settles line ends and code page bytes itself.
  static void Put(const std::string& text) { ASSERT_TRUE(WriteWholeFile(kIni, text.data(), text.size())); }
  static std::string Text()
  {
    std::vector<BYTE> bytes;
    // The marker tells a file that cannot be read from one that is empty.
    if (!ReadWholeFile(kIni, bytes)) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
  }
  // The default is a text that none of the test files hold, so a key with an empty value can be
  // told from a key that was not found.
  static CString Get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"<default>")
  {
    return GetPrivateProfileString(section, key, def, kIni);
  }
};

TEST_F(ProfileTest, ReadsValuesAsTheOriginalPlatform)
{
  // Blanks inside the brackets belong to the section name, as in [Halden ], while those around
  // [halden 6.2.0] do not. Quotes come off only as a matching pair: Quoted keeps its inner blanks,
  // and Half keeps its single quote. Byte FC is ü in the Windows code page.
  Put("; written by hand\r\n"
      "[Halden ]\r\n"
      "Export Excel Folder = C:\\Old Export \r\n"
      "\r\n"
      "[Halden 6.1.0]\r\n"
      "Database Type=2\r\n"
      "Quoted=\"  padded  \"\r\n"
      "Single='x'\r\n"
      "Half=\"abc\r\n"
      "; Commented=1\r\n"
      "  [halden 6.2.0]  \r\n"
      "Main Folder=C:\\Halden\r\n"
      "Empty=\r\n"
      "Negative=-12\r\n"
      "Number=42abc\r\n"
      "Text=abc\r\n"
      "Name=M\xfcller\r\n"
      "Main Folder=second\r\n");
  // Main Folder stands only under 6.2.0, so asking for it under 6.1.0 shows that a search stops at
  // the next section header. A commented line is no key, even when asked for with its semicolon.
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
  } cases[] = {
    {L"Halden ", L"Export Excel Folder", L"C:\\Old Export"},
    {L"Halden", L"Export Excel Folder", L"<default>"},  // the blank makes it another section
    {L"HALDEN 6.2.0", L"main folder", L"C:\\Halden"},    // the first of two keys
    {L"Halden 6.2.0", L"  Main Folder ", L"C:\\Halden"},
    {L"Halden 6.1.0", L"Quoted", L"  padded  "},
    {L"Halden 6.1.0", L"Single", L"x"},
    {L"Halden 6.1.0", L"Half", L"\"abc"},
    {L"Halden 6.1.0", L"; Commented", L"<default>"},
    {L"Halden 6.1.0", L"Main Folder", L"<default>"},
    {L"Halden 6.2.0", L"Empty", L""},
    {L"Halden 6.2.0", L"Name", L"M\u00fcller"},
    {L"Halden 6.2.0", L"Missing", L"<default>"},
    {L"Nowhere", L"Main Folder", L"<default>"},
    {nullptr, L"Main Folder", L"<default>"},
    {L"Halden 6.2.0", nullptr, L"<default>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get(c.section, c.key), CString(c.expected))
        << CString(c.section ? c.section : L"(null)").ToUtf8() << "/" << CString(c.key ? c.key : L"(null)").ToUtf8();

  // The number is taken from the leading digits, so 42abc gives 42. Text without digits gives 0
  // and not its default of 5; the default counts only when the key is missing or its value is
  // empty, as with Empty, which gives 7.
  struct IntCase {
    const wchar_t* key;
    int def;
    int expected;
  } ints[] = {
    {L"Database Type", 0, 2}, {L"Negative", 0, -12}, {L"Number", 0, 42},
    {L"Text", 5, 0},          {L"Empty", 7, 7},      {L"Missing", -1000, -1000},
  };
  for (const IntCase& c : ints) {
    // Database Type is the one key in the list that stands in the 6.1.0 section.
    const wchar_t* section = std::wstring(c.key) == L"Database Type" ? L"Halden 6.1.0" : L"Halden 6.2.0";
    EXPECT_EQ((int)GetPrivateProfileInt(section, c.key, c.def, kIni), c.expected) << CString(c.key).ToUtf8();
  }

  // Five characters hold four of text and the terminator, so C:\Halden is cut to C:\H and the
  // result is 4, which leaves the terminator out.
  wchar_t buffer[5];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  EXPECT_EQ(GetPrivateProfileString(L"Halden 6.2.0", L"Main Folder", L"", buffer, 5, kIni), 4u);
  EXPECT_EQ(std::wstring(buffer), L"C:\\H");
  EXPECT_EQ(GetPrivateProfileString(L"Halden 6.2.0", L"Missing", L"dflt  ", buffer, 5, kIni), 4u);
  EXPECT_EQ(std::wstring(buffer), L"dflt");
}

TEST_F(ProfileTest, AbsentFileGivesDefaults)
{
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"def", L"C:\\Halden\\none.ini"), L"def");
  // A null default counts as an empty string.
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", nullptr, L"C:\\Halden\\none.ini"), L"");
  EXPECT_EQ((int)GetPrivateProfileInt(L"S", L"k", -1000, L"C:\\Halden\\none.ini"), -1000);
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLineByteForByte)
{
  Put("; comment\r\n"
      "[Halden 6.2.0]\r\n"
      "Main Folder = C:\\Halden\r\n"
      "  odd line without equals\r\n"
      "Import Format=zip\r\n"
      "\r\n"
      "[Worklist]\r\n"
      "AE Title=KORV\r\n");
  // Section and key are found without regard to case, and only the value is replaced: the file
  // keeps its own spelling, Import Format.
  ASSERT_TRUE(WritePrivateProfileString(L"halden 6.2.0", L"IMPORT FORMAT", L"dcm", kIni));
  // A new key goes after the last line of its section that is not blank, so the empty line before
  // [Worklist] still separates the two.
  ASSERT_TRUE(WritePrivateProfileString(L"Halden 6.2.0", L"Screenshot Folder", L"C:\\Halden", kIni));
  // The blank at the end of the name makes this a new section, which is added at the end of the
  // file.
  ASSERT_TRUE(WritePrivateProfileString(L"Halden ", L"Export Excel Folder", L"X", kIni));
  EXPECT_EQ(Text(),
            "; comment\r\n"
            "[Halden 6.2.0]\r\n"
            "Main Folder = C:\\Halden\r\n"
            "  odd line without equals\r\n"
            "Import Format=dcm\r\n"
            "Screenshot Folder=C:\\Halden\r\n"
            "\r\n"
            "[Worklist]\r\n"
            "AE Title=KORV\r\n"
            "[Halden ]\r\n"
            "Export Excel Folder=X\r\n");
  EXPECT_EQ(Get(L"Halden ", L"Export Excel Folder"), L"X");
  EXPECT_EQ(Get(L"Halden", L"Export Excel Folder"), L"<default>");

  // A null value deletes the key, and a null key deletes the section with its header. Deleting
  // what is not there succeeds and changes nothing. The empty line above [Worklist] belongs to the
  // section before it and therefore stays.
  ASSERT_TRUE(WritePrivateProfileString(L"Halden 6.2.0", L"Main Folder", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileString(L"Halden 6.2.0", L"Not There", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileString(L"Worklist", nullptr, nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileString(L"Not There", nullptr, nullptr, kIni));
  EXPECT_EQ(Text(),
            "; comment\r\n"
            "[Halden 6.2.0]\r\n"
            "  odd line without equals\r\n"
            "Import Format=dcm\r\n"
            "Screenshot Folder=C:\\Halden\r\n"
            "\r\n"
            "[Halden ]\r\n"
            "Export Excel Folder=X\r\n");
}

TEST_F(ProfileTest, WriteFollowsTheFilesLineEnds)
{
  // The file uses \n alone and its last line has no end. The write has to close that line first,
  // or the result would read k=1j=2, and then go on with \n.
  Put("[A]\nk=1");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"j", L"2", kIni));
  ASSERT_TRUE(WritePrivateProfileString(L"B", L"k", L"3", kIni));
  EXPECT_EQ(Text(), "[A]\nk=1\nj=2\n[B]\nk=3\n");
}

TEST_F(ProfileTest, WriteCreatesFileAndSection)
{
  // With no earlier lines to follow, a new file gets \r\n.
  ASSERT_TRUE(WritePrivateProfileString(L"Halden 6.2.0", L"Database Type", L"0", kIni));
  EXPECT_EQ(Text(), "[Halden 6.2.0]\r\nDatabase Type=0\r\n");
  // Deleting from a file that is not there creates nothing.
  EXPECT_TRUE(WritePrivateProfileString(L"S", L"k", nullptr, L"C:\\Halden\\other.ini"));
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\other.ini"));
}

TEST_F(ProfileTest, TextRoundTripsThroughTheCodePage)
{
  const wchar_t modality[] = L"OPM \u2013 Ophthalmic Mapping";
  ASSERT_TRUE(WritePrivateProfileString(L"Halden 6.2.0", L"Modality", modality, kIni));
  // The en dash U+2013 is the single byte 96 in the code page.
  EXPECT_EQ(Text(), "[Halden 6.2.0]\r\nModality=OPM \x96 Ophthalmic Mapping\r\n");
  EXPECT_EQ(Get(L"Halden 6.2.0", L"Modality"), modality);
  // A character the code page lacks is written as '?'.
  ASSERT_TRUE(WritePrivateProfileString(L"Halden 6.2.0", L"Unit", L"10 \u03a9", kIni));
  EXPECT_EQ(Get(L"Halden 6.2.0", L"Unit"), L"10 ?");
}

TEST_F(ProfileTest, LineBreaksInAValueCannotForgeEntries)
{
  // Each \r and each \n turns into one blank, so a break becomes two. The value stays on its line,
  // and [Database] is never read as a header.
  ASSERT_TRUE(WritePrivateProfileString(L"S", L"Comment", L"a\r\n[Database]\r\nType=9", kIni));
  EXPECT_EQ(Get(L"Database", L"Type"), L"<default>");
  EXPECT_EQ(Get(L"S", L"Comment"), L"a  [Database]  Type=9");
}

TEST_F(ProfileTest, BareFileNameLivesInTheSystemFolder)
{
  // Writing a profile does not create folders, so the system folder has to be there first.
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Windows"));
  ASSERT_TRUE(WritePrivateProfileString(L"S", L"k", L"v", L"korvane.ini"));
  EXPECT_TRUE(FileExists(L"C:\\Windows\\korvane.ini"));
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"", L"korvane.ini"), L"v");
}

TEST_F(ProfileTest, FileThatCannotBeReadOrWrittenFailsCleanly)
{
  // A folder where the file should be: it reads as absent and is never replaced.
  ASSERT_TRUE(CreateDirectory(kIni));
  EXPECT_EQ(Get(L"S", L"k"), L"<default>");
  EXPECT_FALSE(WritePrivateProfileString(L"S", L"k", L"v", kIni));
  EXPECT_TRUE(FolderExists(kIni));

  // A folder that does not exist is not created.
  EXPECT_FALSE(WritePrivateProfileString(L"S", L"k", L"v", L"C:\\Missing\\x.ini"));
  EXPECT_FALSE(PathFileExists(L"C:\\Missing"));
  // A write needs both a section and a file name; only the key and the value may be null, and that
  // means deletion.
  EXPECT_FALSE(WritePrivateProfileString(nullptr, L"k", L"v", L"C:\\Halden\\x.ini"));
  EXPECT_FALSE(WritePrivateProfileString(L"S", L"k", L"v", nullptr));

  // A read-only file stays as it was.
  const wchar_t locked[] = L"C:\\Halden\\locked.ini";
  ASSERT_TRUE(WritePrivateProfileString(L"S", L"k", L"v", locked));
  ASSERT_TRUE(SetFileReadOnly(locked, TRUE));
  EXPECT_FALSE(WritePrivateProfileString(L"S", L"k", L"w", locked));
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"", locked), L"v");
}

TEST_F(ProfileTest, UnreadableFileIsNeverWrittenOver)
{
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  Put("[S]\r\nk=v\r\n");
  // Mode 0200 lets the owner write but not read. A write has to read the old lines in order to
  // keep them, so it must fail here; going on would leave a file with j=w and without k=v.
  ASSERT_EQ(chmod(MapPath(kIni).c_str(), 0200), 0);
  EXPECT_EQ(Get(L"S", L"k"), L"<default>");
  EXPECT_FALSE(WritePrivateProfileString(L"S", L"j", L"w", kIni));
  // Reading is allowed again so that Text can compare the bytes.
  ASSERT_EQ(chmod(MapPath(kIni).c_str(), 0600), 0);
  EXPECT_EQ(Text(), "[S]\r\nk=v\r\n");
}

}  // namespace
