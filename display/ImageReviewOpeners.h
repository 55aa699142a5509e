// The windows that offer an eye-image review open it through these hooks, which the review
// dialogs' folder fills at start-up. Unset, nothing opens and the result is IDCANCEL.
#pragma once

#include "platform/base/Types.h"

class CEyeImage;
class CWnd;

// The four-group review (pupil, limbus, rings, vertex); isWFImage 1 for a wavefront exam's image.
using OpenImageDlgHook = int (*)(CWnd* parent, CEyeImage* image, int isWFImage);
inline OpenImageDlgHook g_OpenImageDlgHook = nullptr;

// The wavefront review with rulers and disk; second is the paired topography image or null.
using OpenImageDlg3Hook = int (*)(CWnd* parent, CEyeImage* image, CEyeImage* second);
inline OpenImageDlg3Hook g_OpenImageDlg3Hook = nullptr;

// The review of a topography image with rulers and disk; isIRImage 1 when it is the infrared one.
using OpenImageDlg1Hook = int (*)(CWnd* parent, CEyeImage* image, int isIRImage);
inline OpenImageDlg1Hook g_OpenImageDlg1Hook = nullptr;

// The planner's review with rulers; isIRImage 1 when the infrared image stands in for the colour one.
using OpenImageDlg2Hook = int (*)(CWnd* parent, CEyeImage* image, int isIRImage);
inline OpenImageDlg2Hook g_OpenImageDlg2Hook = nullptr;

// The lens-dot editor, which belongs to the planner; IDOK when the dots were edited.
using OpenLensDlgHook = int (*)(CWnd* parent, CEyeImage* image);
inline OpenLensDlgHook g_OpenLensDlgHook = nullptr;

inline int OpenImageDlg(CWnd* parent, CEyeImage* image, int isWFImage)
{
  return g_OpenImageDlgHook ? g_OpenImageDlgHook(parent, image, isWFImage) : IDCANCEL;
}

inline int OpenImageDlg3(CWnd* parent, CEyeImage* image, CEyeImage* second)
{
  return g_OpenImageDlg3Hook ? g_OpenImageDlg3Hook(parent, image, second) : IDCANCEL;
}

inline int OpenImageDlg1(CWnd* parent, CEyeImage* image, int isIRImage)
{
  return g_OpenImageDlg1Hook ? g_OpenImageDlg1Hook(parent, image, isIRImage) : IDCANCEL;
}

inline int OpenImageDlg2(CWnd* parent, CEyeImage* image, int isIRImage)
{
  return g_OpenImageDlg2Hook ? g_OpenImageDlg2Hook(parent, image, isIRImage) : IDCANCEL;
}

inline int OpenLensDlg(CWnd* parent, CEyeImage* image)
{
  return g_OpenLensDlgHook ? g_OpenLensDlgHook(parent, image) : IDCANCEL;
}
