// The exam information dialog: its two templates, the record lists, OK's conversions, and the
// eye override and transfer behind the service password.
#include "tests/database_ui/ExamDlgSupport.h"

#include "database/ServicePassword.h"
#include "exam/ExamDlg.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>

namespace exam_dlg_test {
namespace {

// Runs the exam dialog from scripts and checks what it leaves in the exam, in g_Settings and in
// the database file. SetUp stores two patients, two clinics, a physician and an operator, so the
// record lists start out known. Answers are queued in a UiScript before DoModal, in the order in
// which the dialogs open: the exam dialog's first, then those Service queues for the password
// prompt and the transfer dialog, which open while the first answer is still running. Message
// boxes get their answers from m_boxes and are read back with TakeBoxes.
const wchar_t kServicePassword[] = L"mobrix";

class ExamDlgTest : public RecordDlgTest {
protected:
  void SetUp() override
  {
    RecordDlgTest::SetUp();
    // Copied before the first change below: g_Settings is global and outlives the test, and
    // TearDown puts these four values back.
    m_savedSettings = {g_Settings.lumoraEnabled, g_Settings.lastClinicId, g_Settings.lastPhysicianId,
                       g_Settings.lastOperatorId};
    g_Settings.lumoraEnabled = 1;
    m_patient = StorePatient(L"Lee", L"Ann", L"P-1");
    m_other = StorePatient(L"Smith", L"Bob", L"P-2");
    // The tests count on the clinics' places in the dialog's list: the empty entry is 0, North is
    // 1 and South is 2. The copy is pushed after SaveClinic, so it carries the id the record ended
    // up with.
    for (const wchar_t* name : {L"North Clinic", L"South Clinic"}) {
      CClinic c;
      c.name = name;
      theDatabase.SaveClinic(c);
      m_clinics.push_back(c);
    }
    CPhysician p;
    p.firstName = L"Ann";
    p.lastName = L"Doe";
    theDatabase.SavePhysician(p);
    m_physician = p;
    COperator o;
    o.lastName = L"Roe";
    theDatabase.SaveOperator(o);
    m_operator = o;
    // The second clinic is made the last-used one, so a selection of 2 can't be mistaken for a
    // list that falls back to its first entry.
    g_Settings.lastClinicId = m_clinics[1].id;
    g_Settings.lastPhysicianId = m_physician.id;
    g_Settings.lastOperatorId = m_operator.id;
  }
  void TearDown() override
  {
    g_Settings.lumoraEnabled = m_savedSettings.lumora;
    g_Settings.lastClinicId = m_savedSettings.clinic;
    g_Settings.lastPhysicianId = m_savedSettings.physician;
    g_Settings.lastOperatorId = m_savedSettings.op;
    RecordDlgTest::TearDown();
  }

  // The PatientID the database file holds for the exam, as the outside tool reads it.
  static std::string StoredPatientId(const GUID& examId)
  {
    CString id;
    GuidToString(examId, id);
    // Skips the first character and keeps 36, the length of a GUID's text: 32 digits and 4
    // hyphens.
    std::string text = Utf8(id).substr(1, 36);
    std::string out;
    // A separate sqlite3 process reads the file, so the result shows what was written and not what
    // the program holds in memory. LIKE with a % on both sides finds the exam whatever surrounds
    // the digits in the column.
    korvane::test::RunProgram({"sqlite3", MapPath(L"C:\\Data\\Clinic\\qor.mdb"),
                               "SELECT PatientID FROM ExamHeaders WHERE lower(ExamID) LIKE '%" + text + "%'"},
                              &out, 20);
    // The callers look for GuidHex text with a case-sensitive find, so the output is brought to
    // lower case. The parameter is unsigned char because tolower must not get a negative value.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return out;
  }
  // Cuts the GUID out as StoredPatientId does, but leaves the letters in the case GuidToString
  // writes. It is meant to be searched for inside the stored text, not compared with the whole of
  // it.
  static std::string GuidHex(const GUID& id)
  {
    CString text;
    GuidToString(id, text);
    return Utf8(text).substr(1, 36);
  }

