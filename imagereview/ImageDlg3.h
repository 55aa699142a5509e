// The eye-image review of the wavefront summaries: as CImageDlg1, the limbus only kept or removed,
// with the paired topography exam's image kept beside it.
#pragma once

#include "imagereview/ImageReviewDlg.h"

class CImageDlg3 : public CImageReviewDlg {
public:
  enum { IDD = 317 };
  // second: the paired topography exam's eye image, or null.
  CImageDlg3(CWnd* parent, CEyeImage* image, CEyeImage* second);
  int& WheelCountOfClass() override { return WheelCount; }

  CEyeImage* ExamImage2 = nullptr;
  CEyeImage Image2;
  static int WheelCount;

protected:
  void CopyWorkingImages() override;
};
