#include "planner/MeasuredAstigmatism.h"

#include "exam/CTExam.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"

#include <algorithm>

namespace {

// Plus cylinder of a surface rescaled to the radius (a smaller one stays), to 0.01 D, and its axis.
void CylinderOf(CZernikeSurface surface, double radius, double& cylinder, int& axis)
{
  surface.RescaleToRadius(radius);
  double se = 0.0, sphere = 0.0;
  ZernikeToRefraction(0, surface, 1, se, sphere, cylinder, axis);
  cylinder = RoundToInt(cylinder * 100.0) * 0.01;
}

}  // namespace

void FillMeasuredAstigmatism(CCTExam& ct, const CWFExam* wf)
{
  CPreopToricData& p = ct.m_preopToric;
  if (ct.m_simKValid) {
    p.simKCyl = ct.m_simKCylinder;
    p.simKAxis = ct.m_steepAxis;
  }
  // The cornea's own optics (its wavefront), not its height: the sag surface's cylinder is about
  // 1/(n-1) times the corneal power cylinder.
  CylinderOf(ct.m_cornealWavefront, 2000.0, p.cornealWfCyl, p.cornealWfAxis);
  p.cornealCyl = p.cornealWfCyl;
  p.cornealAxis = p.cornealWfAxis;
  if (wf) {
    CylinderOf(wf->m_wavefront, std::min(2000.0, wf->m_wavefront.m_r), p.wfEntireCyl, p.wfEntireAxis);
    p.entireCyl = p.wfEntireCyl;
    p.entireAxis = p.wfEntireAxis;
  }
}
