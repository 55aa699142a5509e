// The eye-image review of the topography alignment screen: pupil, limbus, vertex, the two rulers
// and the measuring disk.
#pragma once

#include "imagereview/ImageReviewDlg.h"

class CImageDlg1 : public CImageReviewDlg {
public:
  enum { IDD = 317 };
  // isIRImage 1 when the exam has no colour image and its infrared image is shown.
  CImageDlg1(CWnd* parent, CEyeImage* image, int isIRImage);
  int& WheelCountOfClass() override { return WheelCount; }

  static int WheelCount;
};
