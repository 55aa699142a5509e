/*
 * Loads the module DLL of the configured database type, binds its exported functions by name and
 * connects through them. Type 0 is a folder with a linker database beside it, type 1 is MySQL and
 * needs no connect here, and type 2 is a single legacy file that may need a password. The handle
 * and function pointers live in CDatabase and are valid only between a successful Bind and Close.
 * Bind overwrites the handle without freeing it, so a loaded module has to be closed before
 * another is opened.
 */
#include "database/Database.h"

#include "exam/ExamHooks.h"

#include "database/DatabaseConfig.h"
#include "database/PasswordPrompt.h"
#include "platform/base/Assert.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/MessageBox.h"
#include "settings/SystemConfig.h"

#include <cstring>
#include <string>
#include <type_traits>

CDatabase theDatabase;

namespace {

// The exam model stores exams again (a limbus taken over, rings found later) through its hooks;
// they lead to the one database object from the moment it exists.
int SaveWFExamInDatabase(CWFExam& exam) { return theDatabase.SaveWFExam(exam); }
int SaveCTExamInDatabase(CCTExam& exam) { return theDatabase.SaveCTExam(exam); }

// The flag exists to run the lambda during static initialisation. Its place below theDatabase
// matters: objects in one source file are constructed in order of definition, so the hooks lead to
// a finished object.
const bool g_examHooksInstalled = [] {
  g_SaveWFExamHook = SaveWFExamInDatabase;
  g_SaveCTExamHook = SaveCTExamInDatabase;
  g_DatabaseWritableHook = IsDatabaseWritable;
  return true;
}();

}  // namespace

namespace {

constexpr size_t kBindingCount = sizeof(kModuleBindingList) / sizeof(kModuleBindingList[0]);

// Types 0, 1 and 2 give the masks 1, 2 and 4. Any other type gives 0, which selects no name in the
// binding list.
unsigned TypeBit(int type) { return type >= 0 && type <= 2 ? 1u << type : 0u; }

// Secrets are handed to the module as narrow text; the copy is wiped as soon as the call returns.
class CSecretText {
public:
  explicit CSecretText(const CString& text) : m_text(WideToAnsiText(text)) {}
  ~CSecretText() { Wipe(m_text); }
  CSecretText(const CSecretText&) = delete;
  CSecretText& operator=(const CSecretText&) = delete;
  const char* c_str() const { return m_text.c_str(); }

  static void Wipe(std::string& s)
  {
    // Writing through a volatile pointer keeps the compiler from dropping the zeros as dead
    // stores. The loop must precede clear(), which sets the size to 0.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
  }
  static void Wipe(CString& s)
  {
    std::wstring& w = s.str();
    volatile wchar_t* p = w.data();
    for (size_t i = 0; i < w.size(); ++i) p[i] = 0;
    w.clear();
  }

private:
  static std::string WideToAnsiText(const CString& text) { return CStringA(text).str(); }
  std::string m_text;
};

}  // namespace

CDatabase::CDatabase() = default;

CDatabase::~CDatabase()
{
  Close();
}

// Null is how other code recognises a function that cannot be called, and after an unload the old
// addresses would point into unmapped code. A pointer added to the class needs a line here as well
// as in Bind.
void CDatabase::ClearFunctions()
{
  m_Connect = nullptr;
  m_Disconnect = nullptr;
  m_InitDatabase = nullptr;
  m_IsReadOnly = nullptr;
  m_ChangeLinker = nullptr;
  m_CreateLinker = nullptr;
  m_GetGroupsCount = nullptr;
  m_LoadGroups = nullptr;
  m_SaveGroup = nullptr;
  m_GetClinicsCount = nullptr;
  m_LoadClinics = nullptr;
  m_SaveClinic = nullptr;
  m_DeleteClinic = nullptr;
  m_GetPhysiciansCount = nullptr;
  m_LoadPhysicians = nullptr;
  m_SavePhysician = nullptr;
  m_GetOperatorsCount = nullptr;
  m_LoadOperators = nullptr;
  m_SaveOperator = nullptr;
  m_GetPatientsCount = nullptr;
  m_LoadPatients = nullptr;
  m_SavePatient = nullptr;
  m_DeletePatient = nullptr;
  m_GetEyesCount = nullptr;
  m_LoadEyes = nullptr;
  m_SaveEye = nullptr;
  m_GetExamsCount = nullptr;
  m_LoadExamHeaders = nullptr;
  m_SaveExamHeader = nullptr;
  m_GetExamSize = nullptr;
  m_LoadExam = nullptr;
  m_SaveExam = nullptr;
  m_DeleteExam = nullptr;
  m_GetCalibrationSize = nullptr;
  m_LoadCalibration = nullptr;
  m_SaveCalibration = nullptr;
  m_ReadPatient = nullptr;
}

