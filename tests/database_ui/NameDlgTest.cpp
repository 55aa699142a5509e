/*
 * Opens the clinic, physician, operator, group, patient and eye dialogs modally and checks what
 * they accept, which message a refusal shows and what the record holds afterwards. DoModal returns
 * only once the dialog is closed, so each test first queues a function in a ui::UiScript; it runs
 * inside the open dialog, works its controls and closes it. Message boxes gather in the fixture
 * until TakeBoxes removes them, so a test takes them after a run to count that run's boxes alone.
 * The name checks compare with rows in the shared theDatabase, so those rows are saved before the
 * dialog opens.
 */
#include "tests/database_ui/RecordDlgSupport.h"

#include "database/ClinicDlg.h"
#include "database/GroupDlg.h"
#include "database/OperatorDlg.h"
#include "database/PatientDlg.h"
#include "database/PhysicianDlg.h"
#include "exam/EyeDlg.h"
#include "foundation/NonLatinName.h"

#include <algorithm>
#include <functional>

namespace record_dlg_test {
namespace {

using NameDlgTest = RecordDlgTest;

// Types into an open dialog, selects part of one edit, presses OK; a refused input stays and is
// cancelled. Returns the dialog's result.
template <class Dlg, class Record>
int RunNameDialog(Record& record, const std::vector<std::pair<int, const wchar_t*>>& texts, int* focus = nullptr,
                  std::vector<std::pair<int, std::string>>* after = nullptr, int selectIn = 0)
{
  ui::UiScript script;
  // The function runs during DoModal at the end, while the locals and parameters it captures by
  // reference are still alive.
  script.AnswerDialog([&](CDialog& dlg) {
    for (const auto& [id, text] : texts) ui::SetText(&dlg, id, text);
    // SetSel's end is exclusive, so this selects the first three characters. It comes after the
    // texts are set and before OK, because a refusal deletes whatever is selected at that moment.
    if (selectIn) static_cast<CEdit*>(dlg.GetDlgItem(selectIn))->SetSel(0, 3);
    ui::PressButton(&dlg, IDOK);
    // Focus and texts are read between OK and Cancel, when the controls still show what the
    // refusal left behind.
    if (focus) *focus = FocusId(dlg);
    if (after)
      for (auto& [id, text] : *after) text = Utf8(ui::GetText(&dlg, id));
    // An accepted OK has already hidden the dialog. A refused one must be cancelled here or
    // DoModal would never return; this is also why the tests read IDCANCEL as "refused".
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  Dlg dlg(nullptr, &record);
  return (int)dlg.DoModal();
}

// Two clinics are stored, one under a coded Chinese name. A new clinic is then refused for twin
// names and for bad input, and last a stored clinic is edited under its own name.
TEST_F(NameDlgTest, ClinicNamesAreUniqueButAClinicKeepsItsOwnName)
{
  CClinic main;
  main.name = L"Main Street Clinic";
  CClinic east;
  // Stored in coded form, while the dialog below gets the plain characters, so the twin is found
  // only if both sides are compared in the same form.
  east.name = EncodeNonLatinName(L"\u4e1c\u65b9");
  ASSERT_EQ(theDatabase.SaveClinic(main), 1);
  ASSERT_EQ(theDatabase.SaveClinic(east), 1);
  // Fills m_clinics, from which the edited clinic is copied further down.
  theDatabase.LoadClinics();

  CClinic fresh;
  int focus = 0;
  // The id says which control to read; the empty text is overwritten by each run that gets this
  // list.
  std::vector<std::pair<int, std::string>> after = {{5550, ""}};
  // The typed name differs from the stored one in letter case alone, and the message must quote it
  // as typed.
  EXPECT_EQ(RunNameDialog<CClinicDlg>(fresh, {{5550, L"main street clinic"}}, &focus, &after), IDCANCEL);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "Clinic 'main street clinic' already exists.");
  EXPECT_EQ(focus, 5550);
  EXPECT_EQ(after[0].second, "main street clinic") << "nothing was selected, nothing is deleted";
  // With a selection only the selected part goes.
  EXPECT_EQ(RunNameDialog<CClinicDlg>(fresh, {{5550, L"main street clinic"}}, nullptr, &after, 5550), IDCANCEL);
  // "main street clinic" without its first three characters, "mai", leaves "n street clinic".
  EXPECT_EQ(after[0].second, "n street clinic");
  EXPECT_EQ(TakeBoxes().size(), 1u);
  // A Chinese name twin is found in decoded form.
  EXPECT_EQ(RunNameDialog<CClinicDlg>(fresh, {{5550, L"\u4e1c\u65b9"}}), IDCANCEL);
  EXPECT_EQ(TakeBoxes().size(), 1u);

  struct Case {
    const wchar_t* name;
    const char* message;
  } refused[] = {
      {L"", "Please enter a name."},
      {L"A/B", "A name can't contain any of the following characters: \\/:*?\"<>|,"},
      {L"Eye, Ltd", "A name can't contain any of the following characters: \\/:*?\"<>|,"},
  };
  // One row has no name and two have a forbidden character, a slash and a comma; each must give
  // exactly one box.
  for (const Case& c : refused) {
    EXPECT_EQ(RunNameDialog<CClinicDlg>(fresh, {{5550, c.name}}), IDCANCEL);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text), c.message);
  }
  // The same record went through every refused run above, so an empty name shows that none of them
  // wrote to it.
  EXPECT_TRUE(fresh.name.IsEmpty());

