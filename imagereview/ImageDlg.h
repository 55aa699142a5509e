// The eye-image review of the verification windows: pupil, limbus, rings and vertex.
#pragma once

#include "imagereview/ImageReviewDlg.h"

class CImageDlg : public CImageReviewDlg {
public:
  enum { IDD = 128 };
  // isWFImage 1 for a wavefront exam's image, 0 for a topography exam's.
  CImageDlg(CWnd* parent, CEyeImage* image, int isWFImage);
  ~CImageDlg() override;
  int& WheelCountOfClass() override { return WheelCount; }

  static int WheelCount;
};
