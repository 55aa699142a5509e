#include "screens/detail/DetailDisplays.h"

#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "exam/LetterImage.h"
#include "screens/detail/EEFWnd.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MaskDlg.h"
#include "screens/detail/PSFWnd.h"
#include "screens/detail/RMSWnd.h"
#include "screens/detail/RSDWnd.h"
#include "screens/detail/SignalWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"

namespace {
void TakeFlags(CDispWnd& wnd, int type, int view3d, const CMapSettings& record)
{
  wnd.m_Type = type;
  wnd.m_Is3D = view3d;
  wnd.m_SmallButtons = record.normalSize;
}

CDispWnd* PsfDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                            int showR50)
{
  return CreatePsfDisplay(rect, parent, surface, record, showR50);
}

CDispWnd* RmsDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  CRMSWnd* w = CreateRmsDisplay(rect, parent, surface, record);
  w->SetRange(1);
  return w;
}
}  // namespace

CPSFWnd* CreatePsfDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                          int showR50)
{
  auto* w = new CPSFWnd(rect, parent);
  ComputePsf(surface, w->psf, record.energyCircleAt);
  TakeFlags(*w, record.type, record.view3d, record);
  w->m_TypeLines[0] = L"Point Spread Function";
  w->showR50 = showR50;
  w->CreateZoomButtons();
  return w;
}

CRSDWnd* CreateSpotDiagram(const RECT& rect, CWnd* parent, CWFExam& exam, const CMapSettings& record)
{
  auto* w = new CRSDWnd(rect, parent);
  TakeFlags(*w, 4, 0, record);
  w->m_TypeLines[0] = L"Retinal Spot Diagram";
  w->exam = &exam;
  w->surface = exam.m_wavefront;
  w->CreateZoomButtons();
  return w;
}

CSignalWnd* CreateSignalPlot(const RECT& rect, CWnd* parent, CWFExam& exam, const CMapSettings& record, int horizontal)
{
  auto* w = new CSignalWnd(rect, parent);
  TakeFlags(*w, 3, 0, record);
  w->m_TypeLines[0] = horizontal ? L"Horizontal Point Profile" : L"Vertical Point Profile";
  w->exam = &exam;
  w->horizontal = horizontal;
  w->amplitudeShift = SignalAmplitudeShift(exam.m_highestPeak);
  w->CreateZoomButtons();
  return w;
}

CEEFWnd* CreateEncircledEnergyDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                       const CMapSettings& record)
{
  auto* w = new CEEFWnd(rect, parent);
  ComputePsf(surface, w->psf, record.energyCircleAt);
  TakeFlags(*w, 13, 0, record);
  w->m_TypeLines[0] = L"Encircled Energy Function";
  return w;
}

CLtrWnd* CreateLetterDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                             double indexValue)
{
  auto* w = new CLtrWnd(rect, parent);
  w->indexValue = indexValue;
  ComputeLetterImage(surface, w->psf, record.letterType, record.letterSize, record.letterRotation);
  TakeFlags(*w, 14, record.view3d, record);
  w->m_TypeLines[0] = L"Letter";
  w->CreateZoomButtons();
  return w;
}

CRMSWnd* CreateRmsDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  auto* w = new CRMSWnd(rect, parent);
  w->detailsHidden = record.rmsMode ? 1 : 0;
  TakeFlags(*w, record.type, record.view3d, record);
  w->m_TypeLines[0] = L"Root Mean Square";
  w->surface = surface;
  w->tableMode = record.splitView ? 1 : 0;
  if (!w->m_Is3D && w->tableMode) w->CreateDetailsButton(!w->detailsHidden);
  w->CreateZoomButtons();
  return w;
}

void RegisterDetailDisplays()
{
  g_PsfDisplayCreator = &PsfDisplayForHook;
  g_RmsDisplayCreator = &RmsDisplayForHook;
  SetMaskDialogHook(&RunMaskDialog);
}
