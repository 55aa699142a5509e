/*
 * Drives the database object and the functions around it through start-up, reopening, changed
 * settings and reinitialisation, and judges them by the calls a stub module logs, the message
 * boxes shown and the function pointers left bound. A test writes the settings, installs a library
 * under the module name the object looks for, steers the stub through a file in the data root,
 * opens, and then reads the log and the boxes. Both readers empty what they return, so an
 * expectation covers just the steps since the last read, and a forgotten read spills old entries
 * into the next comparison. The final test installs the real module and checks stored data instead
 * of calls.
 */
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/PasswordPrompt.h"
#include "database/RecordConversion.h"
#include "foundation/NonLatinName.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utime.h>
#include <vector>

namespace {

using korvane::test::MessageBoxRecorder;

// Compared with whole box texts, so the program's message must match to the full stop.
const char kLoadFailed[] = "Failed to load database DLL file.";
// Ends in a separator because Linker() appends the folder name directly.
const char kLinkerBase[] = "C:\\Halden\\Data\\HaldenLinkerServer\\";

// What the password prompt does in a test: its answer, and how often it was shown.
struct PromptScript {
  // The prompt's return value; false plays the Cancel button.
  bool ok = false;
  // Handed out even when ok is false, so a caller that ignores Cancel would be caught using it.
  CString typed;
  // Counts since the script was last assigned; assigning a new PromptScript resets it.
  int shown = 0;
} g_prompt;

// Stands in for the real prompt through the hook, which takes a plain function; that is why the
// script is a global and not a fixture member.
BOOL ScriptedPrompt(CString& typed)
{
  ++g_prompt.shown;
  typed = g_prompt.typed;
  return g_prompt.ok ? TRUE : FALSE;
}

class DatabaseObjectTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    // The paths are process-wide globals, so the old values are kept before the test's own replace
    // them.
    m_savedMainFolder = g_MainFolder;
    m_savedIniPath = g_SystemIniPath;
    g_MainFolder = L"C:\\Halden";
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data"));
    g_prompt = PromptScript();
    m_savedPrompt = SetPasswordPromptHook(ScriptedPrompt);
  }

  void TearDown() override
  {
    // Closing comes first, while the test's paths, folders and prompt hook are still in place; the
    // rest then undoes SetUp, with the base fixture last.
    theDatabase.Close();
    SetPasswordPromptHook(m_savedPrompt);
    g_MainFolder = m_savedMainFolder;
    g_SystemIniPath = m_savedIniPath;
    DataRootTest::TearDown();
  }

  // Puts a built library where the database object looks for the module of that name.
  void Install(const std::string& library, const std::string& module)
  {
    // A new file rather than one written over: a loaded module is mapped from its file.
    const std::string target = MapPath(L"C:\\Halden") + "/lib" + module + ".so";
    // copy_file without options throws when the target exists, so this removal is also what lets
    // one test install two libraries in turn under one module name. Removing an absent file is no
    // error.
    std::filesystem::remove(target);
    std::filesystem::copy_file(GetProgramFolder() + "/lib" + library + ".so", target);
  }

  void Steer(const std::string& lines)
  {
    // Replaces the whole file, so settings of an earlier call do not add up and an empty string
    // clears them. The temporary stream closes at the end of the statement, which puts the text on
    // disk before the next database call.
    std::ofstream(GetDataRoot() + "/dbstub.ini") << lines;
  }

  // The stub's calls since the last look.
  std::vector<std::string> Calls()
  {
    std::vector<std::string> calls;
    std::ifstream in(GetDataRoot() + "/dbstub.log");
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    // Deleting the log is what makes the next look start afresh. When no call was logged there is
    // no file, the read loop ends at once and the result is empty.
    std::filesystem::remove(GetDataRoot() + "/dbstub.log");
    return calls;
  }

  // Returns the boxes shown since the last look and forgets them. Some tests call it as a bare
  // statement just to drop boxes they do not care about.
  std::vector<std::string> Texts()
  {
    std::vector<std::string> texts;
    for (const auto& box : m_boxes.Boxes()) texts.push_back(box.text.ToUtf8());
    m_boxes.Clear();
    return texts;
  }

  // A null folder or file leaves that setting as it stands in the ini file.
  static void Configure(int type, const wchar_t* folder = nullptr, const wchar_t* file = nullptr)
  {
    SetDatabaseType(type);
    if (folder) SetDatabaseFolder(folder);
    if (file) SetDatabaseFilename(file);
  }

  // One byte is enough where only the file's existence or date counts. A failed ASSERT here
  // returns from Touch alone; the calling test records the failure but runs on.
  static void Touch(const CString& path) { ASSERT_TRUE(WriteWholeFile(path, "x", 1)); }

  MessageBoxRecorder m_boxes;
  CString m_savedMainFolder;
  CString m_savedIniPath;
  PasswordPromptHook m_savedPrompt = nullptr;
};

