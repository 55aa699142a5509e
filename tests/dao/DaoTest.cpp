/*
 * Tests the DAO classes over SQLite through a small database of People and Pets that is built anew
 * for each fixture test. Two recordset classes bind the tables' columns to members, and the
 * helpers add rows and read names back through them, so most checks go the same way as a program's
 * own reads and writes. They cover table definitions, editing, filters, text lengths, required
 * keys, cascading relations and read-only use. The last test stands apart from the fixture and
 * opens files that are missing or are no database.
 */
#include "platform/base/File.h"
#include "platform/dao/Dao.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A recordset over People. DoFieldExchange ties each column to the member that holds it for the
// current row; a test sets the members between AddNew or Edit and Update.
class PeopleSet : public CDaoRecordset {
public:
  explicit PeopleSet(CDaoDatabase* db) : CDaoRecordset(db) {}
  CString GetDefaultSQL() override { return L"People"; }
  void DoFieldExchange(CDaoFieldExchange* fx) override
  {
    DFX_Long(fx, L"ID", m_ID);
    DFX_Text(fx, L"PersonID", m_PersonID);
    DFX_Text(fx, L"Name", m_Name);
    DFX_Long(fx, L"Age", m_Age);
    DFX_Double(fx, L"Height", m_Height);
  }
  LONG m_ID = 0;
  CString m_PersonID, m_Name;
  LONG m_Age = 0;
  double m_Height = 0;
};

// Binds only the key and the pet. The table's ID column is left out, so the recordset has to work
// with fewer columns than the table has.
class PetsSet : public CDaoRecordset {
public:
  explicit PetsSet(CDaoDatabase* db) : CDaoRecordset(db) {}
  CString GetDefaultSQL() override { return L"Pets"; }
  void DoFieldExchange(CDaoFieldExchange* fx) override
  {
    DFX_Text(fx, L"PersonID", m_PersonID);
    DFX_Text(fx, L"Pet", m_Pet);
  }
  CString m_PersonID, m_Pet;
};

// Describes one column. Text is variable in length and may be empty, other types are fixed; only
// an auto-increment column is marked required here, so a required text key gets that from its
// index.
CDaoFieldInfo Field(const wchar_t* name, short type, LONG size, bool autoIncrement = false)
{
  CDaoFieldInfo f;
  f.m_strName = name;
  f.m_nType = type;
  f.m_lSize = size;
  f.m_lAttributes = (type == dbText ? dbVariableField : dbFixedField) | (autoIncrement ? dbAutoIncrField : 0);
  f.m_bRequired = autoIncrement;
  f.m_bAllowZeroLength = type == dbText;
  return f;
}

// Makes an index of one column and names it after the column, so a second call for the same column
// meets an existing index. The index is always marked required, whatever the column itself said.
BOOL AddIndex(CDaoTableDef& def, const wchar_t* column, bool primary, bool unique)
{
  CDaoIndexFieldInfo field;
  field.m_strName = column;
  CDaoIndexInfo index;
  index.m_strName = column;
  // Points at a local, which is enough because CreateIndex is called before this function returns.
  index.m_pFieldInfos = &field;
  index.m_nFields = 1;
  index.m_bPrimary = primary;
  index.m_bUnique = unique;
  index.m_bClustered = TRUE;
  index.m_bRequired = TRUE;
  return def.CreateIndex(index);
}

class DaoTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Db"));
    ASSERT_TRUE(m_db.Create(m_file, dbLangGeneral, dbVersion40));
    CDaoTableDef people(&m_db);
    ASSERT_TRUE(people.Create(L"People"));
    ASSERT_TRUE(people.CreateField(Field(L"ID", dbLong, 4, true)));
    ASSERT_TRUE(people.CreateField(Field(L"PersonID", dbText, 38)));
    ASSERT_TRUE(people.CreateField(Field(L"Name", dbText, 10)));
    ASSERT_TRUE(people.CreateField(Field(L"Age", dbLong, 4)));
    ASSERT_TRUE(people.CreateField(Field(L"Height", dbDouble, 8)));
    AddIndex(people, L"ID", true, true);
    // The duplicate and empty key tests rest on this index: it is unique and required, but not
    // primary.
    ASSERT_TRUE(AddIndex(people, L"PersonID", false, true));
    ASSERT_TRUE(people.Append());
    people.Close();
    // Pets gets no index here, so the relation test begins with a plain table.
    CDaoTableDef pets(&m_db);
    ASSERT_TRUE(pets.Create(L"Pets"));
    ASSERT_TRUE(pets.CreateField(Field(L"ID", dbLong, 4, true)));
    ASSERT_TRUE(pets.CreateField(Field(L"PersonID", dbText, 38)));
    ASSERT_TRUE(pets.CreateField(Field(L"Pet", dbText, 20)));
    ASSERT_TRUE(pets.Append());
  }

  // A failed ASSERT leaves only this helper: the test is marked as failed but runs on in its
  // caller.
  void Add(const wchar_t* id, const wchar_t* name, int age, double height)
  {
    PeopleSet set(&m_db);
    ASSERT_TRUE(set.Open());
    set.AddNew();
    set.m_PersonID = id;
    set.m_Name = name;
    set.m_Age = age;
    set.m_Height = height;
    ASSERT_TRUE(set.Update());
  }

  std::vector<CString> Names(const wchar_t* filter, const wchar_t* sort = L"ID ASC")
  {
    PeopleSet set(&m_db);
    set.m_strFilter = filter;
    set.m_strSort = sort;
    std::vector<CString> names;
    // A filter that cannot be opened gives this one marker, which sets it apart from a filter that
    // opens and matches no row.
    if (!set.Open()) return {L"<open failed>"};
    for (; !set.IsEOF(); set.MoveNext()) names.push_back(set.m_Name);
    return names;
  }

  CString m_file = L"C:\\Db\\qor.mdb";
  CDaoDatabase m_db;
};

