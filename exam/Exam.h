// What every exam holds, wavefront or topography: the header the database keeps, the device
// calibration in force at the capture, the eye picture and the toric planning record.
#pragma once

#include "database/ExamHeader.h"
#include "device/Calibration.h"
#include "exam/EyeImage.h"
#include "planner/PreopToricData.h"

class CExam {
public:
  CExam();
  CExam(const CExam& other);
  CExam& operator=(const CExam& other);
  virtual ~CExam();

  // Pupil, limbus, ruler and disk centres relative to the vertex, into the header's result
  // groups; appends the kappa and alpha lines to the results text.
  void ComputeAngleKappaAlpha();

  int m_processed = 0;  // a topography exam was processed successfully
  CExamHeader m_header;
  CCalibration m_calibration;  // its first 16 bytes are its identifier
  CEyeImage m_eyeImage;
  CPreopToricData m_preopToric;
};
