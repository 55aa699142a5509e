// The averaged-exam dialog on two stored wavefront exams: browsing, and what OK stores.
#include "tests/database_ui/ExamDlgSupport.h"

#include "exam/ExamAveDlg.h"
#include "exam/RecordFiles.h"
#include "foundation/NonLatinName.h"
#include "platform/base/File.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

namespace exam_dlg_test {
namespace {

using Coefficients = std::array<double, ZERNIKE_TERMS>;

// Each test starts with one patient and two stored exams, kept in m_exams as well. The dialog is
// given these copies, while the expected average is built from the database, so a test can alter
// one side and see which of them the dialog used.
class ExamAveDlgTest : public RecordDlgTest {
protected:
  void SetUp() override
  {
    RecordDlgTest::SetUp();
    m_patient = StorePatient(L"Lee", L"Ann", L"P-1");
    m_exams[0] = StoreWF(m_patient, {.eye = 4, .order = 0});
    // Another seed gives the second exam its own picture, so browsing can be told from standing
    // still.
    m_exams[1] = StoreWF(m_patient, {.eye = 1, .order = 1, .pictureSeed = 90});
  }

  // What averaging the two stored exams gives, with a side file's values for the second one.
  Coefficients ExpectedAverage(const Coefficients* secondSide)
  {
    // The matrix holds bare pointers, so copies must own the exams until Average has run.
    std::vector<std::unique_ptr<CWFExam>> copies;
    Matrix<CWFExam*> matrix;
    matrix.Create(2);
    for (int i = 0; i < 2; ++i) {
      copies.push_back(std::make_unique<CWFExam>());
      EXPECT_TRUE(theDatabase.LoadWFExam(m_exams[i].m_header.examId, *copies.back()));
      copies.back()->Process();
      // Set after Process, so that nothing it computes can replace the side file's values.
      if (i == 1 && secondSide)
        for (int k = 0; k < ZERNIKE_TERMS; ++k) copies.back()->m_wavefront.m_c[k] = (*secondSide)[k];
      matrix[i] = copies.back().get();
    }
    CWFExam averaged;
    averaged.Average(matrix);
    Coefficients c{};
    for (int k = 0; k < ZERNIKE_TERMS; ++k) c[k] = averaged.m_wavefront.m_c[k];
    return c;
  }

  // The exam that OK stored, or null.
  std::unique_ptr<CExamHeader> StoredAverage()
  {
    theDatabase.LoadExamHeaders(m_patient.id);
    for (int i = 0; i < theDatabase.m_examHeaders.GetCount(); ++i) {
      const CExamHeader& h = theDatabase.m_examHeaders[i];
      // The average is found by elimination, as its id is not known beforehand. The first header
      // that belongs to neither source exam wins, so a test that stores several averages must
      // delete each before the next.
      if (h.examId != m_exams[0].m_header.examId && h.examId != m_exams[1].m_header.examId)
        return std::make_unique<CExamHeader>(h);
    }
    return nullptr;
  }

  int RunOk()
  {
    ui::UiScript script;
    // The answer is queued before DoModal, which does not return until the dialog has closed.
    script.AnswerDialog([](CDialog& dlg) { ui::PressButton(&dlg, IDOK); });
    CExam* exams[] = {&m_exams[0], &m_exams[1]};
    return (int)CExamAveDlg(nullptr, exams, 2).DoModal();
  }

  // Compared before and after a run, the count shows whether a file was left behind without having
  // to know its name.
  static size_t DataFiles()
  {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(MapPath(L"C:\\Halden\\Data"))) n += e.is_regular_file();
    return n;
  }