  // Answers the password prompt with the text, then the transfer dialog with its choice.
  static void Service(ui::UiScript& script, const wchar_t* password, int choice = -2, int patientRow = 0)
  {
    // This only queues the answer, so the exam dialog's own answer must have been queued before
    // Service is called. The lambda keeps the pointer and not the text, so the password must live
    // until DoModal returns.
    script.AnswerDialog([password](CDialog& d) {
      ui::SetText(&d, 7070, password);
      ui::PressButton(&d, IDOK);
    });
    // -2 is for a password that is refused, where no transfer dialog opens. With 0 the transfer
    // dialog is just confirmed, which runs the eye override; with 1 the exam goes to the patient
    // in patientRow.
    if (choice == -2) return;
    script.AnswerDialog([choice, patientRow](CDialog& d) {
      if (choice == 1) {
        ui::PressButton(&d, 8430);
        auto* list = static_cast<CListCtrl*>(d.GetDlgItem(1080));
        // The row gets the selected state as well as the selection mark, so it counts as chosen
        // whichever of the two the dialog reads.
        list->SetItemState(patientRow, LVIS_SELECTED, LVIS_SELECTED);
        list->SetSelectionMark(patientRow);
      }
      ui::PressButton(&d, IDOK);
    });
  }

  // SetUp fills this by position, so the order of the members must match the order of the values
  // there.
  struct {
    int lumora;
    GUID clinic, physician, op;
  } m_savedSettings{};
  // Stored exams belong to m_patient, Ann Lee. m_other, Bob Smith, is the target of a transfer and
  // stands in row 1 of the transfer dialog's list.
  CPatient m_patient, m_other;
  std::vector<CClinic> m_clinics;
  CPhysician m_physician;
  COperator m_operator;
};

TEST_F(ExamDlgTest, ANewWavefrontExamUsesTheLensOrderTemplateAndOkConvertsItsTexts)
{
  CWFExam exam;
  MakeWFExam(exam, 4, 0);
  exam.m_header.fromDatabase = 0;
  exam.m_header.seriesNumber = 3;
  exam.m_header.note = L"first";
  // 1e9 marks a number that was never entered. It has to survive the round trip: shown as an empty
  // box, and an empty box read back as 1e9 and not as 0.
  exam.m_trialLensPower = 1e9;
  // 7 stands for a base curve given as free text: it checks button 5575 and enables edit 7126.
  // Pressing 5573 later turns it into 1 and disables that edit.
  exam.m_baseCurve = 7;
  exam.m_manifestAxis = 1000000000;
  ui::UiScript script;
  // The answer runs inside DoModal below, so the exam it captures by reference still holds the
  // values from before OK.
  script.AnswerDialog([&](CDialog& dlg) {
    CString id;
    GuidToString(exam.m_header.examId, id);
    EXPECT_EQ(dlg.GetTemplate().id, 105u);
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Exam  " + Utf8(id));
    auto* clinics = static_cast<CComboBox*>(dlg.GetDlgItem(1136));
    // Two stored clinics and the empty entry at index 0, which is chosen further down.
    ASSERT_EQ(clinics->GetCount(), 3);
    EXPECT_EQ(clinics->GetCurSel(), 2) << "a new exam takes the last-used clinic";
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1137)), "Ann Doe");
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1138)), "Roe");
    auto* series = static_cast<CComboBox*>(dlg.GetDlgItem(1086));
    // The entries run from 0 to 20, so a series number is also its index: 3 is found at 3 and 20
    // at 20.
    ASSERT_EQ(series->GetCount(), 21);
    CString last;
    series->GetLBText(20, last);
    EXPECT_EQ(Utf8(last), "20");
    EXPECT_EQ(series->GetCurSel(), 3);
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 5572)), "") << "1e9 shows an empty box";
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1102)), "");
    EXPECT_TRUE(static_cast<CButton*>(dlg.GetDlgItem(5575))->GetCheck()) << "base curve 7 is other";
    EXPECT_TRUE(dlg.GetDlgItem(7126)->IsWindowEnabled());
    EXPECT_EQ(FocusId(dlg), 1097);
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("exam-lens-order")));
    ui::PressButton(&dlg, 5573);
    EXPECT_FALSE(dlg.GetDlgItem(7126)->IsWindowEnabled());
    // The edit is already disabled here, yet OK still stores its text. Choosing a fixed base curve
    // doesn't discard what was typed for the other one.
    ui::SetText(&dlg, 7126, L"kept text");
    // The conversions read a leading number and ignore the rest: "abc" has none and gives 0,
    // "-0.75 D" gives -0.75, and "95.6" gives the axis 95, cut off and not rounded.
    ui::SetText(&dlg, 1100, L"abc");
    ui::SetText(&dlg, 1101, L"-0.75 D");
    ui::SetText(&dlg, 1102, L"95.6");
    // The two characters of the line break become one space in the stored note, "a b".
    ui::SetText(&dlg, 1097, L"a\r\nb");
    // With 1126 checked and 1125 cleared, OK stores 2 as the preop value.
    ui::SetCheck(&dlg, 1126, true);
    ui::SetCheck(&dlg, 1125, false);
    // The empty entry stands for GUID_NULL, which OK writes both into the exam and into the
    // last-used setting.
    ui::SelectItem(&dlg, 1136, 0);
    ui::PressButton(&dlg, IDOK);
  });
  CExamDlg dlg(nullptr, &exam);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(exam.m_trialLensPower, 1e9) << "an empty power stays unset";
  EXPECT_EQ(exam.m_manifestSphere, 0.0) << "a text without a number gives 0";
  EXPECT_EQ(exam.m_manifestCylinder, -0.75);
  EXPECT_EQ(exam.m_manifestAxis, 95);
  EXPECT_EQ(exam.m_baseCurve, 1);
  EXPECT_EQ(Utf8(exam.m_otherBaseCurve), "kept text");
  EXPECT_EQ(Utf8(exam.m_header.note), "a b");
  EXPECT_EQ(exam.m_header.preop, 2);
  EXPECT_EQ(exam.m_header.seriesNumber, 3);
  EXPECT_EQ(exam.m_header.clinicId, GUID_NULL);
  EXPECT_EQ(g_Settings.lastClinicId, GUID_NULL) << "the empty entry becomes the last-used too";
  EXPECT_EQ(exam.m_header.physicianId, m_physician.id);
  EXPECT_EQ(g_Settings.lastOperatorId, m_operator.id);
}

