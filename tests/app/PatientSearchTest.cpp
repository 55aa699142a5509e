// The patient search finds names as the list shows them, whatever letters they hold and however
// they are stored, and sees what another workstation stored at the next letter; New Patient
// finds such a patient as a duplicate.
#include "tests/app/AppFixture.h"

#include "database/RecordConversion.h"
#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"

#include <clocale>
#include <string>
#include <vector>

namespace apptest {
namespace {

struct NameField {
  const wchar_t* shown;
  const wchar_t* lower;  // a beginning typed in small letters
  const wchar_t* upper;  // the whole name in capitals
};
struct Person {
  NameField last, first, middle;
};
// Every name but the plain decoys holds a letter the system code page lacks, so each is stored
// coded; each typed text is the beginning of one name of the table only.
const Person kPeople[] = {
  {{L"Dvořáková", L"dvoř", L"DVOŘÁKOVÁ"}, {L"Věroslava", L"věr", L"VĚROSLAVA"}, {L"Šárka", L"šár", L"ŠÁRKA"}},
  {{L"Černý", L"čer", L"ČERNÝ"}, {L"Přemysl", L"pře", L"PŘEMYSL"}, {L"Čestmír", L"čes", L"ČESTMÍR"}},
  {{L"Żółkiewska", L"żół", L"ŻÓŁKIEWSKA"}, {L"Małgorzata", L"mał", L"MAŁGORZATA"}, {L"Łucja", L"łu", L"ŁUCJA"}},
  {{L"Nguyễn", L"nguyễ", L"NGUYỄN"}, {L"Thị", L"thị", L"THỊ"}, {L"Phương", L"phươ", L"PHƯƠNG"}},
  {{L"Đặng", L"đặ", L"ĐẶNG"}, {L"Quỳnh", L"quỳ", L"QUỲNH"}, {L"", nullptr, nullptr}},
  {{L"欧阳", L"欧", L"欧阳"}, {L"建国", L"建", L"建国"}, {L"", nullptr, nullptr}},
  {{L"张", L"张", nullptr}, {L"伟", L"伟", nullptr}, {L"", nullptr, nullptr}},
  {{L"Dvorak", L"dvora", L"DVORAK"}, {L"Premysl", L"prem", L"PREMYSL"}, {L"Sarka", L"sar", L"SARKA"}},
};

class PatientSearchTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    Start();
    ASSERT_NE(main, nullptr);
  }
  // As the patient dialog hands it over: every name through the codec.
  static CPatient Coded(const wchar_t* last, const wchar_t* first, const wchar_t* middle, int year, int month,
                        int day, int sex)
  {
    CPatient p;
    p.lastName = EncodeNonLatinName(last);
    p.firstName = EncodeNonLatinName(first);
    p.middleName = EncodeNonLatinName(middle);
    p.birthYear = year;
    p.birthMonth = month;
    p.birthDay = day;
    p.sex = sex;
    p.SetRegisteredNow();
    return p;
  }
  // As another workstation stores it: straight into the module, unseen by this program.
  static void StoreElsewhere(CPatient& p)
  {
    CoCreateGuid(&p.id);
    PatientRecord record;
    PatientToRecord(p, record);
    ASSERT_EQ(theDatabase.m_SavePatient(&record), 1);
  }
  // Edits 1081, 1082, 1083, 1084 in m_SearchEdits order: last 1, middle 2, first 3.
  void Search(int edit, const CString& text)
  {
    for (CEdit& e : main->m_SearchEdits) e.SetWindowText(L"");
    ui::RunUntilIdle();
    main->m_SearchEdits[edit].SetFocus();
    ui::TypeText(&main->m_SearchEdits[edit], text);
    ui::RunUntilIdle();
  }
  std::vector<GUID> Listed()
  {
    std::vector<GUID> ids;
    for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r)
      ids.push_back(theDatabase.m_patients[(int)main->m_PatientList.GetItemData(r)].id);
    return ids;
  }
  std::vector<CString> Column(int column)
  {
    std::vector<CString> out;
    for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r) out.push_back(main->m_PatientList.GetItemText(r, column));
    return out;
  }
  void Command(UINT id) { main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

TEST_F(PatientSearchTest, EveryNameIsFoundByItsFirstLettersAsShownInEitherCase)
{
  std::vector<CPatient> stored;
  for (const Person& person : kPeople) {
    CPatient p = Coded(person.last.shown, person.first.shown, person.middle.shown, 1961, 7, 9, 2);
    for (const CString* coded : {&p.lastName, &p.firstName, &p.middleName})
      ASSERT_LE(coded->GetLength(), 50) << "fits its record field whole: " << coded->ToUtf8();
    ASSERT_EQ(theDatabase.SavePatient(p), 1);
    stored.push_back(p);
  }
  ASSERT_GE(stored[0].lastName.Find(L"Chinese*"), 0) << "stored coded";
  Command(410);
  ASSERT_EQ(main->m_PatientList.GetItemCount(), (int)std::size(kPeople));

  // The same answers whatever character table the environment's locale gives the program.
  const std::string environment = std::setlocale(LC_CTYPE, nullptr);
  for (const char* locale : {environment.c_str(), "C"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
    for (size_t k = 0; k < std::size(kPeople); ++k) {
      const std::pair<int, const NameField*> fields[] = {
        {1, &kPeople[k].last}, {3, &kPeople[k].first}, {2, &kPeople[k].middle}};
      for (auto [edit, field] : fields)
        for (const wchar_t* typed : {field->lower, field->upper}) {
          if (!typed) continue;
          Search(edit, typed);
          EXPECT_EQ(Listed(), std::vector<GUID>{stored[k].id})
              << CString(typed).ToUtf8() << " in edit " << edit << ", locale " << locale;
        }
    }
  }
  std::setlocale(LC_CTYPE, environment.c_str());

  // Sorted by the letters shown, not by the code a coded name is stored as.
  Search(1, L"");
  main->m_PatientList.m_Header.m_SortColumn = 3;
  main->m_PatientList.m_Header.m_SortAscending = 1;
  main->OnPatientColumnClick(2);
  ASSERT_EQ(main->m_PatientList.m_Header.m_SortColumn, 2);
  const std::vector<CString> ascending = {L"Dvorak", L"Dvořáková", L"Nguyễn", L"Černý", L"Đặng",
                                          L"Żółkiewska", L"张", L"欧阳"};
  EXPECT_EQ(Column(2), ascending);
  Command(410);
  EXPECT_EQ(Column(2), ascending) << "a fill orders them as the column click does";
  ui::RunUntilIdle();
  SavePicture(main, "patient_search_names.png");
}

TEST_F(PatientSearchTest, AnotherWorkstationsPatientIsListedAtTheNextLetterAndNewPatientFindsHim)
{
  CPatient here = Coded(L"Kovalčík", L"Jan", L"", 1950, 1, 2, 1);
  ASSERT_EQ(theDatabase.SavePatient(here), 1);
  Command(410);
  const int loadsBefore = (int)theDatabase.m_patientLoads;
  Search(1, L"kov");
  EXPECT_EQ(Listed(), std::vector<GUID>{here.id});
  EXPECT_EQ((int)theDatabase.m_patientLoads, loadsBefore) << "letters filter the table as loaded";

  // Registered at reception meanwhile.
  CPatient reception = Coded(L"Kovář", L"Jiří", L"", 1980, 4, 12, 1);
  StoreElsewhere(reception);
  ui::TypeText(&main->m_SearchEdits[1], L"á");
  ui::RunUntilIdle();
  EXPECT_EQ(Listed(), std::vector<GUID>{reception.id});
  EXPECT_EQ(main->m_PatientTotal, 2);

  // And one more while the operator looked elsewhere: New Patient checks against the table as
  // stored now.
  CPatient second = Coded(L"Nováková", L"Zuzana", L"Růžena", 1979, 11, 30, 2);
  StoreElsewhere(second);
  const int stored = theDatabase.CountPatients();
  for (const CPatient* twin : {&reception, &second}) {
    boxes.Clear();
    ui::UiScript script;
    script.AnswerDialog([twin](CDialog& dlg) {
      ui::SetText(&dlg, 1082, DecodeNonLatinName(twin->lastName));
      ui::SetText(&dlg, 1084, DecodeNonLatinName(twin->firstName));
      ui::SetText(&dlg, 1083, DecodeNonLatinName(twin->middleName));
      CString year, month, day;
      year.Format(L"%d", twin->birthYear);
      month.Format(L"%d", twin->birthMonth);
      day.Format(L"%d", twin->birthDay);
      ui::SetText(&dlg, 1093, year);
      ui::SetText(&dlg, 1089, month);
      ui::SetText(&dlg, 1090, day);
      ui::SetCheck(&dlg, twin->sex == 1 ? 1091 : 1092, true);
      ui::PressButton(&dlg, IDOK);
      if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
    });
    Command(1000);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogsSeen(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << DecodeNonLatinName(twin->lastName).ToUtf8();
    EXPECT_EQ(boxes.Boxes()[0].text, CString(L"The Same Patient already exists."));
    EXPECT_EQ(theDatabase.CountPatients(), stored) << "entered again";
  }
  // The list was made from that load too: its rows are the patients of the table.
  Search(1, L"nov");
  EXPECT_EQ(Listed(), std::vector<GUID>{second.id});
}

// A group's name is shown with its letters in the list's group column and in the group filter.
TEST_F(PatientSearchTest, GroupsShowTheirLettersInTheColumnAndTheFilter)
{
  CGroup group;
  group.name = EncodeNonLatinName(L"Łódź 白内障");
  ASSERT_GE(group.name.Find(L"Chinese*"), 0) << "stored coded";
  ASSERT_EQ(theDatabase.SaveGroup(group), 1);
  CPatient p = Coded(L"Šťastná-Müller", L"Zoë", L"", 1970, 3, 4, 2);
  p.groupId = group.id;
  ASSERT_EQ(theDatabase.SavePatient(p), 1);
  Command(410);
  ui::RunUntilIdle();
  EXPECT_EQ(Column(7), std::vector<CString>{CString(L"Łódź 白内障")});
  std::vector<CString> filter;
  for (int i = 0; i < main->m_GroupList.GetCount(); ++i) {
    CString entry;
    main->m_GroupList.GetLBText(i, entry);
    filter.push_back(entry);
  }
  EXPECT_EQ(filter, (std::vector<CString>{CString(L""), CString(L"Łódź 白内障")}));
}

}  // namespace
}  // namespace apptest
