/*
 * Builds the detail display windows and plugs their creators into the summary screens. A creator
 * allocates its window, gives it the computed data or the surface, copies the display flags and
 * sets the title line, and only then makes buttons, because their pictures depend on the flags.
 * Images and curves computed beforehand can be handed in, which skips the costly optics. The
 * adapters in the unnamed namespace forward to the creators, and RegisterDetailDisplays stores
 * their addresses in the global hook pointers. The windows are returned as bare pointers, and
 * nothing here deletes them.
 */
#include "screens/detail/DetailDisplays.h"

#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "exam/LetterImage.h"
#include "exam/VisualStrehl.h"
#include "screens/detail/DOFCWnd.h"
#include "screens/detail/DOFWnd.h"
#include "screens/detail/EEFWnd.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/MTFWnd.h"
#include "screens/detail/MaskDlg.h"
#include "screens/detail/PSFWnd.h"
#include "screens/detail/RMSWnd.h"
#include "screens/detail/RSDWnd.h"
#include "screens/detail/SignalWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"

namespace {
// The type and the 3-D flag come as arguments because several displays do not take them from the
// record: the spot diagram, for instance, passes 4 and 0 whatever the record says.
void TakeFlags(CDispWnd& wnd, int type, int view3d, const CMapSettings& record)
{
  wnd.m_Type = type;
  wnd.m_Is3D = view3d;
  wnd.m_SmallButtons = record.normalSize;
}

// The adapters are needed because a pointer to a function returning CPSFWnd* does not convert to
// one returning CDispWnd*, although the window pointers themselves do. Default arguments are not
// part of a function's type either, so psf is passed explicitly.
CDispWnd* PsfDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                            int showR50, CPsf* psf)
{
  return CreatePsfDisplay(rect, parent, surface, record, showR50, psf);
}

CDispWnd* MtfDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  return CreateMtfDisplay(rect, parent, surface, record);
}

// The hook takes a finished curve, so a summary screen computes it beforehand and can reuse it
// when the display is built again.
CDispWnd* DofDisplayForHook(const RECT& rect, CWnd* parent, const Matrix<double>& defocus, const Matrix<double>& values,
                            const CMapSettings& record)
{
  return CreateDofDisplayOfCurve(rect, parent, defocus, values, record);
}

CDispWnd* DofComparisonForHook(const RECT& rect, CWnd* parent, const Matrix<double>& xA, const Matrix<double>& yA,
                               const Matrix<double>& xB, const Matrix<double>& yB, double seA, double seB)
{
  return CreateDofComparisonOfCurves(rect, parent, xA, yA, xB, yB, seA, seB);
}

CDispWnd* EefDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  return CreateEncircledEnergyDisplay(rect, parent, surface, record);
}

CDispWnd* LetterDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                               double indexValue, CPsf* letter)
{
  return CreateLetterDisplay(rect, parent, surface, record, indexValue, letter);
}

CDispWnd* RmsDisplayForHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  CRMSWnd* w = CreateRmsDisplay(rect, parent, surface, record);
  // Runs on the finished display, after its zoom buttons and any panel cells have been built.
  w->SetRange(1);
  return w;
}

void RmsRangeForHook(CDispWnd* w, int range)
{
  // The cast gives null for a null pointer or another kind of display, and the call then does
  // nothing.
  if (auto* rms = dynamic_cast<CRMSWnd*>(w)) rms->SetRange(range);
}

void RmsCompactForHook(CDispWnd* w, int compact)
{
  // Changes the flag only; no repaint is requested here.
  if (auto* rms = dynamic_cast<CRMSWnd*>(w)) rms->detailsHidden = compact ? 1 : 0;
}
}  // namespace

CPSFWnd* CreatePsfDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                          int showR50, CPsf* psf)
{
  auto* w = new CPSFWnd(rect, parent);
  // A PSF handed in is moved out of the caller's object, which should be treated as given up
  // afterwards. The surface and record.energyCircleAt are then not read, so the PSF must already
  // match both.
  if (psf)
    w->psf = std::move(*psf);
  else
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
  // The window keeps a pointer to the exam but its own copy of the surface. The exam must
  // therefore outlive the window's use of it, while a later refit of exam.m_wavefront does not
  // reach the copy.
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
  // Taken from the exam's highest peak at this moment; the exam itself is kept by pointer and must
  // outlive its use by the window.
  w->amplitudeShift = SignalAmplitudeShift(exam.m_highestPeak);
  w->CreateZoomButtons();
  return w;
}

CEEFWnd* CreateEncircledEnergyDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                       const CMapSettings& record)
{
  auto* w = new CEEFWnd(rect, parent);
  // The PSF is computed with the same centring setting as the Point Spread Function display, so
  // both start from the same data.
  ComputePsf(surface, w->psf, record.energyCircleAt);
  TakeFlags(*w, 13, 0, record);
  w->m_TypeLines[0] = L"Encircled Energy Function";
  return w;
}

