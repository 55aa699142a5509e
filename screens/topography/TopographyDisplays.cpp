#include "screens/topography/TopographyDisplays.h"

#include "display/EyeWnd.h"
#include "exam/CTExam.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/RefSurfaceDlg.h"
#include "settings/MapSettings.h"

namespace {

// A 2-D axial map and nothing over it but the eye image the record asks for; the scale takes the
// exam's apex value as its automatic middle.
CDispWnd* BuildAxialChild(const RECT& rect, CWnd* parent, CCTExam* exam, CMapSettings& record)
{
  if (!exam) return nullptr;
  record.type = MAP_AXIAL;
  record.view3d = 0;
  CTChildChoices choices;
  choices.normalSize = 1;
  CDispWnd* child = BuildCTChild(rect, parent, exam, record, exam->m_cornealWavefront, exam->m_cornealWavefront.m_r, choices);
  auto* w = dynamic_cast<CEyeWnd*>(child);
  if (!w) return child;
  w->m_ShowMap = 1;
  w->m_ShowNumbers = w->m_ShowPupil = w->m_ShowLimbus = w->m_ShowVertex = 0;
  w->m_ShowSimKLines = w->m_ShowSimKAxes = 0;
  w->m_BlendMap = 0;
  const double middle = CTScaleMiddle(record, CTAutoMiddle(*exam, record));
  SetCTColorScale(*w, record, middle, CTScaleStep(record, CTMapSpan(*w, middle, record)));
  return w;
}

}  // namespace

void RegisterTopographyDisplays()
{
  SetRefSurfaceDialogHook(&RunRefSurfaceDialog);
  g_AxialChildCreator = &BuildAxialChild;
}