// A text its stored field would not give back is refused on its control; the dialog stays open
// and the exam keeps what it had. A coded note that comes back whole is taken.
TEST_F(ExamDlgTest, OkRefusesATextItsStoredFieldWouldLose)
{
  const std::wstring longCoded(30, L'\u4e2d');  // each coded letter takes a token of several characters
  // The letter U+4E2D shows how the fields differ: the note can code it and fails only on the
  // length of the result, while the lens-order note refuses the letter itself. Edit 7126 can't
  // hold the 21 characters tried here.
  const struct Case {
    UINT id;
    std::wstring text;
    const char* message;
  } cases[] = {
      {1097, L"Dvo\u0159\u00e1k * both eyes", "Note can't contain the character '*'."},
      {1097, longCoded, "Note is too long to be stored."},
      {1099, L"lens \u4e2d", "Lens-order note can't contain the character '\u4e2d'."},
      {7126, std::wstring(21, L'x'), "Trial lens base curve is too long to be stored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CWFExam exam;
    MakeWFExam(exam, 4, 0);
    // These values differ from what the dialog is about to hold, so a field stored before the
    // refusal would show up in the checks after DoModal.
    exam.m_header.note = L"before";
    exam.m_header.preop = 0;
    // 7 keeps edit 7126 enabled; a disabled control could not take the focus that the last case
    // expects there.
    exam.m_baseCurve = 7;
    exam.m_lensNotes = L"kept";
    // Empties the recorder, so the later check sees the boxes of this case alone.
    TakeBoxes();
    bool stayedOpen = false;
    int focus = 0;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      // Checked although no case is about it: an OK that stored some fields before refusing
      // another would leave preop changed from 0.
      ui::SetCheck(&dlg, 1125, true);
      ui::SetText(&dlg, c.id, CString(c.text.c_str()));
      ui::PressButton(&dlg, IDOK);
      stayedOpen = dlg.IsWindowVisible();
      focus = FocusId(dlg);
      if (c.id == 1097 && c.text == longCoded) {
        EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("exam-note-refused")));
      }
      // Cancel is pressed only if the dialog is still there. Without it a refused OK would leave
      // DoModal running for good.
      if (stayedOpen) ui::PressButton(&dlg, IDCANCEL);
    });
    EXPECT_EQ(CExamDlg(nullptr, &exam).DoModal(), IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focus, (int)c.id);
    EXPECT_EQ(BoxTexts(TakeBoxes()), std::vector<std::string>{c.message});
    EXPECT_EQ(Utf8(exam.m_header.note), "before");
    EXPECT_EQ(exam.m_header.preop, 0);
    EXPECT_EQ(Utf8(exam.m_lensNotes), "kept");
  }
  CWFExam exam;
  MakeWFExam(exam, 4, 0);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    ui::SetText(&dlg, 1097, L"Dvo\u0159\u00e1k\r\nleft eye");
    ui::PressButton(&dlg, IDOK);
  });
  EXPECT_EQ(CExamDlg(nullptr, &exam).DoModal(), IDOK);
  EXPECT_TRUE(TakeBoxes().empty());
  // The stored note is in its coded form, so it is decoded before the comparison. The line break
  // typed before "left eye" has become one space.
  EXPECT_EQ(DecodeNonLatinName(exam.m_header.note), CString(L"Dvo\u0159\u00e1k left eye"));
}

