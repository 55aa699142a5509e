/*
 * Runs the file functions on real files and checks their results, failures included. Program paths
 * such as C:\Data are turned by MapPath into paths below a data root, and tests on the FileTest
 * fixture take that root from m_root. They mostly build a small tree with CreateDirectoryTree and
 * WriteText, call the function under test, then look at the tree through ReadText and the
 * existence checks. Where a result of the library needs an independent witness, stat or utimensat
 * is called on the mapped path. The data root test picks its root through environment variables
 * instead, and EnvGuard restores them.
 */
#include "platform/base/File.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
  // Only the first call for a name saves the old value. A test can then change the same variable
  // several times, and the destructor still restores what was there before the test, not an
  // intermediate value.
  void Set(const char* name, const char* value)
  {
    if (!m_saved.count(name)) {
      const char* old = getenv(name);
      // The text is copied because the pointer from getenv may not outlive the next setenv. An
      // empty optional means the variable was not set, which differs from being set to "".
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // A null value removes the variable, while "" leaves it set but empty.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Runs even when an ASSERT leaves the test early, so later tests in the process see the old
  // environment.
  ~EnvGuard()
  {
    for (auto& [name, value] : m_saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

private:
  // Variable name to its value before the first Set.
  std::map<std::string, std::optional<std::string>> m_saved;
};

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// A failed read gives "<missing>" rather than "", so a comparison can tell an absent file from an
// empty one.
std::string ReadText(const CString& path)
{
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return "<missing>";
  return std::string(bytes.begin(), bytes.end());
}

// ASSERT_TRUE leaves only this helper: after a failed write the test is marked failed but the
// calling test body runs on.
void WriteText(const CString& path, const std::string& text) { ASSERT_TRUE(WriteWholeFile(path, Bytes(text))); }

class FileTest : public korvane::test::DataRootTest {};

// The drive letter becomes a lower-case folder under the root, the other names keep their case,
// and doubled or trailing separators go. "." and ".." are resolved as well: in
// C:\Halden\.\Data\..\Cal the ".." takes Data away, leaving c/Halden/Cal. Paths without a drive
// are not put under the root.
TEST_F(FileTest, MapsProgramPathsUnderTheDataRoot)
{
  const std::string root = m_root;
  struct Case {
    const wchar_t* path;
    std::string expected;
  } cases[] = {
    {L"C:\\Halden\\Data", root + "/c/Halden/Data"},
    {L"C:\\Halden\\\\Data\\", root + "/c/Halden/Data"},
    {L"c:/Halden//Export Data/a.txt", root + "/c/Halden/Export Data/a.txt"},
    {L"D:\\Export", root + "/d/Export"},
    {L"C:", root + "/c"},
    {L"C:\\", root + "/c"},
    {L"C:\\Halden\\.\\Data\\..\\Cal", root + "/c/Halden/Cal"},
    // ".." stops at the drive, so a program path stays inside the data root.
    {L"C:\\Halden\\..\\..\\..\\etc\\passwd", root + "/c/etc/passwd"},
    {L"C:\\M\u00fcller", root + "/c/M\xc3\xbcller"},
    {L"/tmp/x", "/tmp/x"},
    {L"/tmp//x/", "/tmp/x"},
    {L"/", "/"},
    {L"Data\\x.ini", "Data/x.ini"},
    {L"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapPath(c.path), c.expected) << CString(c.path).ToUtf8();
}

// The order is KORVANE_ROOT as it stands, then XDG_DATA_HOME plus /korvane, then HOME plus
// /.local/share/korvane. Each step below takes away the variable that won before, so the next one
// shows.
TEST(DataRoot, FallsBackToXdgThenHome)
{
  EnvGuard env;
  env.Set("KORVANE_ROOT", "/srv/k/");
  env.Set("XDG_DATA_HOME", "/xdg");
  env.Set("HOME", "/home/op");
  EXPECT_EQ(GetDataRoot(), "/srv/k");
  // An empty variable counts as not set; otherwise the root would be an empty path here.
  env.Set("KORVANE_ROOT", "");
  EXPECT_EQ(GetDataRoot(), "/xdg/korvane");
  env.Set("KORVANE_ROOT", nullptr);
  env.Set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(GetDataRoot(), "/home/op/.local/share/korvane");
  EXPECT_EQ(MapPath(L"C:\\Halden"), "/home/op/.local/share/korvane/c/Halden");
}

TEST_F(FileTest, CreatesFoldersOneLevelOrAsATree)
{
  EXPECT_FALSE(CreateDirectory(L"C:\\Halden\\Data")) << "parent missing";
  // A drive's root is always there, even on a fresh data root.
  EXPECT_TRUE(CreateDirectory(L"C:\\Halden"));
  // Creating the drive root fails for the same reason as the second call for the folder below: it
  // exists already.
  EXPECT_FALSE(CreateDirectory(L"C:\\"));
  EXPECT_FALSE(CreateDirectory(L"C:\\Halden")) << "already there";
  EXPECT_TRUE(CreateDirectory(L"C:\\Halden\\Data"));
  // No folder called "halden" exists, but ".." removes that name from the text before the disk is
  // asked. The drive letter may have either case.
  EXPECT_TRUE(FolderExists(L"c:/halden/../Halden/Data"));

  EXPECT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Export Data\\2019\\01"));
  // Unlike CreateDirectory, the tree version succeeds when the folder is there already, so callers
  // can use it to make sure of a folder.
  EXPECT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Export Data\\2019\\01")) << "exists afterwards";
  WriteText(L"C:\\Halden\\file", "x");
  EXPECT_FALSE(CreateDirectoryTree(L"C:\\Halden\\file\\sub")) << "a file in the way";
  EXPECT_FALSE(CreateDirectory(L"C:\\Halden\\file\\sub"));
  EXPECT_FALSE(CreateDirectory(L""));

  EXPECT_TRUE(PathFileExists(L"C:\\Halden\\file"));
  EXPECT_TRUE(FileExists(L"C:\\Halden\\file"));
  EXPECT_FALSE(FolderExists(L"C:\\Halden\\file"));
  EXPECT_FALSE(FileExists(L"C:\\Halden\\Data"));
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\none"));

  // Export Data still holds 2019, so it must stay. The innermost folder 01 is empty and can go.
  EXPECT_FALSE(RemoveDirectory(L"C:\\Halden\\Export Data")) << "not empty";
  EXPECT_TRUE(RemoveDirectory(L"C:\\Halden\\Export Data\\2019\\01"));
  EXPECT_FALSE(FolderExists(L"C:\\Halden\\Export Data\\2019\\01"));
}

TEST_F(FileTest, WholeFileWriteReplacesOrFailsWithoutTrace)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  std::string big(200000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values, zero and line ends included, before it
  // repeats. A write that stopped at a zero or converted line ends would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 7);
  WriteText(L"C:\\Halden\\a.bin", big);
  EXPECT_EQ(ReadText(L"C:\\Halden\\a.bin"), big);
  EXPECT_EQ(GetFileSize(L"C:\\Halden\\a.bin"), (long long)big.size());
  // Writing nothing must cut the old 200000 bytes down to an empty file, not leave the old
  // contents in place.
  WriteText(L"C:\\Halden\\a.bin", "");
  EXPECT_EQ(GetFileSize(L"C:\\Halden\\a.bin"), 0);
  EXPECT_EQ(ReadText(L"C:\\Halden\\a.bin"), "");

  // No temporary is left beside the file.
  EXPECT_EQ(ListFolder(L"C:\\Halden", L"*").size(), 1u);

  // The write does not create missing folders, and a failed one leaves nothing behind.
  EXPECT_FALSE(WriteWholeFile(L"C:\\Halden\\Missing\\a.bin", Bytes("x"))) << "folder missing";
  EXPECT_FALSE(FolderExists(L"C:\\Halden\\Missing"));
  EXPECT_FALSE(WriteWholeFile(L"C:\\Halden", Bytes("x"))) << "a folder";
  EXPECT_TRUE(FolderExists(L"C:\\Halden"));

  // The buffer starts filled to prove that a failed read empties it, so old bytes cannot be taken
  // for file contents.
  std::vector<BYTE> bytes = Bytes("stale");
  EXPECT_FALSE(ReadWholeFile(L"C:\\Halden\\none", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadWholeFile(L"C:\\Halden", bytes));
  // The size is -1 for a missing file or a folder, because 0 is a valid answer for an empty file.
  EXPECT_EQ(GetFileSize(L"C:\\Halden\\none"), -1);
  EXPECT_EQ(GetFileSize(L"C:\\Halden"), -1);
}

TEST_F(FileTest, ReadOnlyAttributeProtectsTheFile)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  const CString file = L"C:\\Halden\\cal.dat";
  WriteText(file, "calibration");
  EXPECT_FALSE(IsFileReadOnly(file));
  ASSERT_TRUE(SetFileReadOnly(file, TRUE));
  EXPECT_TRUE(IsFileReadOnly(file));
  struct stat st;
  ASSERT_EQ(stat(MapPath(file).c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; none may remain.
  EXPECT_EQ(st.st_mode & 0222, 0u);

  // On POSIX, deleting a file or renaming another over it depends on the rights to its folder, not
  // on the file's own write bits. The functions therefore have to refuse by looking at the
  // attribute.
  EXPECT_FALSE(WriteWholeFile(file, Bytes("other")));
  EXPECT_FALSE(DeleteFile(file));
  WriteText(L"C:\\Halden\\new.dat", "new");
  // FALSE permits overwriting an existing target, but not a read-only one.
  EXPECT_FALSE(CopyFile(L"C:\\Halden\\new.dat", file, FALSE));
  EXPECT_EQ(ReadText(file), "calibration");

  ASSERT_TRUE(SetFileReadOnly(file, FALSE));
  EXPECT_FALSE(IsFileReadOnly(file));
  WriteText(file, "changed");
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(PathFileExists(file));
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_FALSE(DeleteFile(L"C:\\Halden")) << "a folder is not a file";
  EXPECT_FALSE(SetFileReadOnly(L"C:\\Halden\\none", TRUE));
}

// mktime takes the fields as local time, so the same clock reading must come back whatever time
// zone the machine uses.
TEST_F(FileTest, LastWriteTimeIsLocalTime)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  WriteText(L"C:\\Halden\\x", "x");
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, whereas wYear is the full year and wMonth starts
  // at 1.
  t.tm_year = 2019 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 22;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 30;
  // -1 leaves it to mktime to find out whether daylight saving applies on that date.
  t.tm_isdst = -1;
  // The first entry is the access time, the second the last write. Only the second has 250000000
  // ns, that is 250 ms, so reading the wrong one would give 0 ms.
  const struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 250000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, MapPath(L"C:\\Halden\\x").c_str(), times, 0), 0);
  SYSTEMTIME st{};
  ASSERT_TRUE(GetFileLastWriteTime(L"C:\\Halden\\x", st));
  EXPECT_EQ(st.wYear, 2019);
  EXPECT_EQ(st.wMonth, 1);
  EXPECT_EQ(st.wDay, 22);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(st.wHour, 10);
  EXPECT_EQ(st.wMinute, 20);
  EXPECT_EQ(st.wSecond, 30);
  EXPECT_EQ(st.wMilliseconds, 250);
  EXPECT_FALSE(GetFileLastWriteTime(L"C:\\Halden\\none", st));
}

TEST_F(FileTest, CopiesFilesAndFolders)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Data\\Exam\\Images"));
  WriteText(L"C:\\Halden\\Data\\a.txt", "A");
  WriteText(L"C:\\Halden\\Data\\Exam\\Images\\1.png", "PNG");
  WriteText(L"C:\\Halden\\b.txt", "B");

  // The last argument is TRUE to fail if the target exists, FALSE to overwrite it.
  EXPECT_FALSE(CopyFile(L"C:\\Halden\\Data\\a.txt", L"C:\\Halden\\b.txt", TRUE));
  EXPECT_EQ(ReadText(L"C:\\Halden\\b.txt"), "B");
  EXPECT_TRUE(CopyFile(L"C:\\Halden\\Data\\a.txt", L"C:\\Halden\\b.txt", FALSE));
  EXPECT_EQ(ReadText(L"C:\\Halden\\b.txt"), "A");
  EXPECT_TRUE(CopyFile(L"C:\\Halden\\Data\\a.txt", L"C:\\Halden\\c.txt", TRUE));
  EXPECT_EQ(ReadText(L"C:\\Halden\\c.txt"), "A");
  EXPECT_FALSE(CopyFile(L"C:\\Halden\\none", L"C:\\Halden\\d.txt", FALSE));
  EXPECT_FALSE(CopyFile(L"C:\\Halden\\Data", L"C:\\Halden\\d.txt", FALSE)) << "a folder";
  EXPECT_FALSE(CopyFile(L"C:\\Halden\\b.txt", L"C:\\Halden\\No\\d.txt", FALSE));
  // None of the three failed copies may leave a target or part of one.
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\d.txt"));

  // The read-only attribute and the last-write time go with the copy.
  ASSERT_TRUE(SetFileReadOnly(L"C:\\Halden\\c.txt", TRUE));
  // A time in 2001, so a copy stamped with the current time cannot pass. The owner may set
  // explicit times even on a read-only file.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, MapPath(L"C:\\Halden\\c.txt").c_str(), old, 0), 0);
  EXPECT_TRUE(CopyFile(L"C:\\Halden\\c.txt", L"C:\\Halden\\e.txt", TRUE));
  EXPECT_TRUE(IsFileReadOnly(L"C:\\Halden\\e.txt"));
  struct stat st;
  ASSERT_EQ(stat(MapPath(L"C:\\Halden\\e.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

  // D:\Backup does not exist yet, so CopyFolder has to create the parents of its target too.
  EXPECT_TRUE(CopyFolder(L"C:\\Halden\\Data", L"D:\\Backup\\Data"));
  EXPECT_EQ(ReadText(L"D:\\Backup\\Data\\a.txt"), "A");
  EXPECT_EQ(ReadText(L"D:\\Backup\\Data\\Exam\\Images\\1.png"), "PNG");
  EXPECT_TRUE(CopyFolder(L"C:\\Halden\\Data", L"D:\\Backup\\Data")) << "over an earlier copy";
  // A copy below its own source could go on finding the folders it has just made. It has to be
  // refused before the target is created.
  EXPECT_FALSE(CopyFolder(L"C:\\Halden\\Data", L"C:\\Halden\\Data\\Exam\\Copy")) << "into itself";
  EXPECT_FALSE(FolderExists(L"C:\\Halden\\Data\\Exam\\Copy"));
  EXPECT_FALSE(CopyFolder(L"C:\\Halden\\none", L"D:\\x"));
  EXPECT_FALSE(CopyFolder(L"C:\\Halden\\b.txt", L"D:\\x"));
}

TEST_F(FileTest, MovesFilesAndFoldersButNeverOverAnother)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Old"));
  WriteText(L"C:\\Halden\\Old\\a.txt", "A");
  WriteText(L"C:\\Halden\\b.txt", "B");
  // A plain POSIX rename would silently replace b.txt, so a taken target has to be refused.
  EXPECT_FALSE(MoveFile(L"C:\\Halden\\Old\\a.txt", L"C:\\Halden\\b.txt"));
  EXPECT_EQ(ReadText(L"C:\\Halden\\b.txt"), "B");
  EXPECT_TRUE(MoveFile(L"C:\\Halden\\Old\\a.txt", L"C:\\Halden\\a.txt"));
  EXPECT_FALSE(PathFileExists(L"C:\\Halden\\Old\\a.txt"));
  EXPECT_EQ(ReadText(L"C:\\Halden\\a.txt"), "A");
  // The same call moves a folder.
  EXPECT_TRUE(MoveFile(L"C:\\Halden\\Old", L"C:\\Halden\\New"));
  EXPECT_TRUE(FolderExists(L"C:\\Halden\\New"));
  EXPECT_FALSE(FolderExists(L"C:\\Halden\\Old"));
  EXPECT_FALSE(MoveFile(L"C:\\Halden\\none", L"C:\\Halden\\x"));
}

TEST_F(FileTest, ListsFolderEntriesByWildcardIgnoringCase)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\S\\Sub.set"));
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\S\\Other"));
  // Created out of order, because the expected lists are sorted and a directory read promises no
  // order.
  for (const wchar_t* name : {L"b.set", L"A.SET", L"c.settings", L"noext", L"x.txt", L"xy.txt"})
    WriteText(CString(L"C:\\S\\") + name, "x");
  // Joins the names into one string, so a single comparison checks names, number and order.
  auto join = [](const std::vector<CString>& names) {
    CString all;
    for (const CString& n : names) all += n + L"|";
    return all;
  };
  struct Case {
    const wchar_t* pattern;
    // false lists files, true lists folders; the two are not mixed.
    bool folders;
    const wchar_t* expected;
  } cases[] = {
    {L"*", false, L"A.SET|b.set|c.settings|noext|x.txt|xy.txt|"},
    {L"*.*", false, L"A.SET|b.set|c.settings|noext|x.txt|xy.txt|"},
    {L"*.set", false, L"A.SET|b.set|"},
    {L"?.txt", false, L"x.txt|"},
    {L"X*.TXT", false, L"x.txt|xy.txt|"},
    {L"*e*t*", false, L"A.SET|b.set|c.settings|noext|"},
    {L"none*", false, L""},
    {L"*", true, L"Other|Sub.set|"},
    {L"*.set", true, L"Sub.set|"},
  };
  // A pattern has to fit the whole name: *.set leaves out c.settings, and ?.txt takes x.txt but
  // not xy.txt. As on Windows, *.* also takes names without a dot, such as noext.
  for (const Case& c : cases)
    EXPECT_EQ(join(ListFolder(L"C:\\S", c.pattern, c.folders)), CString(c.expected)) << CString(c.pattern).ToUtf8();
  // A missing folder gives the same empty list as a pattern that fits nothing.
  EXPECT_TRUE(ListFolder(L"C:\\None").empty());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram)
{
  std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  struct stat st;
  // Finds the test program itself by name, so renaming its build target means changing this line.
  EXPECT_EQ(stat((folder + "/platform_tests").c_str(), &st), 0) << folder;
}

}  // namespace