BOOL CDatabase::Bind(const wchar_t* file, unsigned typeBit, const char* skipped)
{
  ClearFunctions();
  m_module = file ? LoadLibrary(file) : nullptr;
  if (!m_module) {
    ErrorBox(L"Failed to load database DLL file.");
    return FALSE;
  }
  // Everything is looked up before anything is kept, so a module never ends up half bound.
  FARPROC found[kBindingCount] = {};
  // An entry is looked up when its mask shares typeBit: with typeBit 2, a mask of 3 is taken and a
  // mask of 5 is passed over. Entries passed over stay null in found, and so do their members.
  for (size_t i = 0; i < kBindingCount; ++i) {
    const ModuleFunctionName& f = kModuleBindingList[i];
    if (!(f.types & typeBit) || (skipped && std::strcmp(f.name, skipped) == 0)) continue;
    found[i] = GetProcAddress(m_module, f.name);
    if (!found[i]) {
      FreeLibrary(m_module);
      m_module = nullptr;
      ErrorBox(L"Failed to load database DLL file.");
      return FALSE;
    }
  }
  // The results are handed out by position, so the calls below must follow the order of
  // kModuleBindingList exactly. The cast accepts any function type, so a swapped pair would still
  // compile.
  size_t i = 0;
  auto next = [&](auto& pointer) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(found[i++]);
  };
  next(m_Connect);
  next(m_Disconnect);
  next(m_IsReadOnly);
  next(m_ChangeLinker);
  next(m_CreateLinker);
  next(m_GetGroupsCount);
  next(m_LoadGroups);
  next(m_SaveGroup);
  next(m_GetClinicsCount);
  next(m_LoadClinics);
  next(m_SaveClinic);
  next(m_DeleteClinic);
  next(m_GetPhysiciansCount);
  next(m_LoadPhysicians);
  next(m_SavePhysician);
  next(m_GetOperatorsCount);
  next(m_LoadOperators);
  next(m_SaveOperator);
  next(m_GetPatientsCount);
  next(m_LoadPatients);
  next(m_SavePatient);
  next(m_DeletePatient);
  next(m_GetEyesCount);
  next(m_LoadEyes);
  next(m_SaveEye);
  next(m_GetExamsCount);
  next(m_LoadExamHeaders);
  next(m_SaveExamHeader);
  next(m_GetExamSize);
  next(m_LoadExam);
  next(m_SaveExam);
  next(m_DeleteExam);
  next(m_GetCalibrationSize);
  next(m_LoadCalibration);
  next(m_SaveCalibration);
  // This catches a differing number of entries, not a differing order.
  ASSERT(i == kBindingCount);
  // Looked up outside the list because its absence is no failure; callers must test it for null.
  m_ReadPatient = reinterpret_cast<PFN_ReadPatient>(GetProcAddress(m_module, kReadPatientName));
  return TRUE;
}

BOOL CDatabase::LoadModule(int type)
{
  return Bind(GetDatabaseModuleFile(type), TypeBit(type), nullptr);
}