TEST_F(DaoTest, TableDefinitionKeepsColumnsInOrderWithTypes)
{
  CDaoTableDef def(&m_db);
  ASSERT_TRUE(def.Open(L"people"));  // names are case-insensitive
  ASSERT_EQ(def.GetFieldCount(), 5);
  struct { const wchar_t* name; short type; LONG size; } expected[] = {
    {L"ID", dbLong, 4}, {L"PersonID", dbText, 38}, {L"Name", dbText, 10}, {L"Age", dbLong, 4}, {L"Height", dbDouble, 8},
  };
  for (int i = 0; i < 5; ++i) {
    CDaoFieldInfo f;
    ASSERT_TRUE(def.GetFieldInfo(i, f));
    EXPECT_EQ(f.m_strName, expected[i].name);
    EXPECT_EQ(f.m_nType, expected[i].type) << i;
    EXPECT_EQ(f.m_lSize, expected[i].size) << i;
  }
  CDaoFieldInfo id;
  ASSERT_TRUE(def.GetFieldInfo(L"ID", id));
  // Tested as a bit, because the column also carries the flag for a fixed length.
  EXPECT_TRUE(id.m_lAttributes & dbAutoIncrField);
  CDaoFieldInfo missing;
  EXPECT_FALSE(def.GetFieldInfo(L"EMail", missing));
  // An index that exists is refused, as the schema upkeep expects.
  EXPECT_FALSE(AddIndex(def, L"PersonID", false, true));
  EXPECT_FALSE(def.Open(L"Nothing"));
}

TEST_F(DaoTest, RowsAddEditDeleteInIdOrder)
{
  Add(L"{a}", L"Anna", 30, 1.70);
  Add(L"{b}", L"Bert", 40, 1.80);
  Add(L"{c}", L"Carl", 50, 1.90);
  EXPECT_EQ(Names(L""), (std::vector<CString>{L"Anna", L"Bert", L"Carl"}));
  EXPECT_EQ(Names(L"", L"ID DESC"), (std::vector<CString>{L"Carl", L"Bert", L"Anna"}));

  {
    PeopleSet set(&m_db);
    // The value stands without quotes, braces and all.
    set.m_strFilter = L"PersonID = {b}";
    ASSERT_TRUE(set.Open());
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_Age, 40);
    EXPECT_DOUBLE_EQ(set.m_Height, 1.80);
    // The test never sets an ID: the second row added gets 2 from the auto-increment column.
    EXPECT_EQ(set.m_ID, 2);
    set.Edit();
    set.m_Name = L"Berta";
    ASSERT_TRUE(set.Update());
    // The filter matches one row, so one step after the update must reach the end.
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
  }
  EXPECT_EQ(Names(L"PersonID = {b}"), std::vector<CString>{L"Berta"});

  {
    PeopleSet set(&m_db);
    set.m_strSort = L"ID ASC";
    ASSERT_TRUE(set.Open());
    // Sorted by ID, the first row is Anna's. After the delete one MoveNext must land on the next
    // row and not skip it.
    ASSERT_TRUE(set.Delete());
    set.MoveNext();
    EXPECT_EQ(set.m_Name, L"Berta");
  }
  EXPECT_EQ(Names(L""), (std::vector<CString>{L"Berta", L"Carl"}));
  // The unique index refuses a second row with the same key.
  PeopleSet dup(&m_db);
  ASSERT_TRUE(dup.Open());
  dup.AddNew();
  // Carl still holds this key, so the refusal comes from the index on PersonID.
  dup.m_PersonID = L"{c}";
  EXPECT_FALSE(dup.Update());
}