  CPatient m_patient;
  CWFExam m_exams[2];
};

TEST_F(ExamAveDlgTest, OpensOnTheFirstImageAndBrowses)
{
  // The stored exam still has its picture, so the blank preview below shows that the dialog draws
  // the exam it was handed.
  m_exams[0].m_eyeImage.Clear();  // the caller's first exam has no eye image
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CExamAveDlg&>(d);
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Averaged Exam");
    EXPECT_EQ(Utf8(ui::GetText(&dlg, 1097)), "Averaged Exam");
    EXPECT_EQ(FocusId(dlg), 1097);
    EXPECT_EQ(dlg.m_previousButton.m_Enabled, 0);
    EXPECT_EQ(dlg.m_nextButton.m_Enabled, 1);
    const CMDC& pic = dlg.m_preview.m_MemDC;
    EXPECT_EQ(PixelAt(pic, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(pic, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(pic, pic.m_w / 2, pic.m_h / 2), RGB(255, 255, 255));
    CRect label, preview;
    dlg.GetDlgItem(8295)->GetWindowRect(&label);
    dlg.m_preview.GetWindowRect(&preview);
    EXPECT_EQ(preview.top, label.bottom) << "the preview hangs below its label";
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("averaged-exam-empty")));
    // Command 296 goes forward and 295 back. With two exams a single step reaches the end, so the
    // buttons swap their enabled states.
    dlg.SendMessage(WM_COMMAND, 296, 0);
    EXPECT_EQ(dlg.m_nextButton.m_Enabled, 0);
    EXPECT_EQ(dlg.m_previousButton.m_Enabled, 1);
    // Row 0 of the eye image is the bottom row on screen, hence the comparison with pic.m_h - 1.
    const int v = m_exams[1].m_eyeImage.GetR(0, 0);
    EXPECT_EQ(PixelAt(pic, 0, pic.m_h - 1), RGB(v, v, v)) << "the bottom row of the picture";
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("averaged-exam-second")));
    dlg.SendMessage(WM_COMMAND, 295, 0);
    EXPECT_EQ(dlg.m_previousButton.m_Enabled, 0);
    EXPECT_EQ(PixelAt(pic, 2, 2), RGB(255, 0, 0));
    ui::PressButton(&dlg, IDCANCEL);
  });
  CExam* exams[] = {&m_exams[0], &m_exams[1]};
  EXPECT_EQ(CExamAveDlg(nullptr, exams, 2).DoModal(), IDCANCEL);
  EXPECT_EQ(StoredAverage(), nullptr) << "Cancel stores nothing";
}

TEST_F(ExamAveDlgTest, OkStoresTheAverageAndItsSideFile)
{
  Coefficients side{};
  // Runs from 0.01 to 0.45, so each term has its own non-zero value and a shifted or missing one
  // shows.
  for (int k = 0; k < ZERNIKE_TERMS; ++k) side[k] = 0.01 * (k + 1);
  struct Case {
    const char* name;
    int file;  // 0 none, 1 a side file that reads back, 2 one that does not
  };
  for (const Case c : {Case{"no side file", 0}, Case{"side file", 1}, Case{"damaged side file", 2}}) {
    SCOPED_TRACE(c.name);
    const CString path = GetExamSideFilePath(m_exams[1].m_header.examId);
    // The file of the previous case would otherwise still be there for this one.
    DeleteFile(path);
    if (c.file == 1) {
      CExamSideRecord r{};
      for (int k = 0; k < ZERNIKE_TERMS; ++k) r.zernike[k] = side[k];
      // Marks a field the averaging does not compute, to see whether it is carried into the new
      // file.
      r.reserved[7] = 9;
      SaveExamSideFile(r, path);
    } else if (c.file == 2) {
      std::ofstream(MapPath(path), std::ios::binary) << "not a side record";
    }
    // A damaged side file counts as none: the expected average then uses the exam's own
    // coefficients.
    const Coefficients expected = ExpectedAverage(c.file == 1 ? &side : nullptr);
    ASSERT_EQ(RunOk(), IDOK);
    std::unique_ptr<CExamHeader> h = StoredAverage();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mode, 2);
    EXPECT_EQ(h->eye, 1) << "OD set by the user becomes OD";
    EXPECT_EQ(h->type, 1);
    EXPECT_EQ(Utf8(h->note), "Averaged Exam");
    CExamSideRecord stored{};
    ASSERT_TRUE(LoadExamSideFile(stored, GetExamSideFilePath(h->examId)));
    for (int k = 0; k < ZERNIKE_TERMS; ++k) EXPECT_DOUBLE_EQ(stored.zernike[k], expected[k]) << k;
    EXPECT_EQ(stored.reserved[7], c.file == 1 ? 9 : 0) << "the rest of the last side file read is carried";
    CWFExam reloaded;
    ASSERT_TRUE(theDatabase.LoadWFExam(h->examId, reloaded));
    // Pictures are stored as JPEG, which loses detail, so the reference goes through the same
    // compression.
    EXPECT_TRUE(tables_test::SamePixels(reloaded.m_eyeImage, tables_test::AfterJpeg(m_exams[0].m_eyeImage)))
        << "the shown exam lends its eye image";
    EXPECT_EQ(reloaded.m_points.GetCount(), m_exams[0].m_points.GetCount());
    const GUID id = h->examId;
    // Exam and side file are both removed, or StoredAverage would find this average again in the
    // next case.
    theDatabase.m_DeleteExam(&id);
    DeleteFile(GetExamSideFilePath(id));
    EXPECT_TRUE(TakeBoxes().empty());
  }
}

