/*
 * Sets up the Dlg variant of the review with template 128, its image kind and an accelerator
 * table; CImageReviewDlg does the rest.
 */
#include "imagereview/ImageDlg.h"

#include "app/MainWnd.h"
#include "imagereview/ImageReviewTemplates.h"

int CImageDlg::WheelCount = 0;

CImageDlg::CImageDlg(CWnd* parent, CEyeImage* image, int isWFImage)
    : CImageReviewDlg(Variant::Dlg, g_ImageReviewTemplate128, parent, image, "ImageDlg.cpp", 64)
{
  IsWFImage = isWFImage;
  LastWheelCount = 0;
  Accel = LoadAcceleratorTable135();
}

CImageDlg::~CImageDlg() { Accel = nullptr; }