CLtrWnd* CreateLetterDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                             double indexValue, CPsf* letter)
{
  auto* w = new CLtrWnd(rect, parent);
  w->indexValue = indexValue;
  // As with the PSF, a finished image is moved in and the record's letter, size and rotation are
  // ignored, so the image must have been made with them.
  if (letter)
    w->psf = std::move(*letter);
  else
    ComputeLetterImage(surface, w->psf, record.letterType, record.letterSize, record.letterRotation);
  TakeFlags(*w, 14, record.view3d, record);
  w->m_TypeLines[0] = L"Letter";
  w->CreateZoomButtons();
  return w;
}

CMTFWnd* CreateMtfDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  auto* w = new CMTFWnd(rect, parent);
  ComputeMtf(surface, w->mtf);
  TakeFlags(*w, 15, record.view3d, record);
  w->contrastLayout = 0;
  w->m_TypeLines[0] = L"Modulation Transfer Function";
  w->radialAverage = record.showRadialAverage ? 1 : 0;
  // A damaged record's meridian still names one of the 180.
  w->angle = MtfMeridian(record.mtfMeridian);
  // Only the flat curve along one meridian has an angle to choose. The angle is set before this so
  // that it is in place when the slider is created.
  if (!record.view3d && !w->radialAverage) w->CreateAngleSlider();
  return w;
}

CDOFWnd* CreateDofDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& examSurface, const CMapSettings& record,
                          Matrix<double>& curveX, Matrix<double>& curveY)
{
  // Only curveX is tested, and both matrices are filled together. A caller whose surface has
  // changed must empty curveX, or the old curve is shown again.
  if (curveX.GetCount() == 0) ComputeThroughFocusVisualStrehl(examSurface, curveX, curveY);
  return CreateDofDisplayOfCurve(rect, parent, curveX, curveY, record);
}

CDOFWnd* CreateDofDisplayOfCurve(const RECT& rect, CWnd* parent, const Matrix<double>& defocus,
                                 const Matrix<double>& values, const CMapSettings& record)
{
  auto* w = new CDOFWnd(rect, defocus, values, parent);
  w->m_Type = 61;
  // Must precede CreateAbsRelButton, since the switch button's picture is chosen by the
  // normal-size flag. The 3-D flag is left as constructed.
  w->m_SmallButtons = record.normalSize;
  w->m_TypeLines[0] = L"Through-focus VSOTFa";
  w->CreateAbsRelButton();
  return w;
}

CDOFCWnd* CreateDofComparisonDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surfaceA,
                                     const CZernikeSurface& surfaceB, double seA, double seB)
{
  // These matrices end with this call, so the window has to take what it needs from them while it
  // is being constructed.
  Matrix<double> xA, yA, xB, yB;
  ComputeThroughFocusVisualStrehl(surfaceA, xA, yA);
  ComputeThroughFocusVisualStrehl(surfaceB, xB, yB);
  return CreateDofComparisonOfCurves(rect, parent, xA, yA, xB, yB, seA, seB);
}

CDOFCWnd* CreateDofComparisonOfCurves(const RECT& rect, CWnd* parent, const Matrix<double>& xA, const Matrix<double>& yA,
                                      const Matrix<double>& xB, const Matrix<double>& yB, double seA, double seB)
{
  // Each spherical equivalent must stay paired with its own curve: seA places xA and yA, seB
  // places xB and yB. No record is passed, so the flags other than the type keep their constructed
  // values.
  auto* w = new CDOFCWnd(rect, xA, yA, xB, yB, seA, seB, parent);
  w->m_Type = 62;
  w->m_TypeLines[0] = L"Through-focus VSOTFa Comparison";
  return w;
}

CRMSWnd* CreateRmsDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record)
{
  auto* w = new CRMSWnd(rect, parent);
  w->detailsHidden = record.rmsMode ? 1 : 0;
  // The record's type is kept because two type numbers share this creator. The flags must be set
  // before the m_Is3D tests below.
  TakeFlags(*w, record.type, record.view3d, record);
  w->m_TypeLines[0] = L"Root Mean Square";
  w->surface = surface;
  w->tableMode = record.splitView ? 1 : 0;
  // Three layouts follow from two flags: 3-D columns get neither the details button nor panel
  // cells, a flat split view is the table with its button, and a flat view without the split gets
  // the panels. The button is passed the opposite of detailsHidden, so it starts out matching what
  // is shown.
  if (!w->m_Is3D && w->tableMode) w->CreateDetailsButton(!w->detailsHidden);
  w->CreateZoomButtons();
  // The panels' discs are the display's computation, done with the building, not its painting.
  if (!w->m_Is3D && !w->tableMode) w->PanelCells();
  return w;
}

// Has to run before a summary screen calls through these pointers. The spot diagram, the point
// profiles and CreateDofDisplay have no hook here and are reached by calling their creators
// directly.
void RegisterDetailDisplays()
{
  g_PsfDisplayCreator = &PsfDisplayForHook;
  g_MtfDisplayCreator = &MtfDisplayForHook;
  g_DofDisplayCreator = &DofDisplayForHook;
  g_DofComparisonCreator = &DofComparisonForHook;
  g_EefDisplayCreator = &EefDisplayForHook;
  g_LetterDisplayCreator = &LetterDisplayForHook;
  g_RmsDisplayCreator = &RmsDisplayForHook;
  g_RmsRangeSetter = &RmsRangeForHook;
  g_RmsCompactSetter = &RmsCompactForHook;
  SetMaskDialogHook(&RunMaskDialog);
}
