/*
 * Connects hook pointers to the review dialogs and the Hough pupil search, so that callers need no
 * direct link to either. RegisterImageReviewHooks has to run before the hooks are used; until then
 * g_CircleVotingHook is null.
 */
#include "imagereview/ImageReviewHooks.h"

#include "display/ImageReviewOpeners.h"
#include "imagereview/ImageDlg.h"
#include "imagereview/ImageDlg1.h"
#include "imagereview/ImageDlg2.h"
#include "imagereview/ImageDlg3.h"
#include "screens/topography/PupilByHough.h"

#include <memory>

CircleVotingHook g_CircleVotingHook = nullptr;

namespace {

// Blocks until the dialog closes and passes on DoModal's result; the unique_ptr then frees the
// dialog.
int OpenImageDlgNow(CWnd* parent, CEyeImage* image, int isWFImage)
{
  auto dlg = std::make_unique<CImageDlg>(parent, image, isWFImage);
  return (int)dlg->DoModal();
}

int OpenImageDlg1Now(CWnd* parent, CEyeImage* image, int isIRImage)
{
  auto dlg = std::make_unique<CImageDlg1>(parent, image, isIRImage);
  return (int)dlg->DoModal();
}

int OpenImageDlg2Now(CWnd* parent, CEyeImage* image, int isIRImage)
{
  auto dlg = std::make_unique<CImageDlg2>(parent, image, isIRImage);
  return (int)dlg->DoModal();
}

int OpenImageDlg3Now(CWnd* parent, CEyeImage* image, CEyeImage* second)
{
  auto dlg = std::make_unique<CImageDlg3>(parent, image, second);
  return (int)dlg->DoModal();
}

}  // namespace

void RegisterImageReviewHooks()
{
  g_CircleVotingHook = FindPupilByHough;
  g_OpenImageDlgHook = OpenImageDlgNow;
  g_OpenImageDlg1Hook = OpenImageDlg1Now;
  g_OpenImageDlg2Hook = OpenImageDlg2Now;
  g_OpenImageDlg3Hook = OpenImageDlg3Now;
}
