// The type-0 module: the Jet storage opened through a per-folder linked database, which records
// the database folder whose tables it links. A final connection names the linker folder and is
// refused when its linked database is missing or links another folder.
#include "dbmodules/jet/JetModule.h"

#include "platform/base/File.h"

#define JET_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class CLinksSet : public CDaoRecordset {
public:
  explicit CLinksSet(CDaoDatabase* db) : CDaoRecordset(db) { m_strSort = L"ID ASC"; }
  CString GetDefaultSQL() override { return L"Links"; }
  void DoFieldExchange(CDaoFieldExchange* fx) override
  {
    DFX_Text(fx, L"TableName", m_TableName);
    DFX_Text(fx, L"SourceFolder", m_SourceFolder);
  }
  CString m_TableName, m_SourceFolder;
};

const wchar_t* const kLinkedTables[] = {L"Groups", L"Clinics", L"Physicians", L"Operators",
                                        L"Patients", L"Eyes", L"ExamHeaders"};

CString Normalised(const char* folder)
{
  CString f(folder ? folder : "");
  f.Replace(L'/', L'\\');
  f.TrimRight(L'\\');
  return f;
}

bool CreateLinksTable(CDaoDatabase& db)
{
  CDaoTableDef def(&db);
  if (def.Open(L"Links")) return true;
  if (!def.Create(L"Links")) return false;
  CDaoFieldInfo id;
  id.m_strName = L"ID";
  id.m_nType = dbLong;
  id.m_lSize = 4;
  id.m_lAttributes = dbFixedField | dbAutoIncrField;
  id.m_bRequired = TRUE;
  CDaoFieldInfo table;
  table.m_strName = L"TableName";
  table.m_nType = dbText;
  table.m_lSize = 50;
  table.m_lAttributes = dbVariableField;
  table.m_bAllowZeroLength = TRUE;
  CDaoFieldInfo source = table;
  source.m_strName = L"SourceFolder";
  source.m_lSize = 255;
  return def.CreateField(id) && def.CreateField(table) && def.CreateField(source) && def.Append();
}

// Points every link of the linked database at folder.
int WriteLinks(const char* linkedFile, const char* folder, bool create)
{
  if (!linkedFile || !folder) return 0;
  CString file(linkedFile);
  CDaoDatabase db;
  if (create) {
    if (FileExists(file)) DeleteFile(file);
    if (!db.Create(file)) return 0;
  } else if (!db.Open(file)) {
    return 0;
  }
  if (!CreateLinksTable(db)) return 0;
  CLinksSet set(&db);
  if (!set.Open()) return 0;
  for (; !set.IsEOF(); set.MoveNext()) set.Delete();
  set.Close();
  if (!set.Open()) return 0;
  for (const wchar_t* table : kLinkedTables) {
    set.AddNew();
    set.m_TableName = table;
    set.m_SourceFolder = Normalised(folder);
    if (!set.Update()) return 0;
  }
  return 1;
}

bool LinksFolder(const CString& linkedFile, const CString& folder)
{
  CDaoDatabase db;
  // Opened for writing where it may be: a write of the links that was killed is rolled back only
  // by a connection that can write, and a read-only one would refuse the file for good.
  if (!db.Open(linkedFile)) return false;
  CLinksSet set(&db);
  if (!set.Open()) return false;
  int links = 0;
  for (; !set.IsEOF(); set.MoveNext()) {
    if (set.m_SourceFolder.CompareNoCase(folder) != 0) return false;
    ++links;
  }
  return links == (int)(sizeof kLinkedTables / sizeof kLinkedTables[0]);
}

}  // namespace

JET_EXPORT int Connect(const char* path, const char* /*password*/, const char* linkerFolder, int readOnly)
{
  if (linkerFolder && *linkerFolder) {
    CString linked = Normalised(linkerFolder) + L"\\qor_linker.mdb";
    if (!LinksFolder(linked, Normalised(path))) return 0;
  }
  return TheJetModule().Connect(path, readOnly);
}

JET_EXPORT int CreateLinker(const char* linkedFile, const char* folder) { return WriteLinks(linkedFile, folder, true); }

JET_EXPORT int ChangeLinker(const char* linkedFile, const char* folder) { return WriteLinks(linkedFile, folder, false); }

JET_EXPORT int DeleteClinic(const GUID* clinicId) { return TheJetModule().DeleteClinic(clinicId); }
