// The running program's screens at the two screen sizes it is run at, on exams of the simulated
// instrument: a patient with a wavefront and topography pair of each eye and a later pair of the
// right eye, a patient with toric corneas and one with keratoconic corneas. Every screen is
// reached from the exam page as the operator reaches it, kept as a picture, and its texts are held
// against each other, their boxes and the buttons (the screen text check of this test program).
#pragma once

#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"

#include "database/SelectExamDlg.h"
#include "foundation/NonLatinName.h"
#include "tests/database/DatabaseTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace apptest {

struct TourPair {
  GUID wf = GUID_NULL;
  GUID ct = GUID_NULL;
};
struct TourPatient {
  CPatient patient;
  TourPair od, os;
  TourPair laterOD;  // a year after od (the normal patient only)
};

class ScreenTourTest : public AppTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const auto [w, h] = GetParam();
    Screen(w, h, RECT{0, 0, w, h - 40});
    size = std::to_string(w) + "x" + std::to_string(h);
    // Taken before the program starts: the taking resets the simulator.
    for (Cornea c : {Cornea::Normal, Cornea::Toric, Cornea::Keratoconic})
      for (int eye : {1, 2}) {
        SimulatedWFOf(eye, c);
        SimulatedCTOf(eye, c);
      }
    WriteSystemIni(Edition());
    Start();
    ASSERT_NE(main, nullptr);
    // The longest names the patient dialog takes: a Latin-1 surname filling its field, a first
    // name with a letter that only the coded form carries.
    normal = StoreTourPatient(L"Hohenzollern-Sigmaringen-M\u00fcller-Sch\u00f6nberg", L"P\u0159emysl-Wolfgang", Cornea::Normal);
    toric = StoreTourPatient(L"Torrance", L"Tor", Cornea::Toric);
    keratoconic = StoreTourPatient(L"Conley", L"Kera", Cornea::Keratoconic);
    normal.laterOD = StoreTourPair(normal.patient, 1, Cornea::Normal, 1);
  }
  // 1 the full edition; the simplified screens are those of another edition.
  virtual int Edition() const { return 1; }

  // The screen now shown, kept as "tour-<name>-<size>.png", and its texts checked.
  void Keep(const std::string& name) { SavePicture(main, "tour-" + name + "-" + size + ".png"); }

  // The shown screen's panel button pressed, the exam picker it opens answered with exam.
  void PressPicking(int button, const GUID& exam)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto* pick = dynamic_cast<CSelectExamDlg*>(&d);
      ASSERT_NE(pick, nullptr) << "the exam picker";
      pick->m_selectedId = exam;
      pick->m_selectedCount = 1;
      pick->m_selectedIds[0] = exam;
      d.EndDialog(IDOK);
    });
    Press(button);
    EXPECT_EQ(script.DialogsSeen(), 1) << button;
  }

  // A linked pair of that eye and cornea, taken yearsOn after the first.
  TourPair StoreTourPair(const CPatient& p, int eye, Cornea cornea, int yearsOn = 0)
  {
    CWFExam wf = SimulatedWFOf(eye, cornea);
    CCTExam ct = SimulatedCTOf(eye, cornea);
    TourPair ids{tables_test::NewGuid(), tables_test::NewGuid()};
    wf.m_header.examId = ids.wf;
    ct.m_header.examId = ids.ct;
    wf.m_header.linkedExamId = ids.ct;
    ct.m_header.linkedExamId = ids.wf;
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->eye = eye;
      h->physicianId = h->clinicId = GUID_NULL;
      h->year += yearsOn;
    }
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return ids;
  }
  TourPatient StoreTourPatient(const wchar_t* last, const wchar_t* first, Cornea cornea)
  {
    TourPatient t;
    t.patient.lastName = EncodeNonLatinName(last);
    t.patient.firstName = EncodeNonLatinName(first);
    t.patient.birthYear = 1961;
    t.patient.birthMonth = 7;
    t.patient.birthDay = 23;
    t.patient.sex = 1;
    EXPECT_EQ(theDatabase.SavePatient(t.patient), 1);
    // Stored whole: the record's fields would cut a longer coded name.
    theDatabase.LoadPatients();
    bool whole = false;
    for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) {
      const CPatient& p = theDatabase.m_patients[i];
      if (p.id == t.patient.id)
        whole = DecodeNonLatinName(p.lastName) == CString(last) && DecodeNonLatinName(p.firstName) == CString(first);
    }
    EXPECT_TRUE(whole) << "the tour's names fit their fields";
    t.od = StoreTourPair(t.patient, 1, cornea);
    t.os = StoreTourPair(t.patient, 2, cornea);
    return t;
  }

  TourPatient normal, toric, keratoconic;
  std::string size;
};

inline auto TourSizes() { return ::testing::Values(std::pair{1500, 900}, std::pair{1920, 1080}); }
inline std::string TourSizeName(const ::testing::TestParamInfo<std::pair<int, int>>& info)
{
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

}  // namespace apptest
