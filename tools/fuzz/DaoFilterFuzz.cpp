// The DAO filter and sort parser: the input's first line is the filter, the rest the sort, over
// a scratch table; whatever they say, they may only select rows, never reach the SQL.
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/dao/Dao.h"
#include "tools/fuzz/FuzzSupport.h"

#include <string>

namespace {

class PeopleSet : public CDaoRecordset {
public:
  explicit PeopleSet(CDaoDatabase* db) : CDaoRecordset(db) {}
  CString GetDefaultSQL() override { return L"People"; }
  void DoFieldExchange(CDaoFieldExchange* fx) override
  {
    DFX_Long(fx, L"ID", m_ID);
    DFX_Text(fx, L"PersonID", m_PersonID);
    DFX_Double(fx, L"Height", m_Height);
  }
  LONG m_ID = 0;
  CString m_PersonID;
  double m_Height = 0;
};

CDaoDatabase* Scratch()
{
  CreateDirectoryTree(L"C:\\Db");
  auto* db = new CDaoDatabase;
  if (!db->Create(L"C:\\Db\\qor.mdb", dbLangGeneral, dbVersion40)) return db;
  CDaoTableDef def(db);
  def.Create(L"People");
  CDaoFieldInfo id, person, height;
  id.m_strName = L"ID";
  id.m_nType = dbLong;
  id.m_lSize = 4;
  id.m_lAttributes = dbFixedField | dbAutoIncrField;
  id.m_bRequired = TRUE;
  person.m_strName = L"PersonID";
  person.m_nType = dbText;
  person.m_lSize = 38;
  person.m_lAttributes = dbVariableField;
  height.m_strName = L"Height";
  height.m_nType = dbDouble;
  height.m_lSize = 8;
  height.m_lAttributes = dbFixedField;
  def.CreateField(id);
  def.CreateField(person);
  def.CreateField(height);
  def.Append();
  def.Close();
  PeopleSet set(db);
  if (set.Open()) {
    for (const wchar_t* p : {L"{a}", L"{b}"}) {
      set.AddNew();
      set.m_PersonID = p;
      set.m_Height = 1.5;
      set.Update();
    }
  }
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static CDaoDatabase* db = Scratch();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t line = text.find('\n');
  PeopleSet set(db);
  set.m_strFilter = CString(Utf8ToWide(text.substr(0, line)).c_str());
  set.m_strSort = line == std::string::npos ? CString(L"ID ASC") : CString(Utf8ToWide(text.substr(line + 1)).c_str());
  set.CountRows();
  if (set.Open()) {
    for (int i = 0; i < 4 && !set.IsEOF(); ++i) set.MoveNext();
    set.Close();
  }
  // The table is still there with both rows, whatever the filter said.
  PeopleSet check(db);
  if (check.CountRows() != 2) __builtin_trap();
  return 0;
}
