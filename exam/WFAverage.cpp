// One exam built from several wavefront exams of the same eye.
#include "exam/WFExam.h"

#include "platform/base/Assert.h"
#include "platform/base/Time.h"

namespace {

constexpr double kStartRadius = 5000.0;  // µm, above any exam's radius
constexpr uint32_t kAveragedExamVersion = 0x6214116;

}  // namespace

void CWFExam::Average(const Matrix<CWFExam*>& exams)
{
  const int n = exams.GetCount();
  if (!ASSERT_CHECK(n >= 1)) return;
  for (int i = 0; i < n; ++i)
    if (!ASSERT_CHECK(exams[i] != nullptr)) return;

  m_calibration.SetDefaults();

  m_wavefront.Reset();
  m_wavefront.m_r = kStartRadius;
  for (int i = 0; i < n; ++i) m_wavefront.Add(exams[i]->m_wavefront);
  for (double& c : m_wavefront.m_c) c /= n;

  const CExamHeader& first = exams[0]->m_header;
  m_header.examId = GUID_NULL;
  m_header.patientId = first.patientId;
  m_header.eye = first.eye;
  m_header.preop = first.preop;
  m_header.seriesNumber = first.seriesNumber;
  m_header.calibrationId = m_calibration.id;
  m_header.clinicId = GUID_NULL;
  m_header.physicianId = GUID_NULL;
  m_header.operatorId = GUID_NULL;
  m_header.type = 1;
  SYSTEMTIME now;
  GetLocalTime(&now);
  m_header.year = now.wYear;
  m_header.month = now.wMonth;
  m_header.day = now.wDay;
  m_header.hour = now.wHour;
  m_header.minute = now.wMinute;
  m_header.second = now.wSecond;
  m_header.note.Empty();
  m_header.resultText = L"Averaged Exam";
  m_header.version = kAveragedExamVersion;
  m_header.fromDatabase = 0;

  m_targetPosition = 0.0;
  m_prescanSphere = 0.0;
  m_prescanCylinder = 0.0;
  m_prescanAxis = 0;
  m_trialLensPower = 0.0;
  m_baseCurve = 0;

  // The pattern may lower the radius (the small inlay scan); the coefficients are then
  // re-expanded over that disc, so that they keep describing the disc their radius names.
  double radius = m_wavefront.m_r;
  CreateScanPattern(radius);
  if (radius < m_wavefront.m_r) m_wavefront.RescaleToRadius(radius);
  m_signalStorage = 0;
  m_acceptedCount = 0;

  const double divisorX = m_calibration.ladXFocalDistance;
  const double divisorY = m_calibration.ladYFocalDistance;
  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext()) {
    double slopeX = 0.0, slopeY = 0.0;
    m_wavefront.Evaluate(p->m_r, p->m_angle, nullptr, &slopeX, &slopeY, nullptr, nullptr, nullptr);
    p->m_dx = -(slopeX * divisorX);
    p->m_dy = slopeY * divisorY;
  }

  m_eyeImage.Clear();
  m_eyeImage2.Clear();
}
