// The exam pickers on a patient of three right-eye and two left-eye wavefront exams and two
// topography exams, stored through the real module.
#include "tests/database_ui/pickers/PickerSupport.h"

#include "database/SelectExamDlg.h"
#include "database/SelectTwoExamDlg.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"

namespace exam_dlg_test {
namespace {

// Stores seven exams of one patient before each test, so every test below can name rows and
// expected ids by number. Orders run 0 to 6 across both exam kinds, and the pickers are expected
// to show order plus one: the right-eye wavefront exams appear as 1, 3 and 5. Changing an order,
// eye or link here changes the expected texts in nearly every test.
class ExamPickerTest : public PickerTest {
protected:
  void SetUp() override
  {
    PickerTest::SetUp();
    // WF OD at orders 0, 2, 4 (the second one linked with the right-eye CT exam), WF OS at 1, 3,
    // CT OD at 5 and CT OS at 6.
    m_ctOd = StoreCT(m_patient, {.type = 2, .eye = 1, .order = 5});
    m_wfOd.push_back(StoreWF(m_patient, {.eye = 1, .order = 0, .scanDiameter = 6000.0}));
    // The topography exam has to be stored first, because its id is written into this record as
    // the link. This is the one linked wavefront exam, so it is the row expected to read "3 .",
    // and its 4500.0 diameter is the "4.50 mm" cell.
    m_wfOd.push_back(StoreWF(m_patient, {.eye = 4, .order = 2, .linked = m_ctOd.m_header.examId, .scanDiameter = 4500.0}));
    // Stored without a picture, so the preview test has a row over which nothing may appear.
    m_wfOd.push_back(StoreWF(m_patient, {.eye = 1, .order = 4, .picture = false}));
    m_wfOs.push_back(StoreWF(m_patient, {.eye = 2, .order = 1}));
    m_wfOs.push_back(StoreWF(m_patient, {.eye = 3, .order = 3}));
    m_ctOs = StoreCT(m_patient, {.type = 2, .eye = 2, .order = 6});
    // The CT exam names its partner too, as a linked pair does.
    m_ctOd.m_header.linkedExamId = m_wfOd[1].m_header.examId;
    // The second save completes the pair: the wavefront id did not exist when the topography exam
    // was first stored. A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(theDatabase.SaveCTExam(m_ctOd));
  }

  // Filled in rising order, so an index into m_wfOd is also the row of that exam in a right-eye
  // wavefront list.
  std::vector<CWFExam> m_wfOd, m_wfOs;
  CCTExam m_ctOd, m_ctOs;
};

// Reads one column from the top row down, so comparing the result checks the row count and the
// order as well as the texts. An empty list gives an empty vector.
std::vector<std::string> Column(CListCtrl& list, int column)
{
  std::vector<std::string> texts;
  for (int r = 0; r < list.GetItemCount(); ++r) texts.push_back(Utf8(list.GetItemText(r, column)));
  return texts;
}

TEST_F(ExamPickerTest, WavefrontPickerListsTheExamsOfTheEyeWithTheirTexts)
{
  struct Case {
    int eye;
    int current;
    const char* caption;
    std::vector<std::string> numbers, scans, eyes;
  };
  // Eye 1 gives the right-eye rows, 3 the left-eye rows and 5 both, merged by number. The first
  // case passes 3 as the current exam and expects "#3" in the caption; with 0 the caption has no
  // such part.
  const Case cases[] = {
      {1, 3, "Please select a second OD WF exam (Current selected is #3)", {"1", "3 .", "5"},
       {"6.00 mm", "4.50 mm", "6.00 mm"}, {"OD", "OD", "OD"}},
      {3, 0, "Please select a second OS WF exam", {"2", "4"}, {"6.00 mm", "6.00 mm"}, {"OS", "OS"}},
      {5, 0, "Please select a second WF exam", {"1", "2", "3 .", "4", "5"},
       {"6.00 mm", "6.00 mm", "4.50 mm", "6.00 mm", "6.00 mm"}, {"OD", "OS", "OD", "OS", "OD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eye);
    ui::UiScript script;
    // The answer is queued before DoModal, which does not return until the dialog ends; the checks
    // run while it is open.
    script.AnswerDialog([&](CDialog& d) {
      auto& dlg = static_cast<CSelectExamDlg&>(d);
      EXPECT_EQ(Utf8(dlg.GetWindowText()), c.caption);
      EXPECT_EQ(Column(dlg.m_list, 0), c.numbers);
      EXPECT_EQ(Column(dlg.m_list, 10), c.scans);
      EXPECT_EQ(Column(dlg.m_list, 11), c.eyes);
      EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 1)), "03-14-2024");
      // Row 0 of the left-eye list is the exam of order 1, stored one second after order 0, which
      // heads the other two lists.
      EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 2)), c.eye == 3 ? "08:00:01" : "08:00:00");
      EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 4)), "Manual");
      EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 8)), "Pre");
      EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 9)), "7");
      CRect window;
      dlg.GetWindowRect(&window);
      // The numbers fit a 1920 by 1080 screen: 70 % of 1920 is 1344, leaving (1920 - 1344) / 2 =
      // 288 at the left, and 80 % of 1080 is 864, leaving 108 at the top.
      EXPECT_EQ(window, CRect(288, 108, 288 + 1344, 108 + 864)) << "70 % by 80 % of the screen, centred";
      if (c.eye == 5) {
        EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("select-exam-both-eyes")));
      }
      ui::PressButton(&dlg, IDOK);
      EXPECT_TRUE(dlg.IsWindowVisible()) << "OK without a chosen row does nothing";
      ui::PressButton(&dlg, IDCANCEL);
    });
    CSelectExamDlg dlg(nullptr, &m_patient, c.current, 1, c.eye, &m_font);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_selectedCount, 0);
  }
}

