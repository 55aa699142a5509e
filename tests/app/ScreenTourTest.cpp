// The first screens of each kind of exam, as View Exams opens them, on every patient of the tour.
#include "tests/app/ScreenTour.h"

#include "exam/Logo.h"

namespace apptest {
namespace {

class FirstScreensTest : public ScreenTourTest {};

TEST_P(FirstScreensTest, ViewedExamsOfEachPatient)
{
  for (auto [name, t] : {std::pair{"normal", &normal}, std::pair{"toric", &toric}, std::pair{"keratoconic", &keratoconic}}) {
    SCOPED_TRACE(name);
    ViewExams(t->patient, {t->od.wf});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(main->m_Display, nullptr);
    Keep(std::string(name) + "-wf");
    ViewExams(t->patient, {t->od.ct});
    ASSERT_NE(main->m_Display, nullptr);
    Keep(std::string(name) + "-ct");
    ViewExams(t->patient, {t->od.wf, t->od.ct});
    ASSERT_NE(main->m_Display, nullptr);
    Keep(std::string(name) + "-pair");
  }
}

// The exam page of a patient with a 60-letter name: the name comes down to a readable size and
// then ends in an ellipsis, and it starts past the logo, at either screen size.
TEST_P(FirstScreensTest, ExamPageOfASixtyLetterName)
{
  const TourPatient t = StoreTourPatient(L"Wolfeschlegelsteinhausen-Bergerdorffers", L"Maximiliana-Josefina", Cornea::Normal);
  const CString name = t.patient.GetFullName();
  ASSERT_EQ(name.GetLength(), 60);
  OpenExamPageOf(t.patient);
  ASSERT_FALSE(HasFatalFailure());
  Keep("exam-page-long-name");
  std::vector<DCTextEntry> log;
  main->PagePicture().SetTextLog(&log);
  CBitmap shown;
  EXPECT_TRUE(ui::RenderToBitmap(main, shown));
  main->PagePicture().SetTextLog(nullptr);
  const CRect logo = main->LogoRect(CKorvaneLogo(1));
  ASSERT_FALSE(logo.IsRectEmpty());
  int seen = 0;
  for (const DCTextEntry& e : log) {
    // The page's name, its parts a few blanks apart.
    if (e.text.Find(L"Maximiliana-Josefina") != 0 || e.text.Find(L"Wolfeschlegelsteinhausen-Bergerdorffers") < 0) continue;
    ++seen;
    EXPECT_GE(e.fontHeight, 11) << "a readable size";
    EXPECT_GE(e.rect.left, logo.right) << "the name's place starts past the logo";
    EXPECT_TRUE(e.format & DT_END_ELLIPSIS) << "what does not fit ends in an ellipsis";
  }
  EXPECT_EQ(seen, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstScreensTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
