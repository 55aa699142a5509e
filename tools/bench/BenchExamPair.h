// The wavefront and topography pair of the combined-screen benchmarks: a fitted exam of the
// known eye and a processed Placido picture of a toric cornea.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"

#include "PlacidoPictures.h"
#include "WFSynthetic.h"

inline void MakeBenchPair(CWFExam& wf, CCTExam& ct)
{
  wftest::MakeExam(wf, wftest::KnownEye());
  wf.m_header.eye = 1;
  wf.Process();
  CCalibration calibration;
  placido::Calibrate(calibration);
  placido::MakeExam(ct, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  ct.Process();
}
