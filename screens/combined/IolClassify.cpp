/*
 * Grades an exam pair against selection limits and turns the grades into up to four lens
 * suggestions. ClassifyIolPair fills the measured values and classes from copies of the exam
 * surfaces; UpdateIolLensLines must follow, since it reads those classes together with two yes/no
 * answers given by the caller. IolRefractionNormal works separately, from the wavefront exam's
 * grades alone.
 */
#include "screens/combined/IolClassify.h"

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "exam/ZernikeSurface.h"
#include "settings/IolSelectionThresholds.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCommonRadius = 4000.0;  // µm
constexpr double kSARadius = 3000.0;  // µm: the 6 mm zone
constexpr int kFirstHighOrderTerm = 6;
constexpr int kPrimarySphericalTerm = 12;

double HighOrderRms(const CZernikeSurface& s)
{
  double sum = 0.0;
  for (int i = kFirstHighOrderTerm; i < ZERNIKE_TERMS; ++i) {
    const double c = s.GetCoefficient(i);
    sum += c * c;
  }
  return std::sqrt(sum);
}

}  // namespace

// A larger distance gives a lower class: 0 from the upper limit on, 2 below the lower one, and 1
// between, the lower limit included.
int IolAlphaClass(double alphaMm, const IolSelectionThresholds& limits)
{
  if (alphaMm >= limits.AlphaUpper()) return 0;
  return alphaMm < limits.AlphaLower() ? 2 : 1;
}

// The first limit not exceeded decides, so the four limits must ascend; a value above them all
// gives 4.
int IolSAClass(double saMicrons, const IolSelectionThresholds& limits)
{
  for (int k = 0; k < 4; ++k)
    if (saMicrons <= limits.SA(k)) return k;
  return 4;
}

// A single grade of 2 or 3 among the six makes the result 0.
int IolRefractionNormal(const CWFExam& wf)
{
  const int grades[6] = {wf.m_myopicShiftGrade, wf.m_hyperopicShiftGrade, wf.m_astigmatismChangeGrade,
                         wf.m_comaGrade,        wf.m_sphericalAberrationGrade, wf.m_secondaryAstigmatismGrade};
  return std::none_of(std::begin(grades), std::end(grades), [](int g) { return g == 2 || g == 3; }) ? 1 : 0;
}

void ClassifyIolPair(const CWFExam& wf, const CCTExam& ct, const IolSelectionThresholds& limits, IolClassification& c)
{
  // No larger than either surface, so both can be subtracted on one radius.
  const double Rc = std::min(std::min(kCommonRadius, ct.m_cornealWavefront.m_r), wf.m_wavefront.m_r);
  CZernikeSurface cornea = ct.m_cornealWavefront, total = wf.m_wavefront;
  cornea.RescaleToRadius(Rc);
  total.RescaleToRadius(Rc);
  CZernikeSurface internal = total;
  internal.Subtract(cornea);

  c.cornealHoaRms = HighOrderRms(cornea);
  c.cornealHoaPresent = c.cornealHoaRms >= limits.CornealHoa() ? 1 : 0;
  c.internalHoaPresent = HighOrderRms(internal) >= limits.InternalHoa() ? 1 : 0;
  // Scaled from µm to mm, the unit of the limits: 350 becomes 0.35.
  c.alphaDistance = wf.m_header.angleAlpha.distance * 0.001;
  c.alphaClass = IolAlphaClass(c.alphaDistance, limits);
  c.cornealHoaMeasured = c.cornealHoaAnswer = c.cornealHoaPresent != 0 ? 1 : 0;
  const double cylinder = ct.m_refractiveCylinder;
  c.astigPresent = limits.Astigmatism() <= cylinder ? 1 : 0;
  c.cornealAstig = cylinder > 0.0 ? cylinder : 0.0;
  // Taken afresh from the exam, because the cornea above is already rescaled to Rc.
  CZernikeSurface sa = ct.m_cornealWavefront;
  sa.RescaleToRadius(kSARadius);
  c.cornealSA = sa.GetCoefficient(kPrimarySphericalTerm);
  c.saClass = IolSAClass(c.cornealSA, limits);
}

// The first matching case wins, so alpha distance outranks corneal aberrations, and these outrank
// astigmatism.
void UpdateIolLensLines(IolClassification& c, int refractionYes, int internalHoaYes)
{
  static const wchar_t* const kSALenses[4] = {L"Spherical IOL", L"Advanced Balance Curve IOL",
                                              L"Advanced Balance Curve IOL or Aspheric IOL", L"Aspheric IOL"};
  // Class 4 shares the last lens with class 3; the clamp keeps the index inside the array.
  const CString saLens = kSALenses[std::clamp(c.saClass, 0, 3)];
  CString* l = c.lensLines;
  // The astigmatism list keeps its fourth line: it only ever holds the empty string.
  const CString fourth = l[3];
  for (CString& line : c.lensLines) line = CString();
  if (refractionYes || !internalHoaYes) {
    l[0] = L"   None";
  } else if (c.alphaClass == 0) {
    l[0] = L"   Spherical IOL";
  } else if (c.alphaClass == 1) {
    l[0] = L"1. Advanced Balance Curve IOL";
    l[1] = L"2. Spherical IOL";
  } else if (c.cornealHoaMeasured == 1 || c.cornealHoaAnswer == 1) {
    l[0] = L"1. MonoFocal Non-Toric IOL";
    l[1] = L"2. " + saLens;
  } else if (c.astigPresent != 0) {
    l[0] = L"1. Toric Premium IOL";
    l[1] = L"2. Toric IOL";
    l[2] = L"4. " + saLens;
    l[3] = fourth;
  } else {
    l[0] = L"1. Premium IOL";
    l[1] = L"2. MonoFocal Non-Toric IOL";
    l[2] = L"3. " + saLens;
  }
}