  // Renaming a clinic to its own name in another case is accepted; the address takes any text.
  CClinic edited = theDatabase.m_clinics[0];
  // Makes sure that the first loaded row is the Latin one; with the other row the rename below
  // would test nothing about letter case.
  ASSERT_EQ(Utf8(edited.name), "Main Street Clinic");
  // Unlike fresh, edited is a copy of the stored clinic, so the matching name is its own and no
  // twin. The slash and comma that a name may not hold are fine in the address.
  EXPECT_EQ(RunNameDialog<CClinicDlg>(edited, {{5550, L"MAIN street clinic"}, {5551, L"1/2, High St"},
                                               {5553, L"\u5317\u4eac"}, {5554, L"Bavaria"}, {5555, L"Z 9"}}),
            IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Utf8(edited.name), "MAIN street clinic");
  EXPECT_EQ(Utf8(edited.address.address1), "1/2, High St");
  // The city passes through the name codec as well, whereas the plain Latin state and zip come
  // back unchanged.
  EXPECT_EQ(Utf8(edited.address.city), Utf8(EncodeNonLatinName(L"\u5317\u4eac")));
  EXPECT_EQ(Utf8(edited.address.state), "Bavaria");
  EXPECT_EQ(Utf8(edited.address.zip), "Z 9");
}

// The physician Ann Lee blocks a second physician of that name but not an operator, which shows
// that each dialog searches its own table.
TEST_F(NameDlgTest, PhysicianAndOperatorTablesAreSearchedApart)
{
  CPhysician annPhysician;
  // The odd letter case makes the twin check ignore case and lets the message prove that it quotes
  // the typed name, "Ann Lee".
  annPhysician.firstName = L"ann";
  annPhysician.lastName = L"LEE";
  ASSERT_EQ(theDatabase.SavePhysician(annPhysician), 1);
  theDatabase.LoadPhysicians();
  theDatabase.LoadOperators();

  CPhysician physician;
  int focus = 0;
  std::vector<std::pair<int, std::string>> after = {{1082, ""}, {1084, ""}};
  // "Ann" has three letters, so selecting three characters covers the whole first name and the
  // refusal empties that edit.
  EXPECT_EQ(RunNameDialog<CPhysicianDlg>(physician, {{1082, L"Lee"}, {1084, L"Ann"}}, &focus, &after, 1084), IDCANCEL);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "Physician 'Ann Lee' already exists.");
  // The focus goes to the last name even though the selection was in the first name.
  EXPECT_EQ(focus, 1082);
  EXPECT_EQ(after[0].second, "Lee");
  EXPECT_EQ(after[1].second, "") << "the selected first name was deleted";

  COperator op;
  EXPECT_EQ(RunNameDialog<COperatorDlg>(op, {{1082, L"Lee"}, {1084, L"Ann"}}), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Utf8(op.GetFullName()), "Ann Lee");

  // Editing the physician and changing only the case of the name is accepted.
  CPhysician edited = theDatabase.m_physicians[0];
  EXPECT_EQ(RunNameDialog<CPhysicianDlg>(edited, {{1082, L"Lee"}, {1084, L"Ann"}}), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());