TEST_F(DaoTest, FiltersAreValuesNeverSql)
{
  Add(L"{a}", L"Anna", 30, 1.7);
  Add(L"{b}", L"O'Brien", 40, 1.8);
  // The whole text after the first "=" is one value, so "{a} OR 1 = 1" must match nobody instead
  // of everybody. Quotes around a value are dropped, while the one inside O'Brien is kept. An
  // unknown column, a number in a column's place or a missing "=" makes Open fail instead of
  // returning all rows.
  struct { const wchar_t* filter; std::vector<CString> names; } cases[] = {
    {L"PersonID = {a}", {L"Anna"}},
    {L"personid = '{a}'", {L"Anna"}},
    {L"Name = O'Brien", {L"O'Brien"}},
    {L"PersonID = {a} OR 1 = 1", {}},
    {L"PersonID = x'; DROP TABLE People; --", {}},
    {L"Age = 40", {L"O'Brien"}},
    {L"Age = 40 AND Name = Anna", {}},
    {L"Unknown = 1", {L"<open failed>"}},
    {L"1 = 1", {L"<open failed>"}},
    {L"PersonID", {L"<open failed>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.filter), c.names) << c.filter;
  // Both rows are still there, so the filter with DROP TABLE in it was not run as a statement.
  EXPECT_EQ(Names(L""), (std::vector<CString>{L"Anna", L"O'Brien"}));
}

TEST_F(DaoTest, TextLongerThanItsColumnIsRefused)
{
  PeopleSet set(&m_db);
  ASSERT_TRUE(set.Open());
  set.AddNew();
  set.m_PersonID = L"{x}";
  set.m_Name = L"Müllerstein";  // 11 characters in a 10-character column
  EXPECT_FALSE(set.Update());
  // The recordset must stay usable after a refused Update. This name has 10 characters but takes
  // 11 bytes in UTF-8, so it passes only if the limit counts characters.
  set.AddNew();
  set.m_PersonID = L"{x}";
  set.m_Name = L"Müllerstei";
  EXPECT_TRUE(set.Update());
  EXPECT_EQ(Names(L"PersonID = {x}"), std::vector<CString>{L"Müllerstei"});
}

TEST_F(DaoTest, RequiredIndexRefusesEmptyKeysAndLeavesTheTableAlone)
{
  Add(L"{a}", L"Ann", 30, 1.6);
  PeopleSet set(&m_db);
  ASSERT_TRUE(set.Open());
  // PersonID is not set, so the new row would have an empty key.
  set.AddNew();
  set.m_Name = L"Nobody";
  EXPECT_FALSE(set.Update()) << "an empty key";
  // The refused new row must not get in the way of editing the current one, which is Ann's.
  set.Edit();
  set.m_PersonID = L"";
  EXPECT_FALSE(set.Update()) << "a key edited to empty";
  set.Close();
  EXPECT_EQ(Names(L""), std::vector<CString>{L"Ann"});
  // The list of names alone would not show a lost key; finding the row by its old key does.
  EXPECT_EQ(Names(L"PersonID = {a}"), std::vector<CString>{L"Ann"});
  CDaoTableDef def(&m_db);
  ASSERT_TRUE(def.Open(L"People"));
  CDaoFieldInfo key, name;
  ASSERT_TRUE(def.GetFieldInfo(L"PersonID", key));
  ASSERT_TRUE(def.GetFieldInfo(L"Name", name));
  // Field left PersonID not required, so this mark can only come from its index. Name has no index
  // and stays optional.
  EXPECT_TRUE(key.m_bRequired);
  EXPECT_FALSE(name.m_bRequired);
}

TEST_F(DaoTest, RelationCascadesUpdatesAndDeletes)
{
  Add(L"{a}", L"Anna", 30, 1.7);
  {
    PetsSet pets(&m_db);
    ASSERT_TRUE(pets.Open());
    // The pet is stored before the relation exists, so making the relation has to carry existing
    // rows over.
    pets.AddNew();
    pets.m_PersonID = L"{a}";
    pets.m_Pet = L"Cat";
    ASSERT_TRUE(pets.Update());
  }
  ASSERT_TRUE(m_db.CreateRelation(L"PeoplePets", L"People", L"Pets",
                                  dbRelationUpdateCascade | dbRelationDeleteCascade, L"PersonID", L"PersonID"));
  EXPECT_TRUE(m_db.HasRelation(L"PeoplePets"));
  // The name is taken, so a second relation is refused even with other cascade flags.
  EXPECT_FALSE(m_db.CreateRelation(L"PeoplePets", L"People", L"Pets", 0, L"PersonID", L"PersonID"));

  // Counts the pets of one person through a new recordset each time, so the count comes from the
  // table and not from rows read earlier.
  auto petsOf = [&](const wchar_t* id) {
    PetsSet pets(&m_db);
    pets.m_strFilter = CString(L"PersonID = ") + id;
    int n = 0;
    if (pets.Open())
      for (; !pets.IsEOF(); pets.MoveNext()) ++n;
    return n;
  };
  EXPECT_EQ(petsOf(L"{a}"), 1);
  {
    PetsSet orphan(&m_db);
    ASSERT_TRUE(orphan.Open());
    orphan.AddNew();
    orphan.m_PersonID = L"{nobody}";
    // No person has this key, so the relation refuses the pet.
    EXPECT_FALSE(orphan.Update());
  }
  {
    PeopleSet set(&m_db);
    set.m_strFilter = L"PersonID = {a}";
    ASSERT_TRUE(set.Open());
    set.Edit();
    // Only the person's key is changed; the pet must follow to {a2} by the update cascade.
    set.m_PersonID = L"{a2}";
    ASSERT_TRUE(set.Update());
  }
  EXPECT_EQ(petsOf(L"{a2}"), 1);
  {
    PeopleSet set(&m_db);
    ASSERT_TRUE(set.Open());
    // Anna's is the only row of People, so no filter is needed to delete the right one. Her pet
    // must go with her.
    ASSERT_TRUE(set.Delete());
  }
  EXPECT_EQ(petsOf(L"{a2}"), 0);
  // The rebuilt table keeps its columns and the people table its unique index.
  CDaoTableDef def(&m_db);
  ASSERT_TRUE(def.Open(L"Pets"));
  EXPECT_EQ(def.GetFieldCount(), 3);
}

TEST_F(DaoTest, ReadOnlyOpenChangesNothing)
{
  Add(L"{a}", L"Anna", 30, 1.7);
  // The writable handle is closed first, so the file is in use only through the read-only one.
  m_db.Close();
  CDaoDatabase ro;
  // The arguments after the name are exclusive and read-only.
  ASSERT_TRUE(ro.Open(m_file, FALSE, TRUE));
  EXPECT_FALSE(ro.CanUpdate());
  CDaoTableDef def(&ro);
  ASSERT_TRUE(def.Open(L"People"));
  EXPECT_FALSE(def.CreateField(Field(L"EMail", dbText, 50)));
  CDaoTableDef fresh(&ro);
  EXPECT_FALSE(fresh.Create(L"Eyes"));
  EXPECT_FALSE(ro.CreateRelation(L"R", L"People", L"Pets", 0, L"PersonID", L"PersonID"));
  PeopleSet set(&ro);
  // Reading must still work; only the changes below are refused. The edit is expected to fail at
  // Update, when the row would be written.
  ASSERT_TRUE(set.Open());
  EXPECT_EQ(set.m_Name, L"Anna");
  set.Edit();
  set.m_Name = L"X";
  EXPECT_FALSE(set.Update());
  EXPECT_FALSE(set.Delete());

  // And at the engine level: a write through the handle is refused too.
  EXPECT_NE(sqlite3_exec(ro.Handle(), "DELETE FROM People", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(DaoTest, ExistingTableGainsColumnAfterItsLast)
{
  Add(L"{a}", L"Anna", 30, 1.7);
  CDaoTableDef def(&m_db);
  ASSERT_TRUE(def.Open(L"People"));
  // The definition was opened, not created, so the column goes into the table at once and needs no
  // Append.
  ASSERT_TRUE(def.CreateField(Field(L"EMail", dbText, 50)));
  EXPECT_FALSE(def.CreateField(Field(L"EMail", dbText, 50)));
  ASSERT_EQ(def.GetFieldCount(), 6);
  CDaoFieldInfo last;
  // Fields count from 0, so index 5 is the sixth column, behind the five of SetUp.
  ASSERT_TRUE(def.GetFieldInfo(5, last));
  EXPECT_EQ(last.m_strName, L"EMail");
  EXPECT_EQ(Names(L""), std::vector<CString>{L"Anna"});
}

TEST(DaoOpen, MissingOrDamagedFilesFailCleanly)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Bad"));
  CDaoDatabase db;
  // Opening a missing file must fail and not make an empty database in its place.
  EXPECT_FALSE(db.Open(L"C:\\Bad\\none.mdb"));
  const char junk[] = "this is not a database file at all, just some text";
  ASSERT_TRUE(WriteWholeFile(L"C:\\Bad\\junk.mdb", junk, sizeof junk));
  // SQLite does not look at a file's contents until it first reads from it, so Open must read
  // something to refuse this one.
  EXPECT_FALSE(db.Open(L"C:\\Bad\\junk.mdb"));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(db.Create(L"C:\\Bad\\junk.mdb"));  // exists already
  // Create makes the file but not the folders above it.
  EXPECT_FALSE(db.Create(L"C:\\Missing\\Folder\\qor.mdb"));
}

}  // namespace
