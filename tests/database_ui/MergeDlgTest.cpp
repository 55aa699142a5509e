/*
 * Drives the patient merge dialog with prepared records and checks what its lists offer, what it
 * proposes and what it writes to the result. Each test queues a script that inspects the dialog
 * and presses its buttons, then starts DoModal, which runs the script; the result is examined
 * afterwards. The script cancels a dialog that is still open after OK, so a refusal shows as
 * IDCANCEL and not as a hang. Names pass through in two forms: the records hold the encoded one,
 * the controls show the decoded one.
 */
#include "tests/database_ui/RecordDlgSupport.h"

#include "database/PatientsMergeDlg.h"
#include "foundation/NonLatinName.h"

namespace record_dlg_test {
namespace {

// Returns the entries in list order. The cast is unchecked, so the id must be that of a combo box.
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

// Records share first name, birth date and sex and differ only in GUID, last name and note. Any
// other difference in a list comes from what the test sets itself.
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
  // The groups are saved in the opposite order to their use by the records, so picking the first
  // stored group instead of the first record's would be noticed.
  CGroup later, first;
  later.name = L"Glaucoma";
  first.name = L"Myopia";
  theDatabase.SaveGroup(later);
  theDatabase.SaveGroup(first);
  // A value is dropped when an entry already listed begins with it, ignoring case. "Smith" and
  // "smith" both begin "Smithson", so one last name remains.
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
  // Shows that OK overwrites what the result held before.
  result.lastName = L"untouched";
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Merge patients");
    EXPECT_EQ(Entries(dlg, 1086), std::vector<std::string>{"Smithson"});
    EXPECT_EQ(Entries(dlg, 1088), (std::vector<std::string>{"", "Jo"}));
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1088)), "") << "the first record's empty middle name is selected";
    // The notes are A, B and A; each distinct one is added once, followed by a line break.
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1097)), "A\r\nB\r\n");
    EXPECT_EQ(Entries(dlg, 1098), (std::vector<std::string>{"", "Leeds"}));
    // The first record has no city, yet the first filled value is selected rather than the empty
    // entry, unlike the middle name above.
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1098)), "Leeds");
    EXPECT_EQ(Entries(dlg, 1094), (std::vector<std::string>{"", "P-1", "P-2"}));
    // "p-1" equals "P-1" apart from case and is dropped; index 1 skips the empty entry and selects
    // "P-1".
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
    // The first record's "NY" is not taken over, so the state in the result can only come from
    // this entry.
    ui::SetText(&dlg, 5554, L"CA");
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  // Fixes the clock, because the merged record is registered at the time of the merge: hour 16 and
  // minute 5 are expected in the result.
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

TEST_F(MergeDlgTest, ShorterNameFirstKeepsBothAndNamesAreShownDecoded)
{
  std::vector<CPatient> records = {Record(L"Smith"), Record(L"Smithson"), Record(L"Chinese*C1*")};
  CPatient result;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    // "Smithson" is longer than the listed "Smith" and so is not a beginning of it. Both stay,
    // whereas the reverse order in the test above leaves one.
    EXPECT_EQ(Entries(dlg, 1086), (std::vector<std::string>{"Smith", "Smithson", "\u963f"}));  // entry 1 of the table
    ui::SelectItem(&dlg, 1086, 2);
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientsMergeDlg dlg(nullptr, records.data(), (int)records.size(), &od, &os, &result);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(TakeBoxes().empty()) << "the picked name holds no asterisk of its stored form";
  // The list shows the decoded character, but the result gets the stored form back.
  EXPECT_EQ(Utf8(result.lastName), "Chinese*C1*");
}