  // The last name is checked before the first: with both empty, only the last name is asked for.
  struct Case {
    const wchar_t* last;
    const wchar_t* first;
    const char* message;
    int focus;
  } refused[] = {
      {L"", L"", "Please enter last name.", 1082},
      {L"O:Neil", L"Ann", "Last name can't contain any of the following characters: \\/:*?\"<>|,", 1082},
      {L"Lee", L"", "Please enter first name.", 1084},
      {L"Lee", L"Ann,", "First name can't contain any of the following characters: \\/:*?\"<>|,", 1084},
  };
  for (const Case& c : refused) {
    // A new operator for each row, so that no row starts with names from the one before.
    COperator fresh;
    EXPECT_EQ(RunNameDialog<COperatorDlg>(fresh, {{1082, c.last}, {1084, c.first}}, &focus), IDCANCEL);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text), c.message);
    EXPECT_EQ(focus, c.focus);
  }
}

// First a twin in capitals is refused; then an accepted name is pictured while the dialog is open
// and its pixels are searched for green.
TEST_F(NameDlgTest, GroupNamesAreRefusedInAnyCaseAndTypedInGreen)
{
  CGroup existing;
  existing.name = L"Cornea";
  ASSERT_EQ(theDatabase.SaveGroup(existing), 1);
  // The dialog reloads the table itself.
  CGroup group;
  EXPECT_EQ(RunNameDialog<CGroupDlg>(group, {{5550, L"CORNEA"}}), IDCANCEL);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "Group 'CORNEA' already exists.");

  CBitmap shot;
  CRect edit;
  ui::UiScript script;
  // The picture and the edit's position must be taken in here, since the window is gone once
  // DoModal returns.
  script.AnswerDialog([&](CDialog& dlg) {
    ui::SetText(&dlg, 5550, L"Retina \u738b");
    ui::RunUntilIdle();
    dlg.GetDlgItem(5550)->GetWindowRect(&edit);
    // GetWindowRect gives screen coordinates; the scan below uses the rectangle as positions in
    // the dialog's picture, so it is converted first.
    dlg.ScreenToClient(&edit);
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("group")));
    ui::RenderToBitmap(&dlg, shot);
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CGroupDlg dlg(nullptr, &group);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // One character outside Latin puts the whole name in coded form, with a star after each part.
  // The number fits the GB2312 bytes CD F5: (0xCD - 0xB0) * 94 + (0xF5 - 0xA1) = 29 * 94 + 84 =
  // 2810.
  EXPECT_EQ(Utf8(group.name), "Chinese*R*e*t*i*n*a* *C2810*") << "stored through the name codec";
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // GetPixel needs a device context, so the bitmap is selected into one in memory.
  dc.SelectObject(&shot);
  int green = 0;
  for (int y = edit.top; y < edit.bottom; ++y)
    for (int x = edit.left; x < edit.right; ++x) {
      const COLORREF c = dc.GetPixel(x, y);
      // Adds 1 for a pixel that is clearly green. White fails on its red and blue of 255, and
      // black fails on its green of 0.
      green += GetGValue(c) > 150 && GetRValue(c) < 120 && GetBValue(c) < 120;
    }
  EXPECT_GT(green, 10) << "the typed name is drawn in green";
}

