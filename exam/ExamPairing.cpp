#include "exam/ExamPairing.h"

#include "exam/ExamHooks.h"

bool ExamsOfOneEye(const CExamHeader& wf, const CExamHeader& ct) { return wf.IsOD() == ct.IsOD(); }

CString OtherEyePairText(const CExamHeader& wf, const CExamHeader& ct)
{
  CString text;
  text.Format(L"The wavefront exam is of the %s eye and the topography exam of the %s eye.\n"
              L"Exams of different eyes are not paired.",
              wf.IsOD() ? L"right" : L"left", ct.IsOD() ? L"right" : L"left");
  return text;
}

void CopyLimbusFromCTExam(CWFExam& wf, const CCTExam& ct)
{
  CEyeImage& to = wf.m_eyeImage;
  const CEyeImage& from = ct.m_eyeImage;
  if (from.m_limbusMeanR != to.m_limbusMeanR || from.m_limbusMinR != to.m_limbusMinR ||
      from.m_limbusMaxR != to.m_limbusMaxR) {
    to.m_limbusMeanR = from.m_limbusMeanR;
    to.m_limbusMinR = from.m_limbusMinR;
    to.m_limbusMaxR = from.m_limbusMaxR;
    for (int i = 0; i < EYE_MERIDIANS; ++i) to.m_limbusR[i] = from.m_limbusR[i];
    // The two pictures are framed differently; the vertex is the common reference.
    to.m_limbusX = to.m_vertexX + (from.m_limbusX - from.m_vertexX);
    to.m_limbusY = to.m_vertexY + (from.m_limbusY - from.m_vertexY);
    // The angles are recomputed with the copied limbus, so its found flag comes first.
    to.m_limbusFound = from.m_limbusFound;

    CString& text = wf.m_header.resultText;
    const int cut = text.Find(L"\nAngle Kappa");
    text = cut >= 0 ? text.Left(cut) : CString();
    wf.ComputeAngleKappaAlpha();
    // A failed save is reported by the database layer; the copy stays in memory either way.
    SaveWFExamThroughHook(wf);
  }
  to.m_limbusFound = from.m_limbusFound;
}

void RemeasureAngleKappaAlpha(CExam& exam)
{
  CString& text = exam.m_header.resultText;
  int cut = text.Find(L"\nAngle Kappa");
  const int alpha = text.Find(L"\nAngle Alpha");
  if (cut < 0 || (alpha >= 0 && alpha < cut)) cut = alpha;
  if (cut >= 0) text = text.Left(cut);
  exam.ComputeAngleKappaAlpha();
}
