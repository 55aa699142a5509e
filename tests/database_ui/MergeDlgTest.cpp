#include "tests/database_ui/RecordDlgSupport.h"

#include "database/PatientsMergeDlg.h"

namespace record_dlg_test {
namespace {

std::vector<std::string> Entries(CDialog& dlg, int id)
{
  std::vector<std::string> out;
  auto* list = static_cast<CComboBox*>(dlg.GetDlgItem(id));
  for (int i = 0; i < list->GetCount(); ++i) {
    CString text;
    list->GetLBText(i, text);
    out.push_back(Utf8(text));
  }
  return out;
}

using MergeDlgTest = RecordDlgTest;

CPatient Record(const wchar_t* last, const wchar_t* note = L"")
{
  CPatient p;
  CoCreateGuid(&p.id);
  p.lastName = last;
  p.firstName = L"Ann";
  p.note = note;
  p.birthYear = 1980;
  p.birthMonth = 5;
  p.birthDay = 17;
  p.sex = 2;
  return p;
}

TEST_F(MergeDlgTest, ListsOfferTheRecordsDistinctValuesByCaseBlindPrefix)
{
  CGroup later, first;
  later.name = L"Glaucoma";
  first.name = L"Myopia";
  theDatabase.SaveGroup(later);
  theDatabase.SaveGroup(first);
  std::vector<CPatient> records = {Record(L"Smithson", L"A"), Record(L"Smith", L"B"), Record(L"smith", L"A")};
  records[0].middleName = L"";
  records[1].middleName = L"Jo";
  records[1].groupId = first.id;
  records[2].groupId = later.id;
  records[1].address.city = L"Leeds";
  records[2].address.city = L"leeds";
  records[0].address.state = L"NY";
  records[2].email = L"ann@example.org";
  records[0].customId = L"P-1";
  records[1].customId = L"p-1";
  records[2].customId = L"P-2";
  CPatient result;
  result.lastName = L"untouched";
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Merge patients");
    EXPECT_EQ(Entries(dlg, 1086), std::vector<std::string>{"Smithson"});
    EXPECT_EQ(Entries(dlg, 1088), (std::vector<std::string>{"", "Jo"}));
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1088)), "") << "the first record's empty middle name is selected";
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1097)), "A\r\nB\r\n");
    EXPECT_EQ(Entries(dlg, 1098), (std::vector<std::string>{"", "Leeds"}));
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1098)), "Leeds");
    EXPECT_EQ(Entries(dlg, 1094), (std::vector<std::string>{"", "P-1", "P-2"}));
    EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1094))->GetCurSel(), 1);
    EXPECT_EQ(Entries(dlg, 1103), (std::vector<std::string>{"", "ann@example.org"}));
    EXPECT_TRUE(Entries(dlg, 1102).empty()) << "a field no record fills has no entries";
    EXPECT_EQ(Entries(dlg, 5554).size(), 57u);
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 5554)), "") << "the state is not proposed";
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1085)), "Myopia") << "the group of the first record that has one";
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1093)), "1980");
    EXPECT_TRUE(dlg.IsDlgButtonChecked(1092));
    EXPECT_FALSE(dlg.IsDlgButtonChecked(1091));
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("merge-patients")));
    ui::SetText(&dlg, 5554, L"CA");
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  FixDate(2026, 12, 14, 16, 5);
  CPatientsMergeDlg dlg(nullptr, records.data(), (int)records.size(), &od, &os, &result);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Utf8(result.lastName), "Smithson");
  EXPECT_EQ(Utf8(result.customId), "P-1");
  EXPECT_EQ(Utf8(result.address.city), "Leeds");
  EXPECT_EQ(Utf8(result.address.state), "CA");
  EXPECT_EQ(Utf8(result.note), "A\r\nB\r\n");
  EXPECT_TRUE(result.groupId == first.id);
  EXPECT_EQ(result.sex, 2);
  EXPECT_EQ(result.birthYear, 1980);
  EXPECT_EQ(result.registrationHour, 16);
  EXPECT_EQ(result.registrationMinute, 5);
  for (const CPatient& p : records) EXPECT_FALSE(result.id == p.id) << "the result gets a new GUID";
  EXPECT_FALSE(result.id == GUID_NULL);
}

TEST_F(MergeDlgTest, ShorterNameFirstKeepsBothAndNamesStayInTheirStoredForm)
{
  std::vector<CPatient> records = {Record(L"Smith"), Record(L"Smithson"), Record(L"Chinese*C1*")};
  CPatient result;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_EQ(Entries(dlg, 1086), (std::vector<std::string>{"Smith", "Smithson", "Chinese*C1*"}));
    // The stored form holds the codec's asterisks, which no name may hold.
    ui::SelectItem(&dlg, 1086, 2);
    ui::PressButton(&dlg, IDOK);
    ASSERT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(FocusId(dlg), 1086);
    ui::SelectItem(&dlg, 1086, 1);
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientsMergeDlg dlg(nullptr, records.data(), (int)records.size(), &od, &os, &result);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "Last name can't contain any of the following characters: \\/:*?\"<>|,");
  EXPECT_EQ(Utf8(result.lastName), "Smithson");
}

TEST_F(MergeDlgTest, ReadOnlyDatabaseDisablesOkAndNew)
{
  SetDatabaseType(2);
  CPatient record = Record(L"Lee");
  CPatient result;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1128)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(7047)->IsWindowEnabled());
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientsMergeDlg dlg(nullptr, &record, 1, &od, &os, &result);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(result.lastName.IsEmpty());
}

}  // namespace
}  // namespace record_dlg_test