// A note its stored field would not give back is refused before anything is averaged or stored;
// the note put right, OK stores the average with it.
TEST_F(ExamAveDlgTest, OkRefusesANoteItsStoredFieldWouldLose)
{
  const size_t before = DataFiles();
  bool stayedOpen = false;
  int focus = 0;
  std::vector<std::string> refusal;
  std::unique_ptr<CExamHeader> storedMeanwhile;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    // The first character needs the encoded form of the note, and the '*' is what gets it refused;
    // the second attempt keeps the character and drops the '*'.
    ui::SetText(&dlg, 1097, L"\u4e2d*");
    ui::PressButton(&dlg, IDOK);
    stayedOpen = dlg.IsWindowVisible();
    focus = FocusId(dlg);
    // The boxes are taken while the dialog is still open, so the check at the end sees just those
    // of the second OK.
    refusal = BoxTexts(TakeBoxes());
    storedMeanwhile = StoredAverage();
    EXPECT_EQ(DataFiles(), before) << "no side file";
    ui::SetText(&dlg, 1097, L"\u4e2d average");
    ui::PressButton(&dlg, IDOK);
  });
  CExam* exams[] = {&m_exams[0], &m_exams[1]};
  EXPECT_EQ(CExamAveDlg(nullptr, exams, 2).DoModal(), IDOK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(focus, 1097);
  EXPECT_EQ(refusal, std::vector<std::string>{"Note can't contain the character '*'."});
  EXPECT_EQ(storedMeanwhile, nullptr);
  std::unique_ptr<CExamHeader> h = StoredAverage();
  ASSERT_NE(h, nullptr);
  // The note is stored in encoded form and has to be decoded before it can be compared with what
  // was typed.
  EXPECT_EQ(DecodeNonLatinName(h->note), CString(L"\u4e2d average"));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ExamAveDlgTest, AFailingSaveWritesNoSideFile)
{
  const size_t before = DataFiles();
  // Kept so that the database's own save function can be put back after the failure.
  const auto saveExam = theDatabase.m_SaveExam;
  FailNextExamSave();
  // The dialog closes with IDOK even when saving fails; the message box is the sign of the
  // failure.
  EXPECT_EQ(RunOk(), IDOK);
  theDatabase.m_SaveExam = saveExam;
  EXPECT_EQ(DataFiles(), before);
  const auto texts = BoxTexts(TakeBoxes());
  ASSERT_FALSE(texts.empty());
  // Other boxes may come before this one, so just the last is compared.
  EXPECT_EQ(texts.back(), "Averaged exam creating is failed");
}

TEST_F(ExamAveDlgTest, AnExamThatDoesNotLoadEndsWithTheMessage)
{
  const GUID id = m_exams[1].m_header.examId;
  // Deleted from the database while m_exams[1] still holds it, so the dialog fails when it loads
  // the exam by its id.
  theDatabase.m_DeleteExam(&id);
  const size_t before = DataFiles();
  EXPECT_EQ(RunOk(), IDOK);
  EXPECT_EQ(DataFiles(), before);
  EXPECT_EQ(BoxTexts(TakeBoxes()), (std::vector<std::string>{"Averaged exam creating is failed"}));
}

}  // namespace
}  // namespace exam_dlg_test
