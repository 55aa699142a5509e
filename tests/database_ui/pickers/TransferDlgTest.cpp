// The exam transfer dialog's choice and the registration-date filter's two dates.
#include "tests/database_ui/pickers/PickerSupport.h"

#include "database/RegtimeDlg.h"
#include "database/TranExamDlg.h"
#include "foundation/NonLatinName.h"

namespace exam_dlg_test {
namespace {

// Plays scripted choices in the transfer dialog and in the registration-date dialog, then checks
// the results left in their members or in the caller's strings. Each test queues its message-box
// and dialog answers before DoModal, since DoModal returns only once the dialog has been closed.
// In the transfer dialog m_action tells the outcome: 0 for the override, 1 for a chosen patient,
// -1 for giving up. Its list starts with the patient stored by the fixture, so a patient added by
// a test comes in row 1.
class TransferDlgTest : public PickerTest {};

TEST_F(TransferDlgTest, OkAtOnceOverridesTheEye)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CTranExamDlg&>(d);
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Transferring Exam");
    EXPECT_TRUE(dlg.m_overrideRadio.GetCheck());
    EXPECT_FALSE(dlg.m_list.IsWindowVisible());
    ui::PressButton(&dlg, IDOK);
  });
  CTranExamDlg dlg(nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_action, 0);
}

TEST_F(TransferDlgTest, TheTransferListsEveryPatientAndAsksWithoutARow)
{
  StorePatient(L"Smith", L"Bob", L"P-2");
  // The answers are used in order: No meets the first OK and keeps the dialog open, Yes meets the
  // second and closes it with m_action -1.
  m_boxes.Answer(IDNO);
  m_boxes.Answer(IDYES);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CTranExamDlg&>(d);
    ui::PressButton(&dlg, 8430);
    ASSERT_TRUE(dlg.m_list.IsWindowVisible());
    ASSERT_EQ(dlg.m_list.GetItemCount(), 2);
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 0)), "P-1");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 1)), "03-04-2025");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(1, 2)), "Smith");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(1, 3)), "Bob");
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("transfer-exam")));
    ui::PressButton(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "No keeps the dialog open";
    ui::PressButton(&dlg, IDOK);
  });
  CTranExamDlg dlg(nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_action, -1);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Utf8(boxes[0].text), "You did not select any patient. Do you want to give up this transform?");
  EXPECT_EQ(Utf8(boxes[0].caption), "Information");
  // The mask keeps the button, icon and default-button bits: 0x40 + 0x100 + 0x4 = 0x144. Higher
  // bits such as modality are left out of the comparison.
  EXPECT_EQ(boxes[0].flags & 0xFFFu, (UINT)(MB_ICONINFORMATION | MB_DEFBUTTON2 | MB_YESNO));
}

TEST_F(TransferDlgTest, TheListShowsTheLettersOfCodedNames)
{
  CPatient p;
  // The last and middle names are stored coded and the first name plain, so the list has to decode
  // the one kind and pass the other through unchanged.
  p.lastName = EncodeNonLatinName(L"Šťastná-Müller");
  p.firstName = L"Zoë";
  p.middleName = EncodeNonLatinName(L"白");
  p.customId = L"P-3";
  ASSERT_EQ(theDatabase.SavePatient(p), 1);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CTranExamDlg&>(d);
    ui::PressButton(&dlg, 8430);
    ASSERT_EQ(dlg.m_list.GetItemCount(), 2);
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(1, 2)), "Šťastná-Müller");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(1, 3)), "Zoë");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(1, 4)), "白");
    ui::PressButton(&dlg, IDCANCEL);
  });
  CTranExamDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(TransferDlgTest, TheMarkedRowIsThePatientAndTheOverrideHidesTheListAgain)
{
  StorePatient(L"Smith", L"Bob", L"P-2");
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CTranExamDlg&>(d);
    ui::PressButton(&dlg, 8430);
    // The click falls in row 1, column 2, the last name; going to the override (8429) and back
    // (8430) must not lose that mark.
    ui::Click(&dlg.m_list, CellPoint(dlg.m_list, 1, 2));
    ui::PressButton(&dlg, 8429);
    EXPECT_FALSE(dlg.m_list.IsWindowVisible());
    ui::PressButton(&dlg, 8430);
    EXPECT_EQ(dlg.m_list.GetSelectionMark(), 1) << "the choice survives";
    ui::PressButton(&dlg, IDOK);
  });
  CTranExamDlg dlg(nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_action, 1);
  ASSERT_EQ(dlg.m_patientIndex, 1);
  EXPECT_EQ(Utf8(theDatabase.m_patients[dlg.m_patientIndex].lastName), "Smith");
}

TEST_F(TransferDlgTest, RegistrationDatesComeBackAsDisplayed)
{
  CString from = L"untouched", to = L"untouched";
  ui::UiScript script;
  CString shownFrom, shownTo;
  script.AnswerDialog([&](CDialog& d) {
    auto* fromPicker = static_cast<CDateTimeCtrl*>(d.GetDlgItem(8020));
    auto* toPicker = static_cast<CDateTimeCtrl*>(d.GetDlgItem(8022));
    SYSTEMTIME t{};
    ASSERT_TRUE(fromPicker->GetTime(t));
    EXPECT_EQ(t.wYear, 2026);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 14) << "the pickers start on today";
    // From later than To is handed back as it is.
    ASSERT_TRUE(fromPicker->SetTime(Moment(2026, 11, 30)));
    ASSERT_TRUE(toPicker->SetTime(Moment(2026, 2, 3)));
    // The texts are read while the dialog is open and compared after it has closed, so the test
    // does not depend on the date format.
    shownFrom = ui::DisplayedText(fromPicker);
    shownTo = ui::DisplayedText(toPicker);
    EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("registration-dates")));
    ui::PressButton(&d, IDOK);
  });
  // This second answer waits for the second dialog at the end of the test, where Cancel must leave
  // both strings alone.
  script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
  CRegtimeDlg dlg(nullptr, &from, &to);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(shownFrom.IsEmpty());
  EXPECT_EQ(Utf8(from), Utf8(shownFrom));
  EXPECT_EQ(Utf8(to), Utf8(shownTo));
  EXPECT_NE(Utf8(from), Utf8(to));
  EXPECT_NE(Utf8(from).find("30"), std::string::npos) << Utf8(from);
  CString from2 = L"kept", to2 = L"kept";
  EXPECT_EQ(CRegtimeDlg(nullptr, &from2, &to2).DoModal(), IDCANCEL);
  EXPECT_EQ(Utf8(from2), "kept");
  EXPECT_EQ(Utf8(to2), "kept");
}

}  // namespace
}  // namespace exam_dlg_test
