// The exams of the clinic workload: wavefront exams whose raw readings are noise, so that their
// stored (packed) size stays near their 100-500 kB, and a digest of everything a stored exam
// gives back, to compare an exam read back with the one saved.
#pragma once

#include "exam/WFExam.h"
#include "platform/base/Time.h"

#include <cstdint>
#include <random>

namespace clinic_workload {

inline constexpr int kExamsPerPatient = 2;

inline void MakeExam(CWFExam& exam, std::mt19937& random, const CCalibration& calibration)
{
  CExamHeader& h = exam.m_header;
  CoCreateGuid(&h.examId);
  h.calibrationId = calibration.id;
  exam.m_calibration = calibration;
  h.type = 1;
  h.year = 2025;
  h.month = 1 + (int)(random() % 12);
  h.day = 1 + (int)(random() % 28);
  h.hour = (int)(random() % 24);
  h.minute = (int)(random() % 60);
  h.second = (int)(random() % 60);
  h.eye = 1 + (int)(random() % 2);
  h.note = L"clinic run";
  exam.m_signalStorage = 1;
  exam.m_scanDiameter = 6000.0;
  // 2,072 bytes a point: 48 to 240 points make 100 to 500 kB.
  const int points = 48 + (int)(random() % 193);
  for (int i = 0; i < points; ++i) {
    CScanPoint p;
    p.m_shot = i;
    p.m_r = 10.0 * i;
    p.m_angle = 0.01 * i;
    for (int s = 0; s < LAD_SAMPLES; ++s) {
      p.m_xSignal.m_samples[s] = (uint16_t)random();
      p.m_ySignal.m_samples[s] = (uint16_t)random();
    }
    exam.m_points.AddTail(&p);
  }
}

inline int ExamBytes(const CWFExam& exam) { return 6528 + exam.m_points.GetCount() * 2072; }

inline uint64_t ExamHash(const CWFExam& exam)
{
  uint64_t h = 1469598103934665603ull;
  auto add = [&](const void* data, size_t size) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  const CExamHeader& x = exam.m_header;
  add(&x.examId, sizeof x.examId);
  add(&x.patientId, sizeof x.patientId);
  const int dates[] = {x.year, x.month, x.day, x.hour, x.minute, x.second, x.eye};
  add(dates, sizeof dates);
  for (int i = 0; i < exam.m_points.GetCount(); ++i) {
    const CScanPoint& p = *exam.m_points.GetAt(i);
    add(&p.m_shot, sizeof p.m_shot);
    add(&p.m_r, sizeof p.m_r);
    add(p.m_xSignal.m_samples, sizeof p.m_xSignal.m_samples);
    add(p.m_ySignal.m_samples, sizeof p.m_ySignal.m_samples);
  }
  return h;
}

}  // namespace clinic_workload
