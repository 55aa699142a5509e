#include "screens/summary/PanelText.h"

#include "database/Database.h"
#include "database/Physician.h"
#include "display/MemWnd.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <algorithm>

int PanelTextWidth(CDC& dc, CFont* font, const CString& text)
{
  CFont* old = dc.SelectObject(font);
  const int w = dc.GetTextExtent(text).cx;
  dc.SelectObject(old);
  return w;
}

int NextNotePiece(CDC& dc, CFont* font, const CString& text, int width, NoteCut cut, int minKeep)
{
  const int length = text.GetLength();
  const std::wstring& s = text.str();
  for (int n = 1; n <= length; ++n) {
    if (s[n - 1] == L'\n') return n;
    if (PanelTextWidth(dc, font, CString(L" " + s.substr(0, n) + L" ")) <= width) continue;
    if (cut != NoteCut::ToBlank) return n;
    int k = n;
    while (k > minKeep && s[k - 1] != L' ') --k;
    if (k > minKeep || (k == minKeep && s[k - 1] == L' ')) return k;
    // No blank to go back to: break the word after its last character that fits.
    return std::min(std::max(n - 1, minKeep), length);
  }
  return length;
}

std::vector<CString> WrapNote(CDC& dc, CFont* font, const CString& text, int width, NoteCut cut, int maxLines)
{
  std::vector<CString> lines;
  std::wstring rest = text.str();
  while (!rest.empty() && (cut == NoteCut::Unlimited || (int)lines.size() < maxLines)) {
    const int n = NextNotePiece(dc, font, CString(rest), width, cut);
    lines.emplace_back(rest.substr(0, n));
    rest.erase(0, n);
  }
  return lines;
}

PanelColors::PanelColors()
    : text(g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255)),
      dim(g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64)),
      red(RGB(255, 0, 0)),
      yellow(g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0)),
      green(RGB(0, 255, 0))
{
}

COLORREF WFGradeColor(const CWFExam& x, const PanelColors& colors)
{
  const int grades[6] = {x.m_myopicShiftGrade, x.m_hyperopicShiftGrade,      x.m_astigmatismChangeGrade,
                         x.m_comaGrade,        x.m_sphericalAberrationGrade, x.m_secondaryAstigmatismGrade};
  const int worst = *std::max_element(grades, grades + 6);
  return worst >= 3 ? colors.red : worst == 2 ? colors.yellow : colors.green;
}

void WFRefraction(const CWFExam& exam, double radius, bool roundEighth, double& sphere, double& cylinder, int& axis,
                  double* shownRadius)
{
  CZernikeSurface s = exam.m_wavefront;
  s.RescaleToRadius(radius);
  double se = 0.0;
  ZernikeToRefraction(g_Settings.vertexDistance, s, g_Settings.plusCylinder, se, sphere, cylinder, axis);
  if (roundEighth && g_Settings.roundToHundredth == 0) {
    sphere = RoundToEighth(sphere);
    cylinder = RoundToEighth(cylinder);
  }
  if (shownRadius) *shownRadius = s.m_r;
}

double WFMaskRms(const CWFExam& exam, int maskType)
{
  int mask[ZERNIKE_TERMS] = {};
  SetMask(mask, maskType);
  CZernikeSurface s = exam.m_wavefront;
  for (int i = 0; i < ZERNIKE_TERMS; ++i)
    if (i < 3 || !mask[i]) s.m_c[i] = 0.0;
  return s.GetTotalRms();
}

CString WFMaskName(int maskType)
{
  int mask[ZERNIKE_TERMS] = {};
  SetMask(mask, maskType);
  CString name;
  GetMaskName(GetMaskType(mask), name);
  return name;
}

bool WFClinicName(const CWFExam& exam, CString& name)
{
  const CClinic* c = theDatabase.FindClinic(exam.m_header.clinicId);
  if (c) name = DecodeNonLatinName(c->name);
  return c != nullptr;
}

bool WFPhysicianName(const CWFExam& exam, CString& name)
{
  const CPhysician* p = theDatabase.FindPhysician(exam.m_header.physicianId);
  if (p) name = DecodeNonLatinName(p->GetFullName());
  return p != nullptr;
}

bool WFOperatorName(const CWFExam& exam, CString& name)
{
  const COperator* o = theDatabase.FindOperator(exam.m_header.operatorId);
  if (o) name = DecodeNonLatinName(o->GetFullName());
  return o != nullptr;
}

CString WFEyeText(int eye) { return eye == 1 || eye == 4 ? L"OD " : eye == 2 || eye == 3 ? L"OS " : L" "; }
