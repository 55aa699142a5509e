#include "imagereview/ImageDlg3.h"

#include "imagereview/ImageReviewTemplates.h"

int CImageDlg3::WheelCount = 0;

CImageDlg3::CImageDlg3(CWnd* parent, CEyeImage* image, CEyeImage* second)
    : CImageReviewDlg(Variant::Dlg3, g_ImageReviewTemplate317, parent, image, "ImageDlg3.cpp", 87),
      ExamImage2(second)
{
  LastWheelCount = 0;
}

// The second image is only kept; OK never writes it back.
void CImageDlg3::CopyWorkingImages()
{
  CImageReviewDlg::CopyWorkingImages();
  if (ExamImage2) Image2 = *ExamImage2;
}