TEST_F(ExamPickerTest, SeveralWavefrontRowsComeBackInListOrder)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectExamDlg&>(d);
    // Rows are chosen out of order on purpose, to show that the ids follow the list and not the
    // order of choosing.
    for (int row : {2, 0, 1}) {
      dlg.m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
      dlg.m_list.SetSelectionMark(row);
    }
    ui::PressButton(&dlg, IDOK);
  });
  CSelectExamDlg dlg(nullptr, &m_patient, 0, 1, 4, &m_font);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_selectedCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.m_selectedIds[i], m_wfOd[i].m_header.examId) << i;
  // Three ids were written, so the slot after them must still be null.
  EXPECT_EQ(dlg.m_selectedIds[3], GUID_NULL);
  // The single id is that of row 2, the last chosen row in list order, although the selection mark
  // ended on row 1.
  EXPECT_EQ(dlg.m_selectedId, m_wfOd[2].m_header.examId);
}

// Clinic, physician and operator are stored coded; the picker's cells show their letters.
TEST_F(ExamPickerTest, RowsShowTheLettersOfCodedClinicPhysicianAndOperatorNames)
{
  CClinic clinic;
  clinic.name = EncodeNonLatinName(L"Łódź 白内障");
  ASSERT_EQ(theDatabase.SaveClinic(clinic), 1);
  CPhysician physician;
  physician.firstName = EncodeNonLatinName(L"Zoë");
  physician.lastName = EncodeNonLatinName(L"Šťastná-Müller");
  ASSERT_EQ(theDatabase.SavePhysician(physician), 1);
  COperator op;
  op.firstName = EncodeNonLatinName(L"王");
  // Left uncoded beside a coded first name, so one cell has to join both forms: "王 Lee".
  op.lastName = L"Lee";
  ASSERT_EQ(theDatabase.SaveOperator(op), 1);
  // The lists are loaded again after the saves and before the dialog opens, so they include the
  // three new records.
  theDatabase.LoadClinics();
  theDatabase.LoadPhysicians();
  theDatabase.LoadOperators();
  CCTExam& exam = m_ctOs;
  exam.m_header.clinicId = clinic.id;
  exam.m_header.physicianId = physician.id;
  exam.m_header.operatorId = op.id;
  ASSERT_TRUE(theDatabase.SaveCTExam(exam));

  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectExamDlg&>(d);
    ASSERT_EQ(dlg.m_list.GetItemCount(), 1);
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 5)), "Łódź 白内障");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 6)), "Zoë Šťastná-Müller");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 7)), "王 Lee");
    ui::PressButton(&dlg, IDCANCEL);
  });
  CSelectExamDlg dlg(nullptr, &m_patient, 0, 2, 2, &m_font);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The double click alone must end the dialog with IDOK; no button is pressed. The scan and eye
