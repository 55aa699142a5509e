// The display page's windows that the screen folders build, put on the window table at start-up.
#include "app/DisplayFactory.h"
#include "app/MainWnd.h"

#include "planner/PlanBigWnd.h"
#include "planner/PlannerWnd.h"
#include "screens/combined/WFCTAngleSumWnd.h"
#include "screens/combined/WFCTIolWnd.h"
#include "screens/combined/WFCTOUSumWnd.h"
#include "screens/combined/WFCTOrlithPtWnd.h"
#include "screens/combined/WFCTSumWnd.h"
#include "screens/combined/WFCTTorAliWnd.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "screens/topography/CTColorImgWnd.h"
#include "screens/topography/CTDoubleSumWnd.h"
#include "screens/topography/CTSingleCmpWnd.h"
#include "screens/topography/CTSingleSumWnd.h"
#include "screens/topography/CTSingleVrfWnd.h"
#include "screens/wavefront/LumoraSumWnd.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFDoubleSumWnd.h"
#include "screens/wavefront/WFMultiSumWnd.h"
#include "screens/wavefront/WFNearVisionSumWnd.h"
#include "screens/wavefront/WFQuenbyCmpWnd.h"
#include "screens/wavefront/WFQuenbyVfaWnd.h"
#include "screens/wavefront/WFSingleCmpWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "screens/wavefront/WFSingleSumWnd.h"

namespace {

// The makers here share one signature so that they fit the window table. Each picks from the
// request only the fields its screen needs, passes null exams on untested, and returns a window
// made with new that the caller has to delete. reviewIndex and averaging are read by this maker
// alone.
CWnd* MakeWFVerification(const DisplayRequest& r)
{
  return new CWFSingleVrfWnd(r.parent, r.rect, r.patient, r.wf[0], r.records, r.reviewIndex, r.averaging);
}
CWnd* MakeWFSummary(const DisplayRequest& r)
{
  return new CWFSingleSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.records, r.variant);
}
// The order of the two exams matters: wf[0] goes in as the first and wf[1] as the second, as in
// the other makers that take two.
CWnd* MakeWFComparison(const DisplayRequest& r)
{
  return new CWFSingleCmpWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.records);
}
CWnd* MakeWFBothEyes(const DisplayRequest& r)
{
  return new CWFDoubleSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.records);
}
// The screen keeps the second exam, a copy loaded for it alone.
CWnd* MakeWFDofComparison(const DisplayRequest& r)
{
  return new CWFDOFCWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.records);
}
// Both exams are copies loaded for the screen, which keeps them.
CWnd* MakeWFNearVision(const DisplayRequest& r)
{
  return new CWFNearVisionSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.variant, r.mode);
}
// This screen takes any number of exams, so it reads wfCount and wfList in place of the wf pair;
// the two must agree.
CWnd* MakeWFMultiSummary(const DisplayRequest& r)
{
  return new CWFMultiSumWnd(r.parent, r.rect, r.patient, r.wfCount, r.wfList, r.records);
}
CWnd* MakeWFQuenbySingle(const DisplayRequest& r)
{
  return new CWFSingleQuenbyWnd(r.parent, r.rect, r.patient, r.wf[0], r.records);
}
CWnd* MakeWFQuenbyComparison(const DisplayRequest& r)
{
  return new CWFQuenbyCmpWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.records);
}
CWnd* MakeWFQuenbyVisualFunction(const DisplayRequest& r)
{
  return new CWFQuenbyVfaWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.records);
}
CWnd* MakeWFQuenbyBothEyes(const DisplayRequest& r)
{
  return new CWFDoubleQuenbyWnd(r.parent, r.rect, r.patient, r.wf[0], r.wf[1], r.records);
}
// One of the makers that mix both kinds of exam, with wavefront before topography in the
// constructor.
CWnd* MakeLensOrder(const DisplayRequest& r)
{
  return new CLumoraSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0], r.records);
}
// The variant is the CT display's index: OnCloseIrisView sends the same k here that it used to
// choose the records, so the two have to match.
CWnd* MakeCTSummary(const DisplayRequest& r)
{
  return new CCTSingleSumWnd(r.parent, r.rect, r.patient, r.ct[0], r.records, r.variant);
}
CWnd* MakeCTVerification(const DisplayRequest& r)
{
  return new CCTSingleVrfWnd(r.parent, r.rect, r.patient, r.ct[0], r.records);
}
CWnd* MakeCTColorImage(const DisplayRequest& r)
{
  return new CCTColorImgWnd(r.parent, r.rect, r.patient, r.ct[0], r.records);
}
// Takes both topography exams, ct[0] first; the wavefront slots of the request are not looked at.
CWnd* MakeCTBothEyes(const DisplayRequest& r)
{
  return new CCTDoubleSumWnd(r.parent, r.rect, r.patient, r.ct[0], r.ct[1], r.records);
}
CWnd* MakeCTComparison(const DisplayRequest& r)
{
  return new CCTSingleCmpWnd(r.parent, r.rect, r.patient, r.ct[0], r.ct[1], r.records);
}
// The iris-imaging overlay: the display id that shows it comes as the variant.
CWnd* MakeIrisOverlay(const DisplayRequest& r)
{
  // Patient and records are not passed on, so a request for the overlay can leave both null. The
  // mode is 1 when the current CT display is 3 and 0 otherwise.
  auto* w = new CCTBrennAliWnd(r.parent, r.rect, r.ct[0], r.mode);
  // The ids are set after the constructor has run, so the constructor cannot rely on them, and
  // before ShowWindow, so they are in place once the window is shown. The variant is the shifted
  // id, 45 to 49, when the overlay opens from a CT display.
  w->m_DisplayId = r.variant;
  w->m_SubDisplay = r.subDisplay;
  w->ShowWindow(SW_SHOW);
  return w;
}

