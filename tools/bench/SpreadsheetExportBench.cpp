// Excel Export of 40 exams of four patients (20 wavefront, 10 topography, 10 pairs) through the
// patient page's command, against loading and processing the same exams in the same run. The
// exams are copies of one wavefront and one topography exam taken on the simulated instrument,
// so that both sides process what an instrument records.
#include "app/DisplayRunners.h"
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "database/Database.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchDataRoot.h"
#include "settings/Settings.h"
#include "tests/app/SimulatedExams.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tools/bench/BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPatients = 4;

void Stamp(CExamHeader& h, const GUID& patient, int eye, const GUID& linked, int hour)
{
  h.patientId = patient;
  h.eye = eye;
  h.linkedExamId = linked;
  h.hour = hour;
  h.physicianId = GUID_NULL;
  h.clinicId = GUID_NULL;
}

bool StoreWF(const GUID& patient, int eye, const GUID& id, const GUID& linked, int hour)
{
  CWFExam exam = apptest::SimulatedWF();
  Stamp(exam.m_header, patient, eye, linked, hour);
  exam.m_header.examId = id;
  return theDatabase.SaveExam(exam) == 1;
}

bool StoreCT(const GUID& patient, int eye, const GUID& id, const GUID& linked, int hour)
{
  CCTExam exam = apptest::SimulatedCT();
  Stamp(exam.m_header, patient, eye, linked, hour);
  exam.m_header.examId = id;
  return theDatabase.SaveExam(exam) == 1;
}

// Each patient: five wavefront exams, two or three topography exams and two or three pairs.
bool StoreExams(std::vector<GUID>& patients)
{
  int wf = 0, ct = 0, pairs = 0;
  for (int p = 0; p < kPatients; ++p) {
    CPatient patient;
    patient.lastName = L"Bench";
    patient.firstName = CString(std::to_wstring(p).c_str());
    patient.birthYear = 1970;
    patient.birthMonth = 1;
    patient.birthDay = 1;
    if (theDatabase.SavePatient(patient) != 1) return false;
    patients.push_back(patient.id);
    int hour = 8;
    for (int k = 0; k < 5; ++k, ++wf)
      if (!StoreWF(patient.id, 1 + k % 2, tables_test::NewGuid(), GUID_NULL, hour++)) return false;
    for (int k = 0; k < (p < 2 ? 2 : 3); ++k, ++ct)
      if (!StoreCT(patient.id, 1 + k % 2, tables_test::NewGuid(), GUID_NULL, hour++)) return false;
    for (int k = 0; k < (p < 2 ? 3 : 2); ++k, ++pairs) {
      const GUID w = tables_test::NewGuid(), c = tables_test::NewGuid();
      if (!StoreWF(patient.id, 1, w, c, hour) || !StoreCT(patient.id, 1, c, w, hour++)) return false;
    }
  }
  return wf == 20 && ct == 10 && pairs == 10;
}

// What the export does besides writing: every exam loaded and processed, a pair's partner too.
void LoadAndProcess(const std::vector<GUID>& patients)
{
  for (const GUID& id : patients) {
    theDatabase.LoadExamHeaders(id);
    std::vector<CExamHeader> headers;
    for (int i = 0; i < theDatabase.m_examHeaders.rows; ++i) headers.push_back(theDatabase.m_examHeaders[i]);
    for (const CExamHeader& h : headers) {
      if (h.type == 1) {
        std::unique_ptr<CWFExam> wf(LoadWFExamForDisplay(h.examId));
        if (wf && wf->m_header.linkedExamId != GUID_NULL)
          std::unique_ptr<CCTExam>(LoadCTExamForDisplay(wf->m_header.linkedExamId));
      } else if (h.type == 2) {
        std::unique_ptr<CCTExam>(LoadCTExamForDisplay(h.examId));
      }
    }
  }
}

void ChooseAll(CMainWnd& main)
{
  main.OnRefreshDatabase();
  CXPListCtrla& list = main.m_PatientList;
  for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
}

}  // namespace

int main(int argc, char** argv)
{
  // The taking reports its failures as a test would.
  ::testing::InitGoogleTest(&argc, argv);
  const std::string root = MakeBenchDataRoot();
  if (root.empty()) return 1;
  // Taken before the program starts: the taking resets the simulator.
  if (apptest::SimulatedWF().m_points.GetCount() == 0 || !apptest::SimulatedCT().m_eyeImage.HasPixels() ||
      ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) {
    std::fprintf(stderr, "the simulated instrument gave no exams\n");
    return 1;
  }
  CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Excel"));
  WritePrivateProfileString(L"Halden 6.2.0", L"Export Excel Folder", L"C:\\Halden\\Excel", L"C:\\Halden\\Halden620sys.ini");

  int boxes = 0;
  SetMessageBoxPresenter([&boxes](const MessageBoxRequest& r) {
    ++boxes;
    return DefaultMessageBoxAnswer(r.flags);
  });
  korvane::ui::test::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  CreateGlobalObjects(L"C:\\Halden\\Absent.dll");
  theApp.InitInstance();
  korvane::ui::test::RunUntilIdle();
  auto* main = static_cast<CMainWnd*>(theApp.m_pMainWnd);
  if (!main) return 1;
  std::vector<GUID> patients;
  if (!StoreExams(patients)) {
    std::fprintf(stderr, "the exams were not stored\n");
    return 1;
  }
  theDatabase.LoadPatients();
  std::fill(std::begin(g_Settings.excelWfColumns), std::end(g_Settings.excelWfColumns), '1');
  std::fill(std::begin(g_Settings.excelCtColumns), std::end(g_Settings.excelCtColumns), '1');
  std::fill(std::begin(g_Settings.excelWfCtColumns), std::end(g_Settings.excelWfCtColumns), '1');

  const double reference = BestMs(3, [&] { LoadAndProcess(patients); });
  // Each run starts from no workbooks and a patient page already drawn with every patient
  // chosen, as the operator has it when pressing the button.
  double exportMs = 1e300;
  for (int run = 0; run < 3; ++run) {
    for (const wchar_t* book : {L"620PatientsWFExams.xlsx", L"620PatientsCTExams.xlsx", L"620PatientsWFCTExams.xlsx"})
      DeleteFile(CString(L"C:\\Halden\\Excel\\") + book);
    ChooseAll(*main);
    korvane::ui::test::RunUntilIdle();
    boxes = 0;
    exportMs = std::min(exportMs, BestMs(1, [&] {
      RunMainWndCommandHook(*main, 319);
      korvane::ui::test::RunUntilIdle();
    }));
  }
  std::printf("exams: 20 wavefront, 10 topography, 10 pairs of %d patients; %d box(es) in the last export\n",
              kPatients, boxes);
  std::printf("loading and processing them: %.1f ms (reference)\n", reference);
  std::printf("Excel Export: %.1f ms, ratio %.2f (goal at most 2)\n", exportMs, exportMs / reference);

  main->DestroyWindow();
  korvane::ui::test::RunUntilIdle();
  theApp.ExitInstance();
  DestroyGlobalObjects();
  SetMessageBoxPresenter(nullptr);
  std::filesystem::remove_all(root);
  return boxes == 1 ? 0 : 1;
}