// Two records of Čapek merged, the name once picked and once typed: every letter of the names,
// the note, the address and the group is in the merged record after the database is reopened.
TEST_F(MergeDlgTest, MergedCapekKeepsEveryLetterAfterTheDatabaseIsReopened)
{
  const CString capek = L"\u010capek", jiri = L"Ji\u0159\u00ed", plzen = L"Plze\u0148";
  const CString note = L"\u0160ed\u00fd z\u00e1kal \u767d\u5185\u969c";
  const CString lodz = L"\u0141\u00f3d\u017a \u767d\u5185\u969c";
  CGroup group;
  group.name = EncodeNonLatinName(lodz);
  ASSERT_EQ(theDatabase.SaveGroup(group), 1);
  std::vector<CPatient> records = {Record(L""), Record(L"")};
  for (CPatient& p : records) {
    p.lastName = EncodeNonLatinName(capek);
    p.firstName = EncodeNonLatinName(jiri);
    p.address.city = EncodeNonLatinName(plzen);
  }
  // The note is only in the first record and the group only in the second, so the merged record is
  // complete only if it takes from both.
  records[0].note = EncodeNonLatinName(note);
  records[1].groupId = group.id;
  // The same records are merged twice. Picking a name and typing it must lead to the same stored
  // form.
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "picked");
    CPatient result;
    CEye od, os;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      EXPECT_EQ(Entries(dlg, 1086), std::vector<std::string>{Utf8(capek)});
      EXPECT_EQ(Utf8(ui::GetText(&dlg, 1087)), Utf8(jiri));
      EXPECT_EQ(Entries(dlg, 1098), (std::vector<std::string>{"", Utf8(plzen)}));
      EXPECT_EQ(Utf8(ui::GetText(&dlg, 1097)), Utf8(note) + "\r\n");
      EXPECT_EQ(Utf8(ui::GetText(&dlg, 1085)), Utf8(lodz));
      if (typed) {
        ui::SetText(&dlg, 1086, capek);
        ui::SetText(&dlg, 5554, L"\u017dilina");  // Žilina: the code page holds Ž
      } else {
        EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("merge-capek")));
      }
      ui::PressButton(&dlg, IDOK);
      if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
    });
    CPatientsMergeDlg dlg(nullptr, records.data(), (int)records.size(), &od, &os, &result);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(TakeBoxes().empty());
    ASSERT_EQ(theDatabase.SavePatient(result), 1);
    // Closing and opening again makes the list come from the database file and not from what
    // SavePatient left in memory.
    theDatabase.Close();
    OpenJet();
    theDatabase.LoadPatients();
    // Points into m_patients, so it must not be used after the list is loaded again. The search
    // goes by GUID because the second round finds the first round's patient there too.
    const CPatient* stored = nullptr;
    for (int k = 0; k < theDatabase.m_patients.GetCount(); ++k)
      if (theDatabase.m_patients[k].id == result.id) stored = &theDatabase.m_patients[k];
    ASSERT_NE(stored, nullptr);
    // The first letter is U+010C, decimal 268, and is stored as "U268"; the other letters stand as
    // they are, each closed by an asterisk.
    EXPECT_EQ(Utf8(stored->lastName), "Chinese*U268*a*p*e*k*");
    EXPECT_EQ(Utf8(DecodeNonLatinName(stored->firstName)), Utf8(jiri));
    EXPECT_EQ(Utf8(DecodeNonLatinName(stored->address.city)), Utf8(plzen));
    EXPECT_EQ(Utf8(DecodeNonLatinName(stored->note)), Utf8(note) + "\r\n");
    EXPECT_EQ(Utf8(DecodeNonLatinName(stored->address.state)), typed ? "\u017dilina" : "");
    EXPECT_TRUE(stored->groupId == group.id);
  }
}

// What would be cut or turned into "?" is refused on its control, with the dialog open.
TEST_F(MergeDlgTest, TextsTheRecordWouldCutOrReplaceAreRefused)
{
  // Ten characters six times give 60. The added "!" keeps the second note from being a beginning
  // of the first, so both are joined: with their line breaks 60 + 2 + 61 + 2 = 125 characters.
  CString sixty;
  for (int k = 0; k < 6; ++k) sixty += L"Long note.";
  std::vector<CPatient> records = {Record(L"Lee", sixty), Record(L"Lee", sixty + L"!")};
  const CString fiftyOne = CString(L'a', 51), twentyOne = CString(L'1', 21);
  const struct Case {
    int id;
    CString text;  // empty: the dialog's own proposal
    const char* message;
  } cases[] = {
      {1097, L"", "Note is too long to be stored."},  // the two notes, 124 characters
      {1095, fiftyOne, "Street is too long to be stored."},
      {1096, fiftyOne, "Street is too long to be stored."},
      {1098, fiftyOne, "City / Town is too long to be stored."},
      {5554, fiftyOne, "State / Region / Province is too long to be stored."},
      {1100, fiftyOne, "Country is too long to be stored."},
      {1099, twentyOne, "Zip / Postal code is too long to be stored."},
      {1101, twentyOne, "Home phone is too long to be stored."},
      {1102, twentyOne, "Work phone is too long to be stored."},
      {1103, fiftyOne, "E-Mail is too long to be stored."},
      {1094, fiftyOne, "ID is too long to be stored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CPatient result;
    CEye od, os;
    bool open = false;
    int focus = 0;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      // The proposed note would itself be refused, so it is emptied for the other cases; otherwise
      // its message could appear in place of the one expected.
      if (c.id != 1097) ui::SetText(&dlg, 1097, L"");
      if (!c.text.IsEmpty()) ui::SetText(&dlg, c.id, c.text);
      ui::PressButton(&dlg, IDOK);
      // Visibility and focus are read inside the script, before the dialog is cancelled.
      open = dlg.IsWindowVisible();
      focus = FocusId(dlg);
      if (open) ui::PressButton(&dlg, IDCANCEL);
    });
    CPatientsMergeDlg dlg(nullptr, records.data(), (int)records.size(), &od, &os, &result);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(open);
    const auto boxes = TakeBoxes();
    // One box only: the refusal stops at the field in question and reports nothing else.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text), c.message);
    if (c.id == 1097) {
      EXPECT_EQ(focus, c.id);
    }
    // A refused and then cancelled merge leaves the caller's result untouched.
    EXPECT_TRUE(result.lastName.IsEmpty());
  }
}

TEST_F(MergeDlgTest, ReadOnlyDatabaseDisablesOkAndNew)
{
  // The database type is all that this test changes to reach the read-only state.
  SetDatabaseType(2);
  CPatient record = Record(L"Lee");
  CPatient result;
  CEye od, os;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(1128)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(7047)->IsWindowEnabled());
    // Pressing the disabled button must do nothing, so the dialog is still visible and gets
    // cancelled on the next line.
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientsMergeDlg dlg(nullptr, &record, 1, &od, &os, &result);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(result.lastName.IsEmpty());
}

}  // namespace
}  // namespace record_dlg_test
