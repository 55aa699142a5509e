// The patient list searches the table it loaded, without loading it again at every letter; what
// this program stores is listed at the next letter, and so is what another workstation stores
// (the module's count tells), and the page shown again or refreshed loads the table anew.
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "app/PatientPage.h"
#include "database/RecordConversion.h"
#include "platform/base/Time.h"

#include <algorithm>

namespace apptest {
namespace {

int g_loads = 0;
PFN_LoadPatients g_realLoad = nullptr;
int CountedLoad(PatientRecord* records)
{
  ++g_loads;
  return g_realLoad(records);
}

class PatientListReloadTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    Start();
    ASSERT_NE(main, nullptr);
    g_realLoad = theDatabase.m_LoadPatients;
    theDatabase.m_LoadPatients = &CountedLoad;
  }
  void TearDown() override
  {
    if (g_realLoad) theDatabase.m_LoadPatients = g_realLoad;
    AppTest::TearDown();
  }
  static CPatient Patient(const wchar_t* last, const wchar_t* first)
  {
    CPatient p;
    p.lastName = last;
    p.firstName = first;
    p.birthYear = 1975;
    p.birthMonth = 6;
    p.birthDay = 1;
    p.sex = 2;
    p.registrationYear = 2024;
    p.registrationMonth = 2;
    p.registrationDay = 3;
    return p;
  }
  // As another workstation stores it: straight into the module, unseen by this program.
  static void StoreElsewhere(CPatient p)
  {
    CoCreateGuid(&p.id);
    PatientRecord record;
    PatientToRecord(p, record);
    ASSERT_EQ(theDatabase.m_SavePatient(&record), 1);
  }
  // The last-name search as the operator types it: emptied, then letter by letter.
  void SearchLastName(const CString& text)
  {
    CEdit& edit = main->m_SearchEdits[1];
    edit.SetWindowText(L"");
    ui::RunUntilIdle();
    edit.SetFocus();
    ui::TypeText(&edit, text);
    ui::RunUntilIdle();
  }
  std::vector<CString> Listed()
  {
    std::vector<CString> names;
    for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r) names.push_back(main->m_PatientList.GetItemText(r, 2));
    std::sort(names.begin(), names.end());
    return names;
  }
  void Command(UINT id) { main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

TEST_F(PatientListReloadTest, LettersSearchTheLoadedTableAndShowingThePageReloadsIt)
{
  for (auto [last, first] : {std::pair{L"Smith", L"Ann"}, {L"Sand", L"Bo"}, {L"Jones", L"Cy"}}) {
    CPatient p = Patient(last, first);
    ASSERT_EQ(theDatabase.SavePatient(p), 1);
  }
  Command(410);
  ASSERT_EQ(main->m_PatientList.GetItemCount(), 3);

  g_loads = 0;
  SearchLastName(L"Sm");
  EXPECT_EQ(Listed(), std::vector<CString>{L"Smith"});
  SearchLastName(L"s");
  EXPECT_EQ(Listed(), (std::vector<CString>{L"Sand", L"Smith"}));
  EXPECT_EQ(g_loads, 0) << "no letter reloads the table";

  // Stored by this program: listed at the next letter.
  CPatient ours = Patient(L"Sawyer", L"Di");
  ASSERT_EQ(theDatabase.SavePatient(ours), 1);
  SearchLastName(L"s");
  EXPECT_EQ(Listed(), (std::vector<CString>{L"Sand", L"Sawyer", L"Smith"}));
  EXPECT_EQ(g_loads, 1);

  // Stored by another workstation: the next letter shows it, and so does the exam page and back.
  StoreElsewhere(Patient(L"Stone", L"Eve"));
  SearchLastName(L"s");
  EXPECT_EQ(Listed(), (std::vector<CString>{L"Sand", L"Sawyer", L"Smith", L"Stone"}));
  EXPECT_EQ(g_loads, 2);
  CXPListCtrla& list = main->m_PatientList;
  for (int r = 0; r < list.GetItemCount(); ++r)
    if (list.GetItemText(r, 2) == L"Sawyer") {
      list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      list.SetSelectionMark(r);
    }
  Command(1001);
  ASSERT_EQ(main->m_Page, 1);
  Command(1009);
  ASSERT_EQ(main->m_Page, 0);
  EXPECT_EQ(Listed(), (std::vector<CString>{L"Sand", L"Sawyer", L"Smith", L"Stone"}));
  EXPECT_EQ(main->m_PatientTotal, 5);

  // And the Refresh button shows one stored meanwhile, under the search still set.
  StoreElsewhere(Patient(L"Shaw", L"Flo"));
  Command(410);
  EXPECT_EQ(Listed(), (std::vector<CString>{L"Sand", L"Sawyer", L"Shaw", L"Smith", L"Stone"}));
}

// The rows go into the list already in order for a text column; the list's own sort of the same
// rows must leave them where they are, whatever the case, the letters or the length.
TEST_F(PatientListReloadTest, RowsListedInOrderAreTheOrderOfTheListsOwnSort)
{
  const wchar_t* const names[] = {
    L"smith", L"Smith", L"SMITHERS", L"Smit", L"", L"Abcdefghij", L"abcdefghIk", L"ABCDEFGHij",
    L"\u00c9mile", L"\u00e9mile", L"Eve", L"\u017dofie", L"\U0001D49Cbc", L"\U0001D49Cba", L"Zed", L"zed  ",
  };
  int k = 0;
  for (const wchar_t* name : names) {
    CPatient p = Patient(name, names[(k + 5) % std::size(names)]);
    p.customId = names[(k + 3) % std::size(names)];
    p.middleName = names[(k + 7) % std::size(names)];
    p.note = names[(k + 11) % std::size(names)];
    ++k;
    ASSERT_EQ(theDatabase.SavePatient(p), 1);
  }
  CXPListCtrla& list = main->m_PatientList;
  auto order = [&] {
    std::vector<DWORD_PTR> rows;
    for (int r = 0; r < list.GetItemCount(); ++r) rows.push_back(list.GetItemData(r));
    return rows;
  };
  for (int column : {0, 2, 3, 4, 9})
    for (int ascending : {1, 0}) {
      list.m_Header.m_SortColumn = column;
      list.m_Header.m_SortAscending = ascending;
      Command(410);
      const std::vector<DWORD_PTR> listed = order();
      ASSERT_EQ(listed.size(), std::size(names));
      SortPatientRows(*main);
      EXPECT_EQ(order(), listed) << "column " << column << (ascending ? " ascending" : " descending");
    }
}

}  // namespace
}  // namespace apptest
