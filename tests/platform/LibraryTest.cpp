/*
 * Checks how Windows-style module names become paths of Linux shared libraries, and how modules
 * are then loaded, searched for functions and freed. The path cases only compare strings; the
 * loading cases need the KorvaneTestLib module beside the test program. A handle is good for one
 * FreeLibrary per load, after which it must be refused.
 */
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LibraryTest : public korvane::test::DataRootTest {};

TEST_F(LibraryTest, ModuleNamesResolveToSharedLibraries)
{
  const std::string program = GetProgramFolder();
  // A bare name lands in the program folder, a drive path under the data root with C: as the
  // folder c, and a local absolute path stays where it is. The file name gains lib and .so once,
  // so Vorlick, Vorlick.dll and libVorlick.so all give libVorlick.so.
  struct Case {
    const wchar_t* name;
    std::string expected;
  } cases[] = {
    {L"Vorlick.dll", program + "/libVorlick.so"},
    {L"qormsjet31.DLL", program + "/libqormsjet31.so"},
    {L"Vorlick", program + "/libVorlick.so"},
    {L"libVorlick.so", program + "/libVorlick.so"},
    {L"C:\\Program Files\\Halden\\Vorlick.dll", m_root + "/c/Program Files/Halden/libVorlick.so"},
    {L"/opt/korvane/Vorlick.dll", "/opt/korvane/libVorlick.so"},
    {L"/opt/korvane/libVorlick.so", "/opt/korvane/libVorlick.so"},
    {L"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveLibraryPath(c.name), c.expected) << CString(c.name).ToUtf8();
}

TEST_F(LibraryTest, LoadsByDllNameAndFindsFunctionsByName)
{
  // The all-lowercase spelling differs from the file libKorvaneTestLib.so, so the search has to
  // ignore case on a file system that does not.
  for (const wchar_t* name : {L"KorvaneTestLib.dll", L"korvanetestlib.dll", L"KorvaneTestLib"}) {
    HMODULE module = LoadLibrary(name);
    ASSERT_NE(module, nullptr) << CString(name).ToUtf8();
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module, "KorvaneTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(GetProcAddress(module, "Sarnel_Missing"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    // Windows lets a small integer take the place of the name pointer to ask by ordinal, so 3 must
    // not be read as the address of a string.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<const char*>(uintptr_t{3})), nullptr) << "an ordinal";
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST_F(LibraryTest, LoadsFromTheFolderOfAProgramPath)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Program Files\\Halden"));
  const CString copy = L"C:\\Program Files\\Halden\\libKorvaneTestLib.so";
  ASSERT_TRUE(CopyFile(CString(Utf8ToWide(GetProgramFolder() + "/libKorvaneTestLib.so")), copy, FALSE));
  HMODULE module = LoadLibrary(L"C:\\Program Files\\Halden\\KorvaneTestLib.dll");
  ASSERT_NE(module, nullptr);
  auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "KorvaneTestName"));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name(), "KorvaneTestLib");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryTest, InstallPathFallsBackToTheProgramFolder)
{
  // Not installed under the data root: the module built beside the program is taken.
  HMODULE module = LoadLibrary(L"C:\\Halden\\KorvaneTestLib.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "KorvaneTestAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryTest, MissingOrBrokenLibraryGivesNull)
{
  EXPECT_EQ(LoadLibrary(L"NoSuchModule.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(L"C:\\Nowhere\\NoSuchModule.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(L""), nullptr);
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Mods"));
  // Broken.dll resolves to this file, so the load meets a file that is present but is no shared
  // library.
  const char text[] = "not a library";
  ASSERT_TRUE(WriteWholeFile(L"C:\\Mods\\libBroken.so", text, sizeof text));
  EXPECT_EQ(LoadLibrary(L"C:\\Mods\\Broken.dll"), nullptr);

  EXPECT_EQ(GetProcAddress(nullptr, "KorvaneTestAdd"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  int local = 0;
  EXPECT_FALSE(FreeLibrary(&local)) << "not a handle LoadLibrary gave";
  EXPECT_EQ(GetProcAddress(&local, "KorvaneTestAdd"), nullptr);
  HMODULE module = LoadLibrary(L"KorvaneTestLib.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module)) << "freed once too often";
}

}  // namespace
