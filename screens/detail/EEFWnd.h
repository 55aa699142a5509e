// The encircled energy of a point spread function: the share of the light within 0 to 50
// arcminutes of its centre, with guides every ten arcminutes and the R50 radius marked.
#pragma once

#include "display/DispWnd.h"
#include "exam/Psf.h"

class CEEFWnd : public CDispWnd {
public:
  using CDispWnd::CDispWnd;
  ~CEEFWnd() override;

  CPsf psf;

  void RepaintMemDC() override;

private:
  void DrawCurve();
};
