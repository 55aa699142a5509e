// The colour eye image of an accepted topography exam over the whole window, centred on the
// image's vertex at 12 mm over the window height; no header, children or menu.
#pragma once

#include "screens/summary/SumWnd.h"

class CCTColorImgWnd : public CSumWnd {
public:
  // exam is not owned; records are the CT verification record the main window passes.
  CCTColorImgWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam, CMapSettings* records);

  CCTExam* ctExam;

  void RepaintMemDC() override;
};
