// The header panels of the near vision screen: far, with its refraction, and simulated near.
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

void CSumWnd::DrawFarInfo(CWFExam* exam, int left, int top, int right, int bottom)
{
  if (!exam) return;
  // With 17 lines to the panel a height of 340 px gives v = 20, a header frame of 57 px and, below
  // it, the box for the refraction.
  StampedPanel P(m_MemDC, CRect(left, top, right, bottom), m_u, 17.0, 1.375);
  const int headerBottom = P.y0 + 15 + RoundToInt(P.e / 1.5);
  DrawRect(m_MemDC, CRect(P.x0, P.y0, P.x1, P.y0 + P.e), P.frame, (COLORREF)-1);
  // The stamp starts a blank after the eye's box: from inside it, " FAR" read on from "OD".
  P.Eye(exam->m_header, CRect(P.x0 + 10, P.y0 + 15, P.x0 + 6 + P.wOS, headerBottom));
  P.Stamp(exam->m_header, L" FAR", CRect(P.x0 + 10 + P.wOS, P.y0 + 15, P.x1 - 10, headerBottom));
  DrawRect(m_MemDC, P.box, P.frame, (COLORREF)-1);
  const int L = RoundToInt(1.62 * P.v);
  const int t = P.box.top - 5 + RoundToInt((P.y1 - P.box.top) / 2.3);
  P.Text(L" Halden Refraction FAR", CRect(P.x0 + 10, t, P.x1 - 10, t + L), &P.large, P.c.text, 1);
  double sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  // The refraction is taken at a radius of 2000 µm, a 4 mm zone, and rounded to eighths unless the
  // settings ask for hundredths.
  WFRefraction(*exam, 2000.0, true, sphere, cylinder, axis);
  P.Text(FormatShown(L"%+.2f D %+.2f D x %i\u00B0 ", sphere, cylinder, axis), CRect(P.x0 + 10, t + L + 5, P.x1 - 10, t + 2 * L + 5),
         &P.large, WFGradeColor(*exam, P.c), 1);
}

void CSumWnd::DrawNearInfo(CWFExam* exam, int left, int top, int right, int bottom)
{
  if (!exam) return;
  // This panel is all header, so it counts 3 lines: 60 px of height give the same type size as a
  // 340 px far panel.
  StampedPanel P(m_MemDC, CRect(left, top, right, bottom), m_u, 3.0, 1.375);
  const int headerBottom = P.y0 + 15 + RoundToInt(P.h / 1.5);
  DrawRect(m_MemDC, CRect(P.x0, P.y0, P.x1, P.y1), P.frame, (COLORREF)-1);
  P.Eye(exam->m_header, CRect(P.x0 + 10, P.y0 + 15, P.x0 + 6 + P.wOS, headerBottom));
  P.Stamp(exam->m_header, L" SIMULATED NEAR", CRect(P.x0 + 10 + P.wOS, P.y0 + 15, P.x1 - 10, headerBottom));
}