// Linker("CData") gives the base folder followed by CData.
std::string Linker(const char* tail) { return std::string(kLinkerBase) + tail; }

TEST_F(DatabaseObjectTest, WithoutADatabaseTypeTheStartUpReportsTwiceAndRunsWithEmptyTables)
{
  // Starts at 0 so that finding -1000 afterwards proves the function wrote the variable as well as
  // returning the code.
  int type = 0;
  EXPECT_EQ(GetDatabaseType(type), -1000);
  EXPECT_EQ(type, -1000);
  PreopenDatabase(0);
  theDatabase.Close();
  theDatabase.Open(0);
  // One box comes from the preliminary open and one from the full open; the Close between them
  // adds none.
  EXPECT_EQ(Texts(), (std::vector<std::string>{kLoadFailed, kLoadFailed}));
  EXPECT_EQ(theDatabase.m_module, nullptr);
  EXPECT_EQ(theDatabase.m_patients.GetCount(), 0);
  EXPECT_EQ(theDatabase.m_clinics.GetCount(), 0);
  EXPECT_FALSE(IsDatabaseWritable());
}

TEST_F(DatabaseObjectTest, EachTypeBindsItsOwnListAndAModuleMissingANameIsUnloadedUnbound)
{
  // connects says whether Connect, Disconnect and IsReadOnly are bound, links the same for
  // CreateLinker, ChangeLinker and DeleteClinic. Type 1 binds neither group, yet the functions for
  // groups, eyes and calibrations are expected for all three types.
  struct Case {
    int type;
    const char* module;
    bool connects;
    bool links;
  } cases[] = {{0, "qormsjet62", true, true}, {1, "qormysqldebug", false, false}, {2, "qormsjet31", true, false}};
  // Connections are refused throughout; a refused connection still leaves the module loaded and
  // bound, so the pointers can be checked without a database.
  Steer("connect=0\n");
  Touch(L"C:\\Data\\old.mdb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    Configure(c.type, L"C:\\Data\\Clinic", L"C:\\Data\\old.mdb");
    Install("dbstub", c.module);
    theDatabase.Open(0);
    ASSERT_NE(theDatabase.m_module, nullptr);
    EXPECT_EQ(theDatabase.m_Connect != nullptr, c.connects);
    EXPECT_EQ(theDatabase.m_Disconnect != nullptr, c.connects);
    EXPECT_EQ(theDatabase.m_IsReadOnly != nullptr, c.connects);
    EXPECT_EQ(theDatabase.m_CreateLinker != nullptr, c.links);
    EXPECT_EQ(theDatabase.m_ChangeLinker != nullptr, c.links);
    EXPECT_EQ(theDatabase.m_DeleteClinic != nullptr, c.links);
    // Null after an ordinary open even for type 1, whose reinitialisation does call InitDatabase.
    EXPECT_EQ(theDatabase.m_InitDatabase, nullptr);
    EXPECT_NE(theDatabase.m_GetGroupsCount, nullptr);
    EXPECT_NE(theDatabase.m_SaveEye, nullptr);
    EXPECT_NE(theDatabase.m_SaveCalibration, nullptr);
    theDatabase.Close();
    EXPECT_EQ(theDatabase.m_GetGroupsCount, nullptr);
    // Drops the boxes and calls of the refused connection; the checks that nothing of the next
    // module was called rely on an empty log.
    Texts();
    Calls();

    Install("dbstub_nosaveeye", c.module);
    theDatabase.Open(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{kLoadFailed});
    EXPECT_EQ(theDatabase.m_module, nullptr);
    // Nothing bound before the missing name survives, and nothing of the module was called.
    EXPECT_EQ(theDatabase.m_Connect, nullptr);
    EXPECT_EQ(theDatabase.m_GetGroupsCount, nullptr);
    EXPECT_EQ(theDatabase.m_LoadEyes, nullptr);
    EXPECT_TRUE(Calls().empty());
    // The preliminary open must fail in the same way, with one box and no module left.
    PreopenDatabase(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{kLoadFailed});
    EXPECT_EQ(theDatabase.m_module, nullptr);
  }
}

