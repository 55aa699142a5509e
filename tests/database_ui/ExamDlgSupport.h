// What the exam dialog and picker tests share: patients and simulated exams stored through the
// real type-0 module, and the boxes and dialogs they show.
#pragma once

#include "tests/database_ui/RecordDlgSupport.h"

#include "display/ImgInfoWnd.h"

namespace exam_dlg_test {

using namespace record_dlg_test;
using tables_test::MakeCTExam;
using tables_test::MakeWFExam;

inline CPatient StorePatient(const wchar_t* last, const wchar_t* first, const wchar_t* customId)
{
  CPatient p;
  p.lastName = last;
  p.firstName = first;
  p.customId = customId;
  p.registrationYear = 2025;
  p.registrationMonth = 3;
  p.registrationDay = 4;
  EXPECT_EQ(theDatabase.SavePatient(p), 1);
  return p;
}

struct ExamSpec {
  int type = 1;  // 1 wavefront, 2 topography
  int eye = 1;
  int order = 0;  // the exams list by acquisition time: later orders come later
  bool picture = true;
  GUID linked = GUID_NULL;
  double scanDiameter = 6000.0;
  int pictureSeed = 3;
};

inline void Describe(CExamHeader& h, const CPatient& patient, const ExamSpec& s)
{
  h.patientId = patient.id;
  h.clinicId = h.physicianId = h.operatorId = GUID_NULL;
  h.eye = s.eye;
  h.linkedExamId = s.linked;
  h.hour = 8;
  h.minute = s.order / 60;
  h.second = s.order % 60;
}

// Stores the exam for the patient and returns it as stored.
inline CWFExam StoreWF(const CPatient& patient, const ExamSpec& s)
{
  CWFExam exam;
  MakeWFExam(exam, 40, 0, s.picture);
  // The instrument's own constants, so that the exam can be processed.
  exam.m_calibration.SetDefaults();
  exam.m_calibration.id = tables_test::NewGuid();
  exam.m_header.calibrationId = exam.m_calibration.id;
  if (s.picture) tables_test::FillPicture(exam.m_eyeImage, 64, 48, s.pictureSeed);
  Describe(exam.m_header, patient, s);
  exam.m_scanDiameter = s.scanDiameter;
  EXPECT_TRUE(theDatabase.SaveWFExam(exam));
  return exam;
}

inline CCTExam StoreCT(const CPatient& patient, const ExamSpec& s)
{
  CCTExam exam;
  MakeCTExam(exam, false);
  Describe(exam.m_header, patient, s);
  EXPECT_TRUE(theDatabase.SaveCTExam(exam));
  return exam;
}

// The module's exam save fails once, as a server that drops the call would; the database
// layer's own putting back afterwards goes through. The caller restores the module's function.
inline PFN_SaveExam g_realExamSave = nullptr;
inline int g_examSaveFailures = 0;
inline int FailingExamSave(const GUID* id, const void* data, int size)
{
  if (g_examSaveFailures > 0) {
    --g_examSaveFailures;
    return 0;
  }
  return g_realExamSave(id, data, size);
}
inline void FailNextExamSave()
{
  g_realExamSave = theDatabase.m_SaveExam;
  g_examSaveFailures = 1;
  theDatabase.m_SaveExam = FailingExamSave;
}

// The pixel of a memory picture at (x, y) from the top, as RGB.
inline COLORREF PixelAt(const CMDC& dc, int x, int y)
{
  const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

inline std::vector<std::string> BoxTexts(const std::vector<MessageBoxRequest>& boxes)
{
  std::vector<std::string> texts;
  for (const auto& b : boxes) texts.push_back(Utf8(b.text));
  return texts;
}

}  // namespace exam_dlg_test