CWnd* MakeWFCTSummary(const DisplayRequest& r)
{
  return new CWFCTSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0], r.records, r.variant);
}

// Without a topography exam the screen opens on the wavefront exam alone.
CWnd* MakeWFCTAngle(const DisplayRequest& r)
{
  return new CWFCTAngleSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0], r.records);
}

CWnd* MakeOrlithAnalysis(const DisplayRequest& r)
{
  return new CWFCTOrlithWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0], r.records, r.variant);
}
CWnd* MakeOrlithPatient(const DisplayRequest& r)
{
  return new CWFCTOrlithPtWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0], r.records, r.variant);
}

CWnd* MakePlanner(const DisplayRequest& r)
{
  // odPairLoaded is reduced to exactly 1 or 0 for the constructor. Only the topography exam is
  // used here.
  return new CPlannerWnd(r.parent, r.rect, r.patient, r.ct[0], r.records, r.odPairLoaded ? 1 : 0);
}

// The view keeps its own copy of the patient's record for its screen saves.
CWnd* MakePlanView(const DisplayRequest& r)
{
  // The request may come without a DICOM record, and an empty one then takes its place. The
  // rectangle goes in by address and belongs to the request, which OpenPlanImage keeps as a local,
  // so the pointer is good only while that request exists.
  return new CPlanBigWnd(r.parent, &r.rect, r.dicomRecord ? *r.dicomRecord : DicomPatientRecord(), r.ct[0]);
}

CWnd* MakeToricCheck(const DisplayRequest& r)
{
  // This screen takes no display records, so the request's records have no effect on it.
  return new CWFCTTorAliWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0]);
}

// The other eye's exams come as a pair or not at all: the screen reads each eye's two together.
CWnd* MakeWFCTBothEyes(const DisplayRequest& r)
{
  // With wf[1] present but ct[1] null, other is false and both go in as null.
  const bool other = r.wf[1] && r.ct[1];
  // The first eye is less strict: ct[0] is dropped when wf[0] is missing, but wf[0] is passed even
  // without ct[0].
  return new CWFCTOUSumWnd(r.parent, r.rect, r.patient, r.wf[0], other ? r.wf[1] : nullptr, r.wf[0] ? r.ct[0] : nullptr,
                           other ? r.ct[1] : nullptr, r.records);
}

CWnd* MakeIolSelection(const DisplayRequest& r)
{
  return new CWFCTIolWnd(r.parent, r.rect, r.patient, r.wf[0], r.ct[0], r.records);
}

}  // namespace

// Fills the table that CreateDisplayWindow looks names up in, so it has to run before the first
// display is asked for. The names are plain strings that must match the callers' letter for
// letter, such as "CPlanBigWnd" in OpenPlanImage; the compiler cannot catch a difference. A new
// screen needs both a maker above and a line here.
void RegisterDisplayWindows()
{
  SetDisplayFactory("CWFSingleVrfWnd", &MakeWFVerification);
  SetDisplayFactory("CWFSingleSumWnd", &MakeWFSummary);
  SetDisplayFactory("CWFSingleCmpWnd", &MakeWFComparison);
  SetDisplayFactory("CWFDOFCWnd", &MakeWFDofComparison);
  SetDisplayFactory("CWFDoubleSumWnd", &MakeWFBothEyes);
  SetDisplayFactory("CWFMultiSumWnd", &MakeWFMultiSummary);
  SetDisplayFactory("CWFNearVisionSumWnd", &MakeWFNearVision);
  SetDisplayFactory("CWFSingleQuenbyWnd", &MakeWFQuenbySingle);
  SetDisplayFactory("CWFQuenbyCmpWnd", &MakeWFQuenbyComparison);
  SetDisplayFactory("CWFQuenbyVfaWnd", &MakeWFQuenbyVisualFunction);
  SetDisplayFactory("CWFDoubleQuenbyWnd", &MakeWFQuenbyBothEyes);
  SetDisplayFactory("CLumoraSumWnd", &MakeLensOrder);
  SetDisplayFactory("CCTSingleSumWnd", &MakeCTSummary);
  SetDisplayFactory("CCTSingleVrfWnd", &MakeCTVerification);
  SetDisplayFactory("CCTColorImgWnd", &MakeCTColorImage);
  SetDisplayFactory("CWFCTSumWnd", &MakeWFCTSummary);
  SetDisplayFactory("CWFCTOUSumWnd", &MakeWFCTBothEyes);
  SetDisplayFactory("CWFCTAngleSumWnd", &MakeWFCTAngle);
  SetDisplayFactory("CWFCTTorAliWnd", &MakeToricCheck);
  SetDisplayFactory("CWFCTOrlithWnd", &MakeOrlithAnalysis);
  SetDisplayFactory("CWFCTOrlithPtWnd", &MakeOrlithPatient);
  SetDisplayFactory("CWFCTIolWnd", &MakeIolSelection);
  SetDisplayFactory("CCTDoubleSumWnd", &MakeCTBothEyes);
  SetDisplayFactory("CCTSingleCmpWnd", &MakeCTComparison);
  SetDisplayFactory("CPlannerWnd", &MakePlanner);
  SetDisplayFactory("CPlanBigWnd", &MakePlanView);
  // OnOpenIrisView asks for this one by name and keeps the result in m_OverlayWnd, apart from
  // m_Display.
  SetDisplayFactory("CCTBrennAliWnd", &MakeIrisOverlay);
}