// Typing stops at the record field's width; a name the codec lengthens past it is refused with
// the dialog open: eight "ť" and a letter fill the 50 characters, one more overflows them.
TEST_F(NameDlgTest, EditsStopAtTheirFieldAndACodedNameThatOutgrowsItIsRefused)
{
  // 260 characters, well past the 50 that each listed edit takes.
  CString typed;
  for (int k = 0; k < 26; ++k) typed += L"0123456789";
  const CString eight = L"\u0165\u0165\u0165\u0165\u0165\u0165\u0165\u0165";
  const struct Case {
    const char* dialog;
    std::vector<int> edits;  // each 50 characters wide
    // The other required name, filled in so that only the long one can be refused.
    std::vector<std::pair<int, const wchar_t*>> fill;
    // The edit that gets the long name and must hold the focus after the refusal; 0 would leave
    // the row at the typing check.
    int longId;
    const char* message;
  } cases[] = {
      {"clinic", {5550, 5551, 5552, 5553, 5556}, {}, 5550, "Name is too long to be stored."},
      {"physician", {1082, 1084}, {{1084, L"Ann"}}, 1082, "Last name is too long to be stored."},
      {"operator", {1082, 1084}, {{1082, L"Lee"}}, 1084, "First name is too long to be stored."},
      {"group", {5550}, {}, 5550, "Name is too long to be stored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    const std::string which = c.dialog;
    // Opens the dialog kind of the current row on new records, lets act work in it and cancels it
    // if act left it open.
    auto run = [&](const std::function<void(CDialog&)>& act) {
      ui::UiScript script;
      script.AnswerDialog([&](CDialog& d) {
        act(d);
        if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
      });
      CClinic clinic;
      CPhysician person;
      COperator op;
      CGroup group;
      if (which == "clinic") return (int)CClinicDlg(nullptr, &clinic).DoModal();
      if (which == "physician") return (int)CPhysicianDlg(nullptr, &person).DoModal();
      if (which == "operator") return (int)COperatorDlg(nullptr, &op).DoModal();
      return (int)CGroupDlg(nullptr, &group).DoModal();
    };
    run([&](CDialog& d) {
      for (int id : c.edits) {
        // An edit applies its text limit to typed input and not to text set by the program, so the
        // text is typed here.
        ui::TypeText(d.GetDlgItem(id), typed);
        EXPECT_EQ(ui::GetText(&d, id).GetLength(), 50) << id;
      }
    });
    if (!c.longId) continue;
    // Tries both sides of the limit: the longest name that fits, then one letter more.
    for (const bool overflow : {false, true}) {
      int focus = 0;
      const int result = run([&](CDialog& d) {
        for (const auto& [id, text] : c.fill) ui::SetText(&d, id, text);
        // "Chinese*" takes 8 characters and eight times "U357*" takes 40, which makes 48. "a*"
        // brings it to 50, which fits; "a*b*" brings it to 52, which is refused.
        ui::SetText(&d, c.longId, eight + (overflow ? L"ab" : L"a"));
        ui::PressButton(&d, IDOK);
        // Read here because run cancels the dialog as soon as act returns.
        focus = FocusId(d);
      });
      const auto boxes = TakeBoxes();
      if (!overflow) {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        continue;
      }
      EXPECT_EQ(result, IDCANCEL);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(Utf8(boxes[0].text), c.message);
      EXPECT_EQ(focus, c.longId);
    }
  }
}

// A group keeps every letter through the codec, in the record and after the database is opened
// again; its twin is found by the decoded name, and names that differ only in letters outside
// the code page stay apart.
TEST_F(NameDlgTest, GroupNamesKeepEveryLetterAndAreComparedDecoded)
{
  // Covers each form the codec writes: letters outside the code page, one inside it, plain Latin,
  // a space and hanzi.
  const CString lodz = L"\u0141\u00f3d\u017a \u767d\u5185\u969c";  // Łódź 白内障
  CGroup group;
  ASSERT_EQ(RunNameDialog<CGroupDlg>(group, {{5550, lodz}}), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  // Ł and ź are not in the code page; 白内障 are GB2312 B0D7, C4DA, D5CF.
  EXPECT_EQ(Utf8(group.name), "Chinese*U321*\u00f3*d*U378* *C54*C1937*C3524*");
  ASSERT_EQ(theDatabase.SaveGroup(group), 1);
  for (const wchar_t* name : {L"\u01651", L"\u01591"}) {  // ť1, ř1
    CGroup other;
    EXPECT_EQ(RunNameDialog<CGroupDlg>(other, {{5550, name}}), IDOK);
    // Saved inside the loop, so that the second name is checked against a stored first one.
    ASSERT_EQ(theDatabase.SaveGroup(other), 1);
  }
  EXPECT_TRUE(TakeBoxes().empty()) << "two names that once both became \"?1\" are no twins";

  // Closing and opening again makes the groups below come from the stored file and not from
  // memory.
  theDatabase.Close();
  OpenJet();
  theDatabase.LoadGroups();
  std::vector<std::string> names;
  for (int k = 0; k < theDatabase.m_groups.GetCount(); ++k)
    names.push_back(Utf8(DecodeNonLatinName(theDatabase.m_groups[k].name)));
  // Sorted so that the load order doesn't matter. In UTF-8 the names begin with C5 81, C5 99 and
  // C5 A5, which gives the order expected below.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{Utf8(lodz), "\u01591", "\u01651"}));

  // The twin is refused by its decoded name; the dialog shows a stored group decoded.
  CGroup twin;
  EXPECT_EQ(RunNameDialog<CGroupDlg>(twin, {{5550, lodz}}), IDCANCEL);
  auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "Group '" + Utf8(lodz) + "' already exists.");
  // It may be any of the three groups; the expected text is taken from the same element.
  CGroup stored = theDatabase.m_groups[0];
  std::string shown;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    shown = Utf8(ui::GetText(&dlg, 5550));
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("group-lodz")));
    ui::PressButton(&dlg, IDCANCEL);
  });
  CGroupDlg(nullptr, &stored).DoModal();
  EXPECT_EQ(shown, Utf8(DecodeNonLatinName(theDatabase.m_groups[0].name)));
  // All three stored names are coded, so the codec's prefix would show up here if the dialog
  // skipped decoding.
  EXPECT_EQ(shown.find("Chinese"), std::string::npos);
}

