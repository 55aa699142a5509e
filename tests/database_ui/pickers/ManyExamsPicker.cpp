// A patient with more exams than the main window's old per-exam tables held opens the fellow-eye
// picker cleanly: the picker is compiled into this target with AddressSanitizer.
#include "tests/database_ui/pickers/PickerSupport.h"

#include "database/SelectTwoExamDlg.h"

// Third-party leaks (the font configuration) are listed in the suppressions file; in a sanitizer
// build of the whole tree the test main names it.
#ifdef KORVANE_LSAN_SUPPRESSIONS
extern "C" const char* __lsan_default_options() { return "suppressions=" KORVANE_LSAN_SUPPRESSIONS; }
#endif

namespace exam_dlg_test {
namespace {

class ManyExamsPickerTest : public PickerTest {};

TEST_F(ManyExamsPickerTest, ElevenHundredExamsOpenTheFellowPicker)
{
  constexpr int kExams = 1100;
  for (int i = 0; i < kExams; ++i) {
    CExamHeader h;
    tables_test::FillHeader(h, i % 2 ? 2 : 1);
    h.patientId = m_patient.id;
    h.eye = 1;
    h.hour = i / 3600;
    h.minute = i / 60 % 60;
    h.second = i % 60;
    ASSERT_TRUE(theDatabase.SaveExamHeader(h)) << i;
  }
  // The main window's tables as it fills them: one entry per header, the last ones marked.
  std::vector<CString> marks(kExams);
  g_ExamImageCounts.assign(kExams, 1);
  g_ExamScanDiameters.assign(kExams, 5000.0);
  for (int i = 1020; i < kExams; ++i) {
    marks[i] = L" .";
    g_ExamImageCounts[i] = 2;
  }
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectTwoExamDlg&>(d);
    EXPECT_EQ(dlg.m_wfList.GetItemCount(), kExams / 2);
    EXPECT_EQ(dlg.m_ctList.GetItemCount(), kExams / 2);
    EXPECT_EQ(Utf8(dlg.m_wfCountLabel.GetWindowText()), "550 Exams");
    const int last = dlg.m_wfList.GetItemCount() - 1;
    EXPECT_EQ(Utf8(dlg.m_wfList.GetItemText(last, 0)), "1099 .");
    EXPECT_EQ(Utf8(dlg.m_wfList.GetItemText(last, 10)), "5.00 mm");
    dlg.m_wfList.EnsureVisible(last, FALSE);
    EXPECT_TRUE(ui::RenderToBitmap(&dlg, *std::make_unique<CBitmap>()));
    ui::PressButton(&dlg, IDCANCEL);
  });
  CSelectTwoExamDlg dlg(nullptr, &m_patient, 1, &m_font, 550, 550, marks);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ((int)dlg.m_marks.size(), kExams);
}

}  // namespace
}  // namespace exam_dlg_test
