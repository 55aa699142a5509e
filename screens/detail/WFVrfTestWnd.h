// The verification display of the camera-alignment test: the exam of a test pass without any
// patient, never stored, its points stepped with the keys of the hosting dialog.
#pragma once

#include "screens/detail/WFSingleVrfWnd.h"

class CWFVrfTestWnd : public CWFSingleVrfWnd {
public:
  // The third argument stands where the verification display takes its patient; it is ignored.
  CWFVrfTestWnd(CWnd* parent, const RECT& rect, void* ignored, CWFExam* exam, CMapSettings* records);
};