TEST_F(ExamDlgTest, TopographyAndSwitchedOffExamsUseTheShortTemplate)
{
  CCTExam ct;
  MakeCTExam(ct, false);
  CWFExam wf;
  MakeWFExam(wf, 4, 0);
  wf.m_header.fromDatabase = 1;
  wf.m_header.clinicId = m_clinics[0].id;
  // 40 lies outside the 0 to 20 on offer, so nothing is selected, and an OK without a selection
  // stores 0.
  wf.m_header.seriesNumber = 40;
  std::vector<UINT> templates;
  ui::UiScript script;
  // The same answer is queued twice, once for each DoModal. The size of templates tells the runs
  // apart: 1 is the topography exam, 2 the wavefront exam.
  for (int i = 0; i < 2; ++i)
    script.AnswerDialog([&](CDialog& dlg) {
      templates.push_back(dlg.GetTemplate().id);
      EXPECT_EQ(dlg.GetDlgItem(5572), nullptr);
      if (templates.size() == 2) {
        EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1136))->GetCurSel(), 1) << "a stored exam's own clinic";
        EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1086))->GetCurSel(), -1) << "series 40 is not offered";
        EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("exam-short")));
      }
      ui::PressButton(&dlg, IDOK);
    });
  EXPECT_EQ(CExamDlg(nullptr, &ct).DoModal(), IDOK);
  // Switched off only after the topography exam has been shown, which proves that such an exam
  // gets the short template even while the switch is on.
  g_Settings.lumoraEnabled = 0;
  // The short template has no control for the lens power, so OK must not write an empty or zero
  // value over it.
  const double power = wf.m_trialLensPower;
  EXPECT_EQ(CExamDlg(nullptr, &wf).DoModal(), IDOK);
  EXPECT_EQ(templates, (std::vector<UINT>{104, 104}));
  EXPECT_EQ(wf.m_trialLensPower, power) << "the lens-order fields are left alone";
  EXPECT_EQ(wf.m_header.seriesNumber, 0);
}

