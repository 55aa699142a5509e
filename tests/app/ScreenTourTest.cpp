// The first screens of each kind of exam, as View Exams opens them, on every patient of the tour.
#include "tests/app/ScreenTour.h"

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

INSTANTIATE_TEST_SUITE_P(Sizes, FirstScreensTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
