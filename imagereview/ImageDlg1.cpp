/*
 * Sets up the Dlg1 variant with template 317 and the infrared flag; CImageReviewDlg does the rest.
 */
#include "imagereview/ImageDlg1.h"

#include "imagereview/ImageReviewTemplates.h"

int CImageDlg1::WheelCount = 0;

CImageDlg1::CImageDlg1(CWnd* parent, CEyeImage* image, int isIRImage)
    : CImageReviewDlg(Variant::Dlg1, g_ImageReviewTemplate317, parent, image, "ImageDlg1.cpp", 86)
{
  IsIRImage = isIRImage;
  LastWheelCount = 0;
}