TEST_F(ExamDlgTest, AReadOnlyDatabaseLeavesOnlyEditAndCancel)
{
  // Type 2 is the read-only database. OK is disabled along with the button for a new clinic, so
  // the script has to leave through Cancel.
  SetDatabaseType(2);
  CCTExam ct;
  MakeCTExam(ct, false);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    for (int id : {(int)IDOK, 1130, 1132, 1134}) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    for (int id : {(int)IDCANCEL, 1131, 1133, 1135}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    ui::PressButton(&dlg, IDCANCEL);
  });
  EXPECT_EQ(CExamDlg(nullptr, &ct).DoModal(), IDCANCEL);
}

TEST_F(ExamDlgTest, NewClinicIsStoredAndSelected)
{
  CCTExam ct;
  MakeCTExam(ct, false);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    // The press returns only after the clinic dialog has closed: the second answer runs inside
    // this call. The new clinic is therefore already selected on the next line.
    ui::PressButton(&dlg, 1130);
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1136)), "West Clinic");
    // Cancelling the exam dialog doesn't take back the clinic, which was stored when its own
    // dialog was confirmed. The count after DoModal is therefore 3.
    ui::PressButton(&dlg, IDCANCEL);
  });
  script.AnswerDialog([&](CDialog& clinic) {
    EXPECT_EQ(Utf8(clinic.GetWindowText()), "Clinic");
    ui::SetText(&clinic, 5550, L"West Clinic");
    ui::PressButton(&clinic, IDOK);
    // If OK were refused, the clinic dialog would stay open and the exam dialog's answer would
    // never get to continue.
    if (clinic.IsWindowVisible()) ui::PressButton(&clinic, IDCANCEL);
  });
  CExamDlg(nullptr, &ct).DoModal();
  theDatabase.LoadClinics();
  EXPECT_EQ(theDatabase.m_clinics.GetCount(), 3);
}

TEST_F(ExamDlgTest, AWrongPasswordDoesNothing)
{
  CCTExam ct;
  MakeCTExam(ct, false);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    // The password prompt opens and closes within this call, so OK is pressed after the password
    // has been refused.
    ui::PressKey(dlg.GetDlgItem(1097), 'E', false, true);
    ui::PressButton(&dlg, IDOK);
  });
  // This differs from the right text only in the case of its first letter. No transfer answer is
  // queued, as none should be needed.
  Service(script, L"Mobrix");
  CExamDlg(nullptr, &ct).DoModal();
  EXPECT_EQ(script.DialogsSeen(), 2) << "no transfer dialog after a wrong password";
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(ct.m_header.eye, 1);
}