// columns, filled for wavefront exams, are expected to be empty here.
TEST_F(ExamPickerTest, TopographyPickerChoosesOneRowAtADoubleClick)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectExamDlg&>(d);
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Please select a second OS CT exam");
    ASSERT_EQ(dlg.m_list.GetItemCount(), 1);
    EXPECT_TRUE(dlg.m_list.GetStyle() & LVS_SINGLESEL);
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 10)), "");
    EXPECT_EQ(Utf8(dlg.m_list.GetItemText(0, 11)), "");
    EXPECT_EQ(dlg.m_list.GetColumnWidth(10), 0);
    ui::DoubleClick(&dlg.m_list, CellPoint(dlg.m_list, 0, 1));
  });
  CSelectExamDlg dlg(nullptr, &m_patient, 0, 2, 2, &m_font);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_selectedCount, 1);
  EXPECT_EQ(dlg.m_selectedId, m_ctOs.m_header.examId);
}

TEST_F(ExamPickerTest, PreviewFollowsTheNumberColumnOnly)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectExamDlg&>(d);
    ui::MoveMouse(&dlg.m_list, CellPoint(dlg.m_list, 0));
    EXPECT_TRUE(dlg.m_preview.IsWindowVisible());
    // Grey from the red values of the stored picture (after its JPEG round trip).
    const CBasicImage stored = tables_test::AfterJpeg(m_wfOd[0].m_eyeImage);
    const CMDC& pic = dlg.m_preview.m_MemDC;
    // The preview is 312 pixels wide and the stored picture 64, so this scale leads from a preview
    // pixel back to its source pixel.
    const double s = 64.0 / 312.0;
    for (CPoint p : {CPoint(0, 0), CPoint(100, 50), CPoint(311, 233)}) {
      const int x = std::min(RoundToInt(p.x * s), 63);
      // The picture's rows run opposite to the preview's, hence 233 - p.y. For (100, 50), x is
      // 20.5 rounded to 21 and y is 37.5 rounded to 38. At (0, 0) y would round to 48, one past
      // the last row, so it is held at 47; x at 311 is held at 63 likewise.
      const int y = std::min(RoundToInt((233 - p.y) * s), 47);
      const int v = stored.GetR(x, y);
      EXPECT_EQ(PixelAt(pic, p.x, p.y), RGB(v, v, v)) << p.x << "," << p.y;
    }
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("select-exam-preview")));
    ui::MoveMouse(&dlg.m_list, CellPoint(dlg.m_list, 0, 1));
    EXPECT_FALSE(dlg.m_preview.IsWindowVisible()) << "the date cell hides it";
    ui::MoveMouse(&dlg.m_list, CellPoint(dlg.m_list, 2));
    EXPECT_FALSE(dlg.m_preview.IsWindowVisible()) << "an exam without a picture shows none";
    ui::PressButton(&dlg, IDCANCEL);
  });
  CSelectExamDlg(nullptr, &m_patient, 0, 1, 1, &m_font).DoModal();
  // The row without a picture must not raise a message box either.
  EXPECT_TRUE(TakeBoxes().empty());
}

// Adds to the same seven exams the link marks that the two-list dialog takes from its caller.
class FellowPickerTest : public ExamPickerTest {
protected:
  // The main window's marks: " ." for every exam whose linked exam is stored.
  std::vector<CString> Marks()
  {
    theDatabase.LoadExamHeaders(m_patient.id);
    // One mark for each loaded header, at the same index, so the marks fit only the header list
    // loaded just above.
    std::vector<CString> marks(theDatabase.m_examHeaders.GetCount());
    for (int i = 0; i < (int)marks.size(); ++i) {
      double diameter = 0.0;
      int images = 1;
      const CExamHeader& h = theDatabase.m_examHeaders[i];
      const GUID linked = theDatabase.PeekExam(h.examId, diameter, images, h.type);
      // A link alone is not enough: the linked exam must also have a stored size above zero, so a
      // link to a deleted exam gets no mark.
      if (linked != GUID_NULL && theDatabase.m_GetExamSize(&linked) > 0) marks[i] = L" .";
    }
    return marks;
  }
};

