/*
 * Sets up the Dlg2 variant with template 316, the infrared flag and an accelerator table;
 * CImageReviewDlg does the rest.
 */
#include "imagereview/ImageDlg2.h"

#include "app/MainWnd.h"
#include "imagereview/ImageReviewTemplates.h"

int CImageDlg2::WheelCount = 0;

CImageDlg2::CImageDlg2(CWnd* parent, CEyeImage* image, int isIRImage)
    : CImageReviewDlg(Variant::Dlg2, g_ImageReviewTemplate316, parent, image, "ImageDlg2.cpp", 77)
{
  IsIRImage = isIRImage;
  LastWheelCount = 0;
  Accel = LoadAcceleratorTable135();
}

CImageDlg2::~CImageDlg2() { Accel = nullptr; }