TEST_F(ExamDlgTest, TheOverrideTurnsEachEyeCodeAndCancelPutsItBack)
{
  // Codes 1 and 2 are the detected OD and OS, 3 and 4 an overridden OS and OD. An override turns 1
  // into 3 and 2 into 4, and later ones switch between 3 and 4. A detected code is never restored
  // this way, which is why the question is worded differently the second time.
  struct Case {
    int from, to;
    const char* question;
    const char* message;
  };
  const Case cases[] = {
      {1, 3, "Are you sure you want to override the hardware detected setting?", "The selected exam has been transformed to OS sucesfully."},
      {2, 4, "Are you sure you want to override the hardware detected setting?", "The selected exam has been transformed to OD sucesfully."},
      {3, 4, "Are you sure you want to override the OD/OS setting again?", "The selected exam has been transformed to OD sucesfully."},
      {4, 3, "Are you sure you want to override the OD/OS setting again?", "The selected exam has been transformed to OS sucesfully."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    CWFExam exam;
    MakeWFExam(exam, 4, 0);
    exam.m_header.eye = c.from;
    // Queued before DoModal, because the question comes up in the middle of the key press, when
    // the script can't step in.
    m_boxes.Answer(IDYES);
    int shown = 0;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      ui::PressKey(dlg.GetDlgItem(1097), 'E', false, true);
      // Read while the dialog is still open: the override changes the exam at once, and Cancel
      // then puts the old code back.
      shown = exam.m_header.eye;
      ui::PressButton(&dlg, IDCANCEL);
    });
    Service(script, kServicePassword, 0);
    EXPECT_EQ(CExamDlg(nullptr, &exam).DoModal(), IDCANCEL);
    EXPECT_EQ(shown, c.to);
    EXPECT_EQ(exam.m_header.eye, c.from) << "Cancel puts back the code the database holds";
    const auto boxes = TakeBoxes();
    // The question and the report. The size is asserted because both boxes are indexed below.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Utf8(boxes[0].text), c.question);
    EXPECT_EQ(Utf8(boxes[0].caption), "Warning");
    // The mask 0xF00 leaves just the default-button bits of the flags. With the second button as
    // default, pressing Enter doesn't confirm the override.
    EXPECT_EQ(boxes[0].flags & 0xF00u, (UINT)MB_DEFBUTTON2);
    EXPECT_EQ(Utf8(boxes[1].text), c.message);
  }
}

TEST_F(ExamDlgTest, TheOverrideKeptByOkAndAnUnknownCodeIgnored)
{
  CWFExam exam;
  MakeWFExam(exam, 4, 0);
  // 7 is none of the four eye codes, so the second pass shows neither question nor report and
  // leaves the code alone. The two boxes counted at the end come from the pass with 1.
  for (int eye : {1, 7}) {
    exam.m_header.eye = eye;
    m_boxes.Answer(IDYES);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      ui::PressKey(dlg.GetDlgItem(1097), 'E', false, true);
      ui::PressButton(&dlg, IDOK);
    });
    Service(script, kServicePassword, 0);
    EXPECT_EQ(CExamDlg(nullptr, &exam).DoModal(), IDOK);
  }
  EXPECT_EQ(exam.m_header.eye, 7);
  EXPECT_EQ(TakeBoxes().size(), 2u) << "only the first exam asked and told";
}

TEST_F(ExamDlgTest, ATransferMovesTheStoredExamAtOnce)
{
  CWFExam exam = StoreWF(m_patient, {});
  exam.m_header.fromDatabase = 1;
  // Makes sure the file holds the first patient to begin with; otherwise finding the other one
  // later would not prove a move.
  ASSERT_NE(StoredPatientId(exam.m_header.examId).find(GuidHex(m_patient.id)), std::string::npos);
  m_boxes.Answer(IDYES);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    ui::PressKey(dlg.GetDlgItem(1097), 'E', false, true);
    // Cancel is pressed on purpose. The eye override is undone by it, but a transfer is written to
    // the database as soon as it is confirmed and stays.
    ui::PressButton(&dlg, IDCANCEL);
  });
  Service(script, kServicePassword, 1, 1);
  EXPECT_EQ(CExamDlg(nullptr, &exam).DoModal(), IDCANCEL);
  EXPECT_EQ(exam.m_header.patientId, m_other.id);
  EXPECT_NE(StoredPatientId(exam.m_header.examId).find(GuidHex(m_other.id)), std::string::npos)
      << StoredPatientId(exam.m_header.examId);
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Utf8(boxes[0].text), "Are you sure you want to transform this exam to another patient?");
  EXPECT_EQ(Utf8(boxes[1].text), "The selected exam has been transformed to patient Bob Smith sucesfully.");
}