// Opens six dialogs one after another and notes whether OK, and the New button where there is one,
// can be pressed.
TEST_F(NameDlgTest, ReadOnlyDatabaseDisablesOkExceptInTheGroupDialog)
{
  SetDatabaseType(2);
  std::vector<std::pair<std::string, bool>> enabled;
  ui::UiScript script;
  // Each queued function answers one dialog, so six are needed for the six DoModal calls below.
  for (int i = 0; i < 6; ++i)
    script.AnswerDialog([&](CDialog& dlg) {
      enabled.push_back({Utf8(dlg.GetWindowText()), dlg.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE});
      // GetDlgItem returns null where the control doesn't exist. Only the patient dialog has it,
      // so six dialogs give seven entries.
      if (CWnd* add = dlg.GetDlgItem(1128)) enabled.push_back({"New", add->IsWindowEnabled() != FALSE});
      ui::PressButton(&dlg, IDCANCEL);
    });
  CPatient patient;
  CEye od, os;
  CClinic clinic;
  CGroup group;
  CPhysician physician;
  COperator op;
  CPatientDlg(nullptr, &patient, &od, &os).DoModal();
  CClinicDlg(nullptr, &clinic).DoModal();
  CGroupDlg(nullptr, &group).DoModal();
  CPhysicianDlg(nullptr, &physician).DoModal();
  COperatorDlg(nullptr, &op).DoModal();
  CEyeDlg(nullptr, &od).DoModal();
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Patient  ", false}, {"New", false}, {"Clinic", false}, {"Group", true},
      {"Physician", false}, {"Operator", false}, {"OD", false}};
  // Comparing the whole list checks the order and the number of entries too, so the calls above
  // must keep the order of the expected list.
  EXPECT_EQ(enabled, expected);
  EXPECT_TRUE(TakeBoxes().empty());
}

// Renders four dialogs to pictures and checks their captions; each is cancelled, so the records
// must stay as they were.
TEST_F(NameDlgTest, DialogsRenderWithTheirTexts)
{
  CClinic clinic;
  clinic.name = L"Main Street Clinic";
  clinic.address.state = L"NY";
  CPhysician physician;
  physician.lastName = L"Lee";
  physician.firstName = L"Ann";
  CEye eye;
  eye.eye = 2;
  eye.manifestSphere = -2.5;
  eye.k1 = 43.25;
  eye.k2Axis = 90;
  ui::UiScript script;
  std::vector<std::string> captions;
  // name is captured by value because the functions run only after this loop has ended; the names
  // must follow the order in which the dialogs open.
  for (const char* name : {"clinic", "physician", "operator", "eye"})
    script.AnswerDialog([&, name](CDialog& dlg) {
      captions.push_back(Utf8(dlg.GetWindowText()));
      EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath(name)));
      ui::PressButton(&dlg, IDCANCEL);
    });
  CClinicDlg(nullptr, &clinic).DoModal();
  CPhysicianDlg(nullptr, &physician).DoModal();
  // Opened on the physician's record, so both person dialogs start with the same name.
  COperatorDlg(nullptr, &physician).DoModal();
  CEyeDlg(nullptr, &eye).DoModal();
  EXPECT_EQ(captions, (std::vector<std::string>{"Clinic", "Physician", "Operator", "OS"}));
  EXPECT_DOUBLE_EQ(eye.manifestSphere, -2.5) << "Cancel leaves the eye untouched";
}

}  // namespace
}  // namespace record_dlg_test