TEST_F(FellowPickerTest, ALinkedWavefrontRowHighlightsItsPartnerAndOkReturnsBoth)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectTwoExamDlg&>(d);
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Please select fellow OD WF & CT exams");
    EXPECT_EQ(Column(dlg.m_wfList, 0), (std::vector<std::string>{"1", "3 .", "5"}));
    EXPECT_EQ(Column(dlg.m_ctList, 0), (std::vector<std::string>{"6 ."}));
    EXPECT_EQ(Utf8(dlg.m_wfCountLabel.GetWindowText()), "3 Exams");
    EXPECT_EQ(Utf8(dlg.m_ctCountLabel.GetWindowText()), "1 Exam");
    EXPECT_EQ(Utf8(dlg.m_wfLabel.GetWindowText()), "OD WF");
    EXPECT_EQ(dlg.m_ctList.GetSelectionMark(), 0) << "the only CT exam starts chosen";
    // The only CT exam cannot be given up.
    ui::Click(&dlg.m_ctList, CellPoint(dlg.m_ctList, 0), ui::Button::Right);
    EXPECT_EQ(dlg.m_ctList.GetSelectionMark(), 0);
    EXPECT_TRUE(dlg.m_ctList.GetItemState(0, LVIS_SELECTED));
    ui::Click(&dlg.m_wfList, CellPoint(dlg.m_wfList, 1, 1));
    EXPECT_EQ(dlg.m_ctList.m_MarkedRow, -1) << "the CT list has its own choice";
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("select-fellow-exams")));
    ui::PressButton(&dlg, IDOK);
    // If OK was refused, cancelling lets DoModal return, and the assertion after it reports the
    // failure.
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CSelectTwoExamDlg dlg(nullptr, &m_patient, 1, &m_font, 3, 1, Marks());
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_wfExamId, m_wfOd[1].m_header.examId);
  EXPECT_EQ(dlg.m_ctExamId, m_ctOd.m_header.examId);
}

TEST_F(FellowPickerTest, OneLinkedRowAloneBringsItsPartnerAndAnUnlinkedOneDoesNothing)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectTwoExamDlg&>(d);
    // With two CT exams counted by the caller nothing is chosen at the start.
    EXPECT_EQ(dlg.m_ctList.GetSelectionMark(), -1);
    // Row 0 is exam 1, which has no link, and no CT row is chosen, so OK has no pair to return.
    ui::Click(&dlg.m_wfList, CellPoint(dlg.m_wfList, 0, 1));
    ui::PressButton(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "an unlinked exam alone does nothing";
    ui::Click(&dlg.m_wfList, CellPoint(dlg.m_wfList, 1, 1));
    EXPECT_EQ(dlg.m_ctList.m_MarkedRow, 0) << "the partner is highlighted";
    // A right click on the chosen row gives it up and clears the partner's highlight.
    ui::Click(&dlg.m_wfList, CellPoint(dlg.m_wfList, 1, 1), ui::Button::Right);
    EXPECT_EQ(dlg.m_wfList.GetSelectionMark(), -1);
    EXPECT_EQ(dlg.m_ctList.m_MarkedRow, -1);
    // Chosen again after being given up. The CT row is now only highlighted, not selected, so the
    // returned CT id has to come from the link.
    ui::Click(&dlg.m_wfList, CellPoint(dlg.m_wfList, 1, 1));
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CSelectTwoExamDlg dlg(nullptr, &m_patient, 4, &m_font, 3, 2, Marks());
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_wfExamId, m_wfOd[1].m_header.examId);
  EXPECT_EQ(dlg.m_ctExamId, m_ctOd.m_header.examId) << "the partner comes with it";
}

TEST_F(FellowPickerTest, APartnerThatDoesNotLoadKeepsTheDialogOpen)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectTwoExamDlg&>(d);
    ui::Click(&dlg.m_wfList, CellPoint(dlg.m_wfList, 1, 1));
    // Drops earlier boxes, so the check after OK sees only what that press raised.
    TakeBoxes();
    // The exam's record is gone while its row is listed.
    const GUID id = m_wfOd[1].m_header.examId;
    // The record removed is the chosen wavefront exam itself, not its CT partner. The marks were
    // worked out before the dialog opened, so the row is still listed as linked.
    theDatabase.m_DeleteExam(&id);
    ui::PressButton(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(BoxTexts(TakeBoxes()), (std::vector<std::string>{"Failed to load exam."}));
    ui::PressButton(&dlg, IDCANCEL);
  });
  CSelectTwoExamDlg dlg(nullptr, &m_patient, 1, &m_font, 3, 2, Marks());
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
}  // namespace exam_dlg_test