TEST_F(DatabaseObjectTest, TypeZeroCreatesWhatTheFolderLacksBeforeTheFinalConnection)
{
  Install("dbstub", "qormsjet62");
  // The space in the name must come through unchanged in both the database path and the linker
  // folder.
  const std::string folder = "C:\\Data\\Clinic 1";
  const std::string linker = Linker("C_Data_Clinic 1");
  // A logged Connect holds the path, the password, the linker folder and the read-only flag. This
  // one ends in 0 although Open gets 1: the databases are created over a writable connection of
  // their own, closed again before the final connection carries the caller's flag.
  const std::string createMain = "Connect|" + folder + "|||0";
  const std::string createLinker = "CreateLinker|" + linker + "\\qor_linker.mdb|" + folder;
  const std::string final = "Connect|" + folder + "||" + linker + "|1";
  // The preliminary connection is expected when either file is missing, CreateLinker only when the
  // linked file is. With the linked file alone present, the calls are therefore Connect,
  // Disconnect and the final Connect. A refusal stops nothing: the later calls still follow, and
  // the box says "database 1" when the main file was missing and "database 2" when only the linked
  // one was.
  struct Case {
    const char* name;
    bool mainExists;
    bool linkedExists;
    const char* steer;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
  } cases[] = {
      {"new folder", false, false, "", {createMain, "Disconnect", createLinker, final}, {}},
      {"main only", true, false, "", {createMain, "Disconnect", createLinker, final}, {}},
      {"linked only", false, true, "", {createMain, "Disconnect", final}, {}},
      {"both present", true, true, "", {final}, {}},
      {"new folder, no connection", false, false, "connect=0\n", {createMain, "Disconnect", createLinker, final},
       {"Failed to open database 1.", "Failed to open linked database."}},
      {"main only, no connection", true, false, "connect=0\n", {createMain, "Disconnect", createLinker, final},
       {"Failed to open database 2.", "Failed to open linked database."}},
      {"linker refused", true, false, "createlinker=0\n", {createMain, "Disconnect", createLinker, final},
       {"Failed to create linked Database."}},
  };
  Configure(0, L"C:\\Data\\Clinic 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Open creates both folders, so each case must clear what the previous one left before laying
    // out its own files.
    korvane::test::RemoveTree(MapPath(L"C:\\Data\\Clinic 1"));
    korvane::test::RemoveTree(MapPath(CString(linker.c_str())));
    if (c.mainExists) {
      ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data\\Clinic 1"));
      Touch(L"C:\\Data\\Clinic 1\\qor.mdb");
    }
    if (c.linkedExists) {
      ASSERT_TRUE(CreateDirectoryTree(CString(linker.c_str())));
      Touch(CString((linker + "\\qor_linker.mdb").c_str()));
    }
    Steer(c.steer);
    theDatabase.Open(1);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(Texts(), c.boxes);
    EXPECT_TRUE(FolderExists(L"C:\\Data\\Clinic 1"));
    EXPECT_TRUE(FolderExists(CString(linker.c_str())));
    EXPECT_NE(theDatabase.m_module, nullptr);
    theDatabase.Close();
    // Close disconnects even after a refused connection, because it is the module being loaded
    // that counts here.
    EXPECT_EQ(Calls(), std::vector<std::string>{"Disconnect"});
  }

  // The preliminary open at start-up connects without the linked database.
  Steer("");
  PreopenDatabase(1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Connect|" + folder + "|||1"});
  Steer("connect=0\n");
  theDatabase.Close();
  // Drops the Disconnect of the Close just above.
  Calls();
  PreopenDatabase(0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to open linked database."});
}

TEST_F(DatabaseObjectTest, LinkerFolderNamesTheDatabaseFolderUnderTheMainFolder)
{
  struct { const wchar_t* folder; const char* tail; } cases[] = {
      {L"C:\\Data\\Clinic 1", "C_Data_Clinic 1"},
      {L"C:\\Data\\", "CData"},
      {L"D:\\Data", "D_Data"},
      {L"D:/a*b?c\"d<e>f|g,h", "D_a_b_c_d_e_f_g_h"},
      {L"\\\\server\\share\\", "servershare"},
  };
  for (const auto& c : cases) {
    CString linker;
    GetLinkerFolder(linker, c.folder);
    EXPECT_EQ(linker.ToUtf8(), Linker(c.tail)) << CString(c.folder).ToUtf8();
  }
  // SetUp makes only C:\Halden, so this folder comes from GetLinkerFolder itself.
  EXPECT_TRUE(FolderExists(L"C:\\Halden\\Data\\HaldenLinkerServer"));
}

TEST_F(DatabaseObjectTest, LinkedDatabaseOlderThanTheInstallationIsMadeAgain)
{
  const CString folder = L"C:\\Data\\Clinic";
  CString linker;
  GetLinkerFolder(linker, folder);
  const CString linked = linker + L"\\qor_linker.mdb";
  ASSERT_TRUE(CreateDirectoryTree(folder));
  Touch(folder + L"\\qor.mdb");
  ASSERT_TRUE(CreateDirectoryTree(linker));
  // Last written on 15 March 2024 (file time, 23:30 so that a local-time reading would differ
  // east of the meridian).
  const time_t written = 1710545400;  // 2024-03-15 23:30:00 UTC
  // The setting is month, day, year, and whole days are compared: 03152024 is the file's own day
  // and keeps it, 03162024 is later and remakes it. The year must weigh first: 12312023 is the
  // larger number but the earlier date, and 01012025 the reverse.
  struct { const wchar_t* installed; bool remade; } cases[] = {
      {nullptr, false},      {L"03152024", false}, {L"03162024", true}, {L"03142024", false},
      {L"04012024", true},   {L"12312023", false}, {L"01012025", true}, {L"02292024", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed ? CString(c.installed).ToUtf8() : std::string("no key"));
    // Written anew for each case, since a remade case deletes the file. The date is set afterwards
    // because writing would move it to the present.
    Touch(linked);
    struct utimbuf times = {written, written};
    ASSERT_EQ(utime(MapPath(linked).c_str(), &times), 0);
    WriteIniString(g_SystemIniSection, L"Inst Data", c.installed ? c.installed : L"", g_SystemIniPath);
    // Starts at 7, so that a 0 afterwards shows the function set it and did not merely leave it
    // alone.
    int createLinked = 7, createMain = 0;
    EXPECT_EQ(PrepareLinkedDatabase(folder, &createLinked, &createMain), linker);
    EXPECT_EQ(createLinked, c.remade ? 1 : 0);
    EXPECT_EQ(createMain, 0);
    // The outdated file is already deleted here, while making the new one is left to the caller
    // through createLinked.
    EXPECT_EQ(FileExists(linked) != FALSE, !c.remade);
  }
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(DatabaseObjectTest, FolderThatCannotBeCreatedGivesNoLinkerFolder)
{
  // A plain file takes the folder's name, so creating the folder must fail.
  Touch(L"C:\\Data\\blocked");
  int createLinked = 0, createMain = 0;
  EXPECT_EQ(PrepareLinkedDatabase(L"C:\\Data\\blocked", &createLinked, &createMain), CString());
  EXPECT_EQ(createMain, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to create database folder."});
  // A missing main file in an existing folder asks for it, with a doubled separator made single.
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data\\Empty"));
  EXPECT_EQ(PrepareLinkedDatabase(L"C:\\Data\\Empty\\", &createLinked, &createMain), CString(Linker("CDataEmpty").c_str()));
  // The folder exists but holds neither file, so both are asked for and no box appears.
  EXPECT_EQ(createMain, 1);
  EXPECT_EQ(createLinked, 1);
}

TEST_F(DatabaseObjectTest, LegacyPasswordsAreTriedInOrderUntilOneOpensTheFile)
{
  Install("dbstub", "qormsjet31");
  Configure(2, nullptr, L"C:\\Data\\old.mdb");
  Touch(L"C:\\Data\\old.mdb");
  // The password expected when the installation's own setting is empty; a setting such as "Pine"
  // takes its place rather than being tried as well.
  const std::string configured = "HaldenQor";
  // Ends in 1 although the tests call Open(0): a type 2 file is opened read-only whatever the
  // caller passes.
  auto attempt = [](const std::string& password) { return "Connect|C:\\Data\\old.mdb|" + password + "||1"; };
  // The order is the empty password, the configured one, then after a single prompt the typed one
  // and the configured one with the typed one appended. When the file accepts "typed", the first
  // two fail, the prompt shows once and the third Connect succeeds, so the fourth is never tried.
  struct Case {
    const char* name;
    const char* iniPassword;  // the installation's own legacy password, when set
    std::string accepted;
    bool typedOk;
    std::vector<std::string> passwords;
    int prompts;
    bool fails;
  } cases[] = {
      {"empty", nullptr, "", true, {""}, 0, false},
      {"configured", nullptr, configured, true, {"", configured}, 0, false},
      {"installation's own", "Pine", "Pine", true, {"", "Pine"}, 0, false},
      {"typed", nullptr, "typed", true, {"", configured, "typed"}, 1, false},
      {"configured and typed", nullptr, configured + "typed", true, {"", configured, "typed", configured + "typed"}, 1, false},
      {"none", nullptr, "other", true, {"", configured, "typed", configured + "typed"}, 1, true},
      {"cancelled", nullptr, "typed", false, {"", configured}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIniString(g_SystemIniSection, L"Legacy Database Password", c.iniPassword ? CString(c.iniPassword) : CString(),
                   g_SystemIniPath);
    Steer("password=" + c.accepted + "\n");
    // The text is filled in for the cancelled case too, where it would even open the file; the
    // expected calls stop after the configured password, which shows that Cancel discards it.
    g_prompt = PromptScript{c.typedOk, L"typed", 0};
    theDatabase.Open(0);
    std::vector<std::string> expected;
    for (const auto& p : c.passwords) expected.push_back(attempt(p));
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(g_prompt.shown, c.prompts);
    EXPECT_EQ(Texts(), c.fails ? std::vector<std::string>{"Failed to open database."} : std::vector<std::string>{});
    // The module stays loaded even when no password worked, so Close is still needed.
    EXPECT_NE(theDatabase.m_module, nullptr);
    theDatabase.Close();
    // Drops the Disconnect of Close, or the next case would find it ahead of its first attempt.
    Calls();
  }

  // The preliminary open runs the same sequence.
  Steer("password=typed\n");
  g_prompt = PromptScript{true, L"typed", 0};
  PreopenDatabase(0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{attempt(""), attempt(configured), attempt("typed")}));
  theDatabase.Close();
  Calls();

  // A missing file is reported before anything is tried.
  ASSERT_TRUE(DeleteFile(L"C:\\Data\\old.mdb"));
  theDatabase.Open(0);
  EXPECT_TRUE(Calls().empty());
  theDatabase.Close();
  Calls();
  PreopenDatabase(0);
  EXPECT_TRUE(Calls().empty());
  const std::string missing = "Database file \"C:\\Data\\old.mdb\" does not exist.";
  // One box from the full open and one from the preliminary open, with no call to the module in
  // between.
  EXPECT_EQ(Texts(), (std::vector<std::string>{missing, missing}));
}

TEST_F(DatabaseObjectTest, WritableByTypeAndByTheModulesAnswer)
{
  Install("dbstub", "qormsjet62");
  Install("dbstub", "qormysqldebug");
  Install("dbstub", "qormsjet31");
  Touch(L"C:\\Data\\old.mdb");
  // Type 0 is writable only while its module is loaded and does not answer read-only. Type 1
  // counts as writable without being open, and type 2 is not writable even when it is.
  struct Case {
    const char* name;
    int type;  // -1: no key
    const char* steer;
    bool open;
    bool writable;
  } cases[] = {
      {"type 0 writable", 0, "", true, true},   {"type 0 read-only", 0, "readonly=1\n", true, false},
      {"type 0 no module", 0, "", false, false}, {"type 1", 1, "", false, true},
      {"type 2", 2, "", true, false},            {"no key", -1, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null value deletes the key, which is needed because the earlier cases have written one.
    if (c.type < 0)
      WritePrivateProfileString(g_SystemIniSection, L"Database Type", nullptr, g_SystemIniPath);
    else
      SetDatabaseType(c.type);
    SetDatabaseFolder(L"C:\\Data\\Clinic");
    SetDatabaseFilename(L"C:\\Data\\old.mdb");
    Steer(c.steer);
    if (c.open) theDatabase.Open(0);
    EXPECT_EQ(IsDatabaseWritable(), c.writable);
    theDatabase.Close();
  }
}

TEST_F(DatabaseObjectTest, NewSettingsReopenOnlyWhatChanged)
{
  Install("dbstub", "qormsjet62");
  Install("dbstub", "qormysqldebug");
  Install("dbstub", "qormsjet31");
  Touch(L"C:\\Data\\old.mdb");
  Touch(L"C:\\Data\\new.mdb");
  Configure(0, L"C:\\Data\\Clinic");
  theDatabase.Open(0);
  Calls();
  Texts();

  // Same folder and read-only state: only the module's state is asked.
  ApplyDatabaseSettings(0, L"C:\\Data\\Clinic", L"", 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"IsReadOnly"});
  // Only the read-only box changed: reopened read-only.
  ApplyDatabaseSettings(0, L"C:\\Data\\Clinic", L"", 1);
  std::vector<std::string> calls = Calls();
  // Guards the fixed index below. Only the second and the last call are compared; steps that
  // create missing files may lie between them.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], "Disconnect");
  EXPECT_EQ(calls.back(), "Connect|C:\\Data\\Clinic||" + Linker("C_Data_Clinic") + "|1");
  // The folder comparison is exact.
  ApplyDatabaseSettings(0, L"C:\\Data\\clinic", L"", 1);
  // The two folders differ only in the case of one letter, and that is enough to reopen.
  EXPECT_EQ(Calls().back(), "Connect|C:\\Data\\clinic||" + Linker("C_Data_clinic") + "|1");
  CString folder;
  GetDatabaseFolder(folder);
  EXPECT_EQ(folder, CString(L"C:\\Data\\clinic"));

  // Types outside 0..2 change nothing.
  ApplyDatabaseSettings(3, L"C:\\Data\\Other", L"", 0);
  int type = 0;
  EXPECT_EQ(GetDatabaseType(type), 0);
  EXPECT_TRUE(Calls().empty());

  // Type 1 counts only the type: the second identical choice leaves the module alone, which the
  // missing module file would otherwise show.
  ApplyDatabaseSettings(1, L"", L"", 0);
  EXPECT_EQ(GetDatabaseType(type), 1);
  EXPECT_NE(theDatabase.m_module, nullptr);
  // A loaded library goes on working after its file is removed, but loading it again would fail
  // with a box and a null module.
  std::filesystem::remove(MapPath(L"C:\\Halden") + "/libqormysqldebug.so");
  ApplyDatabaseSettings(1, L"C:\\Data\\Other", L"C:\\Data\\x.mdb", 1);
  EXPECT_NE(theDatabase.m_module, nullptr);
  EXPECT_TRUE(Texts().empty());

  // Type 2: a new file reopens, the same file does not.
  Calls();
  Steer("");
  ApplyDatabaseSettings(2, L"", L"C:\\Data\\old.mdb", 0);
  // No Disconnect comes first, since type 1 binds none. The flag is 1 although 0 was passed.
  EXPECT_EQ(Calls(), std::vector<std::string>{"Connect|C:\\Data\\old.mdb|||1"});
  ApplyDatabaseSettings(2, L"", L"C:\\Data\\old.mdb", 0);
  EXPECT_TRUE(Calls().empty());
  ApplyDatabaseSettings(2, L"", L"C:\\Data\\new.mdb", 0);
  // The old connection is closed before the new file is opened.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Disconnect", "Connect|C:\\Data\\new.mdb|||1"}));
  CString file;
  GetDatabaseFilename(file);
  EXPECT_EQ(file, CString(L"C:\\Data\\new.mdb"));
}

TEST_F(DatabaseObjectTest, MySqlReinitialisationPassesTheTypedPasswordOnceAndReopens)
{
  Configure(1);
  Install("dbstub", "qormysqldebug");
  // Answered No: nothing is asked or called.
  m_boxes.Answer(IDNO);
  ReinitMySqlDatabase();
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  // A copy, because Texts() clears the recorder further down.
  const MessageBoxRequest question = m_boxes.Boxes()[0];
  EXPECT_EQ(question.text, CString(L"This will delete the entire MySQL database. Are you sure?"));
  EXPECT_EQ(question.caption, CString(L"Warning"));
  // Masked so that flags outside this set do not matter. MB_DEFBUTTON2 makes No the default answer
  // to a question that deletes everything.
  EXPECT_EQ(question.flags & (MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL),
            (UINT)(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL));
  EXPECT_EQ(g_prompt.shown, 0);
  Texts();

  // Yes, then Cancel in the prompt.
  theDatabase.Open(0);
  HMODULE before = theDatabase.m_module;
  ASSERT_NE(before, nullptr);
  m_boxes.Answer(IDYES);
  ReinitMySqlDatabase();
  // The script from SetUp has ok false, so the prompt is shown and cancelled.
  EXPECT_EQ(g_prompt.shown, 1);
  EXPECT_TRUE(Calls().empty());
  // The same handle and an empty log show that cancelling leaves the open database untouched.
  EXPECT_EQ(theDatabase.m_module, before);
  Texts();

  g_prompt = PromptScript{true, L"root secret", 0};
  m_boxes.Answer(IDYES);
  ReinitMySqlDatabase();
  // The password goes through exactly as typed, and only once. The reopening leaves no trace in
  // the log because type 1 binds no Connect.
  EXPECT_EQ(Calls(), std::vector<std::string>{"InitDatabase|root secret"});
  EXPECT_EQ(Texts().size(), 1u);  // the question only
  EXPECT_NE(theDatabase.m_module, nullptr);
  // InitDatabase is bound for the reinitialisation alone; after the reopening it is null again.
  EXPECT_EQ(theDatabase.m_InitDatabase, nullptr);

  // A module without the function is reported, and the database opens again.
  Install("dbstub_noinit", "qormysqldebug");
  m_boxes.Answer(IDYES);
  ReinitMySqlDatabase();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"This will delete the entire MySQL database. Are you sure?",
                                               "Failed to load init function."}));
  EXPECT_NE(theDatabase.m_module, nullptr);

}

TEST_F(DatabaseObjectTest, MergeOpensAJetFolderWithoutTheLinker)
{
  Install("dbstub", "qormsjet62");
  Configure(2);  // whatever is configured
  // An object of its own, apart from theDatabase, so TearDown does not close it and the test must.
  CDatabase source;
  source.OpenJetFolder(L"C:\\Data\\Source");
  // Type 0's module is used although type 2 is configured, with no linker folder and the flag 0.
  EXPECT_EQ(Calls(), std::vector<std::string>{"Connect|C:\\Data\\Source|||0"});
  EXPECT_EQ(source.m_CreateLinker, nullptr);
  EXPECT_NE(source.m_DeleteClinic, nullptr);
  EXPECT_TRUE(Texts().empty());
  source.Close();
  Steer("connect=0\n");
  source.OpenJetFolder(L"C:\\Data\\Source");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to open database."});
  EXPECT_NE(source.m_module, nullptr);
  source.Close();
}

GUID NewGuid()
{
  GUID g{};
  CoCreateGuid(&g);
  return g;
}

TEST_F(DatabaseObjectTest, RealTypeZeroModuleKeepsAPatientWithTwoEyesAcrossReopening)
{
  // The real module, where the program looks for it.
  Install("qormsjet62", "qormsjet62");
  Configure(0, L"C:\\Data\\Clinic");
  // Runs the start-up order on an empty disk: the preliminary open, a close, then the full open,
  // none of which may show a box.
  PreopenDatabase(0);
  theDatabase.Close();
  theDatabase.Open(0);
  EXPECT_TRUE(Texts().empty());
  ASSERT_NE(theDatabase.m_module, nullptr);
  EXPECT_TRUE(FileExists(L"C:\\Data\\Clinic\\qor.mdb"));
  EXPECT_TRUE(FileExists(CString(Linker("C_Data_Clinic\\qor_linker.mdb").c_str())));
  ASSERT_TRUE(IsDatabaseWritable());

  CPatient patient;
  patient.id = NewGuid();
  patient.customId = L"P-1";
  // Stored in encoded form and decoded again after loading, so the check covers both conversions
  // as well as the module.
  patient.lastName = EncodeNonLatinName(L"王小明");
  patient.firstName = L"Zoë";
  patient.birthYear = 1970;
  patient.note = L"two eyes";
  patient.registrationExtra = 1;
  PatientRecord record;
  PatientToRecord(patient, record);
  ASSERT_NE(theDatabase.m_SavePatient(&record), 0);
  CEye eyes[2];
  // The two eyes get different values, -1.25 and 90 against -2.5 and 91, so that mixed-up records
  // show.
  for (int i = 0; i < 2; ++i) {
    eyes[i].id = NewGuid();
    eyes[i].patientId = patient.id;
    eyes[i].eye = i + 1;
    eyes[i].manifestSphere = -1.25 * (i + 1);
    eyes[i].k2Axis = 90 + i;
    EyeRecord eyeRecord;
    EyeToRecord(eyes[i], eyeRecord);
    ASSERT_NE(theDatabase.m_SaveEye(&eyeRecord), 0);
  }
  // Closing and opening again makes the data come from the files and not from anything the module
  // still holds.
  theDatabase.Close();

  theDatabase.Open(0);
  EXPECT_TRUE(Texts().empty());
  // Must hold before loading: LoadPatients fills a buffer of the caller's, and there is room for
  // one record here.
  ASSERT_EQ(theDatabase.m_GetPatientsCount(), 1);
  PatientRecord loaded;
  ASSERT_NE(theDatabase.m_LoadPatients(&loaded), 0);
  CPatient back;
  RecordToPatient(loaded, back);
  EXPECT_EQ(back.id, patient.id);
  EXPECT_EQ(DecodeNonLatinName(back.lastName), CString(L"王小明"));
  EXPECT_EQ(back.firstName, CString(L"Zoë"));
  EXPECT_EQ(back.note, patient.note);
  EXPECT_EQ(back.birthYear, 1970);
  EXPECT_EQ(back.registrationExtra, 1);

  ASSERT_EQ(theDatabase.m_GetEyesCount(&patient.id), 2);
  // Room for exactly the two records counted above.
  EyeRecord loadedEyes[2];
  ASSERT_NE(theDatabase.m_LoadEyes(&patient.id, loadedEyes), 0);
  for (const EyeRecord& r : loadedEyes) {
    CEye eye;
    RecordToEye(r, eye);
    // Eyes are matched by number, not by the order they load in. The check also guards the index:
    // an eye of 0 would read eyes[-1].
    ASSERT_TRUE(eye.eye == 1 || eye.eye == 2);
    const CEye& saved = eyes[eye.eye - 1];
    EXPECT_EQ(eye.id, saved.id);
    EXPECT_EQ(eye.patientId, patient.id);
    // Exact comparison works because -1.25 and -2.5 have exact binary forms.
    EXPECT_EQ(eye.manifestSphere, saved.manifestSphere);
    EXPECT_EQ(eye.k2Axis, saved.k2Axis);
  }
}

}  // namespace
