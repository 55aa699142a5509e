// An exam whose patient another workstation deleted is refused by the database object before
// anything of it is sent: no calibration, header, data or note of an unfinished save is left, on
// the embedded database (whose relations would refuse the header half way) and on MySQL (whose
// tables would take the exam under a patient nobody lists).
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/File.h"
#include "tests/common/MariaDbServer.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/database/OtherWorkstation.h"

namespace {

using namespace tables_test;

class ExamOfDeletedPatientTest : public DatabaseModuleTest, public testing::WithParamInterface<int> {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    if (GetParam() == 0) {
      ASSERT_NO_FATAL_FAILURE(OpenJet());
      ASSERT_TRUE(other.ConnectEmbedded("C:\\Data\\Clinic"));
    } else {
      ASSERT_NO_FATAL_FAILURE(OpenMySql(true));
      ASSERT_TRUE(other.ConnectMySql());
    }
  }
  static void AddPatient(const GUID& id)
  {
    CPatient patient;
    patient.id = id;
    patient.lastName = L"Lee";
    ASSERT_EQ(theDatabase.SavePatient(patient), 1);
  }
  static bool NothingStored(const CExam& exam)
  {
    const GUID patient = exam.m_header.patientId, id = exam.m_header.examId, calibration = exam.m_calibration.id;
    return theDatabase.m_GetExamsCount(&patient) == 0 && theDatabase.m_GetExamSize(&id) <= 0 &&
           theDatabase.m_GetCalibrationSize(&calibration) <= 0 &&
           ListFolder(g_MainFolder + L"\\Data\\PendingExams", L"*.pending").empty();
  }
  OtherWorkstation other;
};

TEST_P(ExamOfDeletedPatientTest, IsRefusedWithAWordAndNothingOfItIsStored)
{
  CWFExam wf;
  CCTExam ct;
  MakeWFExam(wf, 16, 1);
  MakeCTExam(ct, false);
  ct.m_header.patientId = wf.m_header.patientId;
  AddPatient(wf.m_header.patientId);
  other.Delete(wf.m_header.patientId);
  for (CExam* exam : {static_cast<CExam*>(&wf), static_cast<CExam*>(&ct)}) {
    SCOPED_TRACE(exam->m_header.type == 1 ? "WF" : "CT");
    EXPECT_EQ(theDatabase.SaveExam(*exam), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to save exam. This patient is no longer in the database."});
    EXPECT_EQ(exam->m_header.fromDatabase, 0);
    EXPECT_TRUE(NothingStored(*exam));
  }

  // Stored again (the other workstation's undo), the same exams are kept.
  AddPatient(wf.m_header.patientId);
  EXPECT_EQ(theDatabase.SaveExam(wf), 1);
  EXPECT_EQ(theDatabase.SaveExam(ct), 1);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(theDatabase.m_GetExamsCount(&wf.m_header.patientId), 2);
}

INSTANTIATE_TEST_SUITE_P(Modules, ExamOfDeletedPatientTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "qormsjet62" : "qormysqldebug");
                         });

}  // namespace