void CDatabase::Close()
{
  // Counted before the early return, so even a Close without a module marks existing lists as out
  // of date.
  ++m_changes;
  if (!m_module) return;
  // The disconnect runs code inside the module, so it must come before FreeLibrary.
  if (m_Disconnect) m_Disconnect();
  FreeLibrary(m_module);
  m_module = nullptr;
  ClearFunctions();
}

// Makes up to four attempts and stops at the first success. With "ab" configured and "cd" typed,
// they are the empty password, "ab", "cd" and "abcd"; the prompt appears only after the first two
// fail. The last argument is 1 throughout, where the other connects pass their read-only flag,
// matching IsDatabaseWritable's answer for type 2.
BOOL CDatabase::ConnectLegacyFile(const CString& file)
{
  if (!m_Connect) return FALSE;
  const CStringA path(file);
  if (m_Connect(path, "", "", 1)) return TRUE;
  {
    // The inner block ends the narrow copy's life before the prompt waits for the user.
    CString configured = GetLegacyDatabasePassword();
    CSecretText attempt(configured);
    CSecretText::Wipe(configured);
    if (m_Connect(path, attempt.c_str(), "", 1)) return TRUE;
  }
  CString typed;
  if (!PromptForPassword(typed)) {
    CSecretText::Wipe(typed);
    return FALSE;
  }
  BOOL connected = FALSE;
  {
    CSecretText attempt(typed);
    connected = m_Connect(path, attempt.c_str(), "", 1) != 0;
  }
  if (!connected) {
    CString combined = GetLegacyDatabasePassword() + typed;
    CSecretText attempt(combined);
    CSecretText::Wipe(combined);
    connected = m_Connect(path, attempt.c_str(), "", 1) != 0;
  }
  CSecretText::Wipe(typed);
  return connected;
}

// With either flag set, the folder is first connected once without a linker and disconnected
// again. If both are set, the round for createMain serves both, and CreateLinker follows directly.
// A failed step is reported but does not stop the later ones, so the final connect is still tried.
void CDatabase::OpenLinkedFolder(const CString& folder, int readOnly)
{
  int createMain = 0;
  int createLinked = 0;
  CString linkerFolder = PrepareLinkedDatabase(folder, &createLinked, &createMain);
  if (!LoadModule(0)) return;
  const CStringA folderA(folder);
  if (createMain) {
    if (!m_Connect(folderA, "", "", 0)) ErrorBox(L"Failed to open database 1.");
    m_Disconnect();
  }
  if (createLinked) {
    if (!createMain) {
      if (!m_Connect(folderA, "", "", 0)) ErrorBox(L"Failed to open database 2.");
      m_Disconnect();
    }
    const CStringA linkedFile(linkerFolder + L"\\qor_linker.mdb");
    if (!m_CreateLinker(linkedFile, folderA)) ErrorBox(L"Failed to create linked Database.");
  }
  if (!m_Connect(folderA, "", CStringA(linkerFolder), readOnly)) ErrorBox(L"Failed to open linked database.");
}

// FinishExamSaves runs last on every path, even after a failed connect. Type 0 loads its module
// inside OpenLinkedFolder, after the folder is prepared, while the other types load theirs here.
void CDatabase::Open(int readOnly)
{
  ++m_changes;
  int type = 0;
  GetDatabaseType(type);
  CString folder, file;
  GetDatabaseFolder(folder);
  GetDatabaseFilename(file);
  if (type == 0) {
    OpenLinkedFolder(folder, readOnly);
  } else if (LoadModule(type) && type == 2) {
    if (!FileExists(file))
      ErrorBox(FormatString(L"Database file \"%s\" does not exist.", file));
    else if (!ConnectLegacyFile(file))
      ErrorBox(L"Failed to open database.");
  }
  // Type 1 connects by itself on every call.
  FinishExamSaves();
}

void CDatabase::OpenJetFolder(const CString& folder)
{
  // Skipping CreateLinker lets a module without that export bind; m_CreateLinker then stays null
  // on this object.
  if (!Bind(GetDatabaseModuleFile(0), TypeBit(0), "CreateLinker")) return;
  if (!m_Connect(CStringA(folder), "", "", 0)) ErrorBox(L"Failed to open database.");
}