TEST_F(ExamDlgTest, ATransferThatIsNotStoredKeepsThePatientAndClaimsNothing)
{
  CWFExam exam = StoreWF(m_patient, {});
  exam.m_header.fromDatabase = 1;
  // The first pass makes the save itself fail, the second refuses it through a read-only database.
  // Both must end with the first patient in memory and in the file.
  for (int read_only = 0; read_only < 2; ++read_only) {
    SCOPED_TRACE(read_only);
    // Kept aside so that the save in place before the pass can be put back after it; the injected
    // failure must not reach the next one.
    const auto saveExam = theDatabase.m_SaveExam;
    if (read_only) SetDatabaseType(2);
    else FailNextExamSave();
    m_boxes.Answer(IDYES);
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      ui::PressKey(dlg.GetDlgItem(1097), 'E', false, true);
      ui::PressButton(&dlg, IDCANCEL);
    });
    Service(script, kServicePassword, 1, 1);
    CExamDlg(nullptr, &exam).DoModal();
    theDatabase.m_SaveExam = saveExam;
    SetDatabaseType(0);
    EXPECT_EQ(exam.m_header.patientId, m_patient.id);
    // The exam must still count as stored, since its row in the database is unchanged.
    EXPECT_EQ(exam.m_header.fromDatabase, 1);
    EXPECT_NE(StoredPatientId(exam.m_header.examId).find(GuidHex(m_patient.id)), std::string::npos)
        << StoredPatientId(exam.m_header.examId) << " / " << GuidHex(m_patient.id) << " / " << GuidHex(m_other.id);
    // Only the wording of the success report is ruled out. Which other boxes a failed transfer
    // shows, and how many, is left open.
    for (const std::string& text : BoxTexts(TakeBoxes()))
      EXPECT_EQ(text.find("sucesfully"), std::string::npos) << text;
  }
}

TEST_F(ExamDlgTest, ServicePasswordsMatchExactlyAndAreStoredOnlyAsHashes)
{
  EXPECT_TRUE(IsServicePassword(kServicePassword));
  // The near misses cover an empty text, another letter case, a trailing space and a missing last
  // letter: nothing is trimmed or folded before the comparison.
  for (const wchar_t* wrong : {L"", L"Mobrix", L"mobrix ", L"mobri"}) EXPECT_FALSE(IsServicePassword(wrong));
  // Each kind has a password of its own: the alternative one is accepted when asked for by its
  // kind and refused as the ordinary one.
  EXPECT_TRUE(IsServicePassword(L"wopsenkrail", ServicePasswordKind::Alternative));
  EXPECT_FALSE(IsServicePassword(L"wopsenkrail"));
  // A password that has been set takes the place of the default, which is refused from then on.
  // The accented letter shows that texts beyond ASCII match as well.
  ASSERT_TRUE(SetServicePassword(L"n\u00e9w pass"));
  EXPECT_TRUE(IsServicePassword(L"n\u00e9w pass"));
  EXPECT_FALSE(IsServicePassword(kServicePassword));
  const std::string stored = Utf8(ReadIniString(g_SystemIniSection, L"Service Password Hash", g_SystemIniPath));
  // rfind with position 0 looks at the start of the text alone, so this is a test of the prefix.
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("pass"), std::string::npos);
  // Two settings of the same text differ by their salt.
  ASSERT_TRUE(SetServicePassword(L"n\u00e9w pass"));
  EXPECT_NE(Utf8(ReadIniString(g_SystemIniSection, L"Service Password Hash", g_SystemIniPath)), stored);
  // A damaged setting lets nobody in, not even with the default.
  WriteIniString(g_SystemIniSection, L"Service Password Hash", L"pbkdf2-sha256$x$00$00", g_SystemIniPath);
  // The damaged value still has the right prefix. A setting that is present but can't be read must
  // not be treated like a missing one, for which the default would apply.
  EXPECT_FALSE(IsServicePassword(kServicePassword));
  EXPECT_FALSE(IsServicePassword(L""));
}

}  // namespace
}  // namespace exam_dlg_test
