// The lens-selection decision of one eye's wavefront and topography pair: three Yes/No findings,
// the graded angle alpha, corneal astigmatism and corneal spherical aberration against the
// stored limits, and the ranked lens types the findings and the operator's answers point to.
#pragma once

#include "platform/base/String.h"

class CCTExam;
class CWFExam;
struct IolSelectionThresholds;

struct IolClassification {
  double alphaDistance = 0.0;  // mm
  double cornealHoaRms = 0.0;  // µm
  double cornealAstig = 0.0;  // D, 0 when not positive
  double cornealSA = 0.0;  // µm over the 6 mm zone
  int refractionNormal = 0;
  int cornealHoaPresent = 0;
  int internalHoaPresent = 0;
  int alphaClass = 0;  // 0 at or above the upper limit, 1 between, 2 below the lower
  int cornealHoaMeasured = 0;
  int cornealHoaAnswer = 0;  // the measured answer until box 376 or 377 sets it
  int astigPresent = 0;
  int saClass = 0;  // 0-4; every limit belongs to the class below it
  CString lensLines[4];
};

int IolAlphaClass(double alphaMm, const IolSelectionThresholds& limits);
int IolSAClass(double saMicrons, const IolSelectionThresholds& limits);
// 1 when none of the first six complaint grades is 2 or 3; starburst is not read.
int IolRefractionNormal(const CWFExam& wf);
// Every finding but the refraction answer; the lens lines are left as they are.
void ClassifyIolPair(const CWFExam& wf, const CCTExam& ct, const IolSelectionThresholds& limits, IolClassification& c);
// The four lines under "Lenses to Consider :" from the findings and the two answer boxes that
// override the measurement: refraction normal Yes and internal HOAs present Yes.
void UpdateIolLensLines(IolClassification& c, int refractionYes, int internalHoaYes);
