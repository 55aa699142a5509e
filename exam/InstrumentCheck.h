// The instrument check: one scan of the −5 D test object and the decision whether the
// instrument reads it correctly.
#pragma once

#include "exam/WFExam.h"

class CHardware;

class CInstrumentCheck {
public:
  explicit CInstrumentCheck(CHardware* hardware = nullptr) : m_hardware(hardware) {}

  CWFExam m_exam;  // the working exam of the scan
  int m_passed = 0;
  double m_sphericalEquivalent = 0.0;  // D, over a 4 mm pupil, calibration offsets removed
  double m_sphere = 0.0;
  double m_cylinder = 0.0;  // plus cylinder
  int m_axis = 0;  // degrees 0..179
  CHardware* m_hardware = nullptr;  // not owned
};

// Scans the test object and fills the five results; passed only when the sequence ran, every
// point came back and the refraction lies within tolerance.
void CheckInstrument(CInstrumentCheck& check);
