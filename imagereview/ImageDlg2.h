// The eye-image review of the planning screen: pupil, limbus, vertex and the two rulers.
#pragma once

#include "imagereview/ImageReviewDlg.h"

class CImageDlg2 : public CImageReviewDlg {
public:
  enum { IDD = 316 };
  CImageDlg2(CWnd* parent, CEyeImage* image, int isIRImage);
  ~CImageDlg2() override;
  int& WheelCountOfClass() override { return WheelCount; }

  static int WheelCount;
};