// Unlike Open, this prepares no linker database, finishes no exam saves and leaves m_changes
// alone.
void PreopenDatabase(int readOnly)
{
  int type = 0;
  GetDatabaseType(type);
  if (!theDatabase.LoadModule(type)) return;
  if (type == 2) {
    CString file;
    GetDatabaseFilename(file);
    if (!FileExists(file)) {
      ErrorBox(FormatString(L"Database file \"%s\" does not exist.", file));
      return;
    }
    if (!theDatabase.ConnectLegacyFile(file)) ErrorBox(L"Failed to open database.");
  } else if (type == 0) {
    CString folder;
    GetDatabaseFolder(folder);
    if (!theDatabase.m_Connect(CStringA(folder), "", "", readOnly)) ErrorBox(L"Failed to open linked database.");
  }
}

void ApplyDatabaseSettings(int type, const CString& folder, const CString& file, int readOnly)
{
  if (type < 0 || type > 2) return;
  int configured = 0;
  GetDatabaseType(configured);
  bool changed = type != configured;
  if (!changed && type == 0) {
    CString configuredFolder;
    GetDatabaseFolder(configuredFolder);
    // The null tests must stand before the call to m_IsReadOnly. For an unchanged folder, a
    // request for read-only (1) against a module reporting 0 compares true with false and forces a
    // reopen.
    changed = folder != configuredFolder || !theDatabase.IsModuleLoaded() || !theDatabase.m_IsReadOnly ||
              (readOnly != 0) != (theDatabase.m_IsReadOnly() != 0);
  } else if (!changed && type == 2) {
    CString configuredFile;
    GetDatabaseFilename(configuredFile);
    changed = file != configuredFile;
  }
  if (!changed) return;
  theDatabase.Close();
  // Open reads the type and path back from the settings, so they are written first. Only the
  // chosen type's path is stored; the other keeps its value.
  SetDatabaseType(type);
  if (type == 0) SetDatabaseFolder(folder);
  if (type == 2) SetDatabaseFilename(file);
  theDatabase.Open(readOnly);
}

void ReinitMySqlDatabase()
{
  if (MessageBox(nullptr, L"This will delete the entire MySQL database. Are you sure?", L"Warning",
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST | MB_TASKMODAL) != IDYES)
    return;
  CString typed;
  // Cancelling here returns before Close, so the current connection stays as it was.
  if (!PromptForPassword(typed)) {
    CSecretText::Wipe(typed);
    return;
  }
  theDatabase.Close();
  // Loaded by hand because Bind assigns no InitDatabase pointer.
  theDatabase.m_module = LoadLibrary(GetDatabaseModuleFile(1));
  if (!theDatabase.m_module) {
    ErrorBox(L"Failed to load database DLL file.");
  } else {
    theDatabase.m_InitDatabase =
        reinterpret_cast<PFN_InitDatabase>(GetProcAddress(theDatabase.m_module, "InitDatabase"));
    if (!theDatabase.m_InitDatabase) {
      ErrorBox(L"Failed to load init function.");
    } else {
      CSecretText administrator(typed);
      theDatabase.m_InitDatabase(administrator.c_str());
    }
    theDatabase.m_InitDatabase = nullptr;
    FreeLibrary(theDatabase.m_module);
    theDatabase.m_module = nullptr;
  }
  CSecretText::Wipe(typed);
  // Reached after a failure too, so the configured database is opened again whatever its type.
  theDatabase.Open(0);
}

bool IsDatabaseWritable()
{
  int type = 0;
  GetDatabaseType(type);
  if (type == 1) return true;
  // Without a module or its IsReadOnly function, type 0 counts as not writable.
  if (type == 0) return theDatabase.m_module && theDatabase.m_IsReadOnly && theDatabase.m_IsReadOnly() == 0;
  return false;
}
