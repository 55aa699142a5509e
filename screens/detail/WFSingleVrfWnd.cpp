/*
 * Steps through the scan points of one wavefront exam, lets the user accept or reject them and
 * shows the effect on the fit. Four cells hold the eye image, a spot diagram or map, and the X and
 * Y detector readings; a column at the right holds the exam summary. The exam itself keeps the
 * selection: commands change its current shot and point, and UpdatePointViews then refreshes what
 * depends on them. Accepting a point or editing the pupil instead runs Process and
 * ApplyExamSideFile, redraws, and saves a stored exam. One timer drives either the defocus sweep
 * or the animated scan. The cells are built from the map settings records, with m_Active naming
 * the cell to build.
 */
#include "screens/detail/WFSingleVrfWnd.h"

#include "database/Database.h"
#include "database/ExamSourceLists.h"
#include "database/SelectImgDlg.h"
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "exam/Indices.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "foundation/Helpers.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/RSDWnd.h"
#include "screens/detail/SignalWnd.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Shared by the sweep and the animated scan, so the two cannot run together: whichever starts must
// first clear the other's flag.
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriod = 20;  // ms

// Pictures by screen width: 1,920, 1,600, any other.
const int kRejectPictures[3] = {183, 182, 181};
const int kAcceptPictures[3] = {180, 179, 178};
const int kNextPictures[3] = {162, 161, 160};
const int kPreviousPictures[3] = {165, 164, 163};
const int kSecondShotPictures[3] = {249, 248, 247};
const int kFirstShotPictures[3] = {246, 245, 244};

// The arrays run from the widest screen down: for the reject button a width of 1,920 gives 183,
// 1,600 gives 182 and 1,280 gives 181.
int PictureFor(const int (&ids)[3], int screenWidth)
{
  return screenWidth == 1920 ? ids[0] : screenWidth == 1600 ? ids[1] : ids[2];
}

void SetWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }

// The state is stored even without a window; the repaint needs one, and the shot buttons have none
// when the exam has a single shot.
void EnableButton(CBtn& button, bool enabled)
{
  button.m_Enabled = enabled ? 1 : 0;
  if (button.GetSafeHwnd()) button.Repaint();
}

}  // namespace

// The grade comes from the mean and the standard deviation of the filled map, so the map has to be
// computed before this is called.
CString OpacityGradeText(const CSquareMap& map)
{
  double mean = 0.0, sd = 0.0;
  map.GetMeanAndSD(mean, sd);
  CString text;
  text = FormatShown(L"Grade = %.1f", OpacityGrade(mean, sd));
  return text;
}

CWFSingleVrfWnd::CWFSingleVrfWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* exam,
                                 CMapSettings* records, int seriesIndex, int averagingFlag)
    : CSumWnd(parent, rect, patient, records), exam(exam), averagingFlag(averagingFlag), seriesIndex(seriesIndex)
{
  Construct();
}

// The test window has no patient, takes no source exams for the image choice and does not save to
// the database. m_testWindow is set in the initialiser list because Construct already branches on
// it.
CWFSingleVrfWnd::CWFSingleVrfWnd(TestWindow, CWnd* parent, const RECT& rect, CWFExam* exam, CMapSettings* records)
    : CSumWnd(parent, rect, nullptr, records), exam(exam), m_testWindow(1)
{
  m_NoHeader = 1;
  Construct();
}

// The timer stops first, then the buttons' windows go; those that were not created have no handle
// and are skipped.
CWFSingleVrfWnd::~CWFSingleVrfWnd()
{
  StopTimers();
  for (CBtn* b : {&firstShotButton, &secondShotButton, &previousPointButton, &nextPointButton, &acceptPointButton,
                  &rejectPointButton})
    if (b->GetSafeHwnd()) b->DestroyWindow();
}

// The order matters: the layout gives the rectangles for the cells, the selection must stand at
// the first point before the cells draw it, and the buttons come last because they cut their areas
// out of m_Rgn.
void CWFSingleVrfWnd::Construct()
{
  SetWaitCursor();
  ComputeLayout();

  if (!m_testWindow) {
    const int eye = exam->m_header.eye;
    const bool od = eye == 1 || eye == 4;
    // The clamp bounds the memcpy below: a negative count copies nothing and a large one stops at
    // kMaxSourceExams.
    const int count = std::clamp(od ? g_BothEyeSourceCountOD : g_BothEyeSourceCountOS, 0, kMaxSourceExams);
    examGuidCount = count;
    std::memcpy(examGuids, od ? g_BothEyeSourceIdsOD : g_BothEyeSourceIdsOS, sizeof(GUID) * count);
    // With source exams to choose an image from, the eye image and the second cell start with the
    // scan points on and the pupil, vertex and limbus marks off.
    if (examGuidCount > 0)
      for (int i = 0; i < 2; ++i) {
        CMapSettings& r = m_pMapSettings[i];
        r.showPupil = 0;
        r.showVertex = 0;
        r.showLimbus = 0;
        r.showScanPoints = 1;
        r.translucent = 0;
      }
  }

  exam->m_currentShot = 0;
  exam->m_currentPoint = 0;
  exam->m_points.GetFirst();
  sweepDirection = 1;
  sweepStep = 0;
  sweepTimer = 0;
  stepTimer = 0;
  m_Active = -1;

  CreateChildren();

  // The first full paint happens while m_Rgn still includes the places of the buttons, so the
  // background under them is drawn once.
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);

  CreateButtons();
  SetArrowCursor();
}

// Three equal columns under a header of 9% of the height, with margins of 1%. In a 1920 x 1080
// window m is 10.8, w 625.6, T 108 and h 475.2, so cell 0 is (11, 108)-(636, 583) and the summary
// column runs from x = 1284 to 1909. Edges are rounded last, so rounding errors do not add up
// across columns.
void CWFSingleVrfWnd::ComputeLayout()
{
  const double W = m_w, H = m_h, m = 0.01 * H;
  const double w = (W - 4 * m) / 3, T = 0.09 * H + m, h = (H - T - 2 * m) / 2;
  auto rect = [](double l, double t, double r, double b) {
    return CRect(RoundToInt(l), RoundToInt(t), RoundToInt(r), RoundToInt(b));
  };
  m_Rect[0] = rect(m, T, m + w, T + h);
  m_Rect[1] = rect(m, T + h + m, m + w, T + 2 * h + m);
  m_Rect[2] = rect(2 * m + w, T, 2 * m + 2 * w, T + h);
  m_Rect[3] = rect(2 * m + w, T + h + m, 2 * m + 2 * w, T + 2 * h + m);
  m_Rect[4] = rect(3 * m + 2 * w, T, 3 * m + 3 * w, T + 2 * h + m);
  // The enlarged cell covers the first two columns and both rows; the summary column stays visible
  // beside it.
  m_LargeRect = rect(m, T, 2 * m + 2 * w, T + 2 * h + m);

  m_labelFont = std::make_unique<CMFont>(RoundToInt(2 * m * 1.1), 400, L"Arial");
  // The font must be selected while the sample texts are measured, and the old one put back
  // because the window owns this font and will delete it.
  CFont* old = m_MemDC.SelectObject(m_labelFont.get());
  const int x0 = RoundToInt(0.01 * W), top = RoundToInt(0.06 * H), bottom = RoundToInt(0.09 * H);
  CRect measured(0, 0, 0, 0);
  // Sample texts with three digits fix the width of both boxes, so the labels keep their places as
  // the numbers change.
  m_MemDC.DrawText(L" Point 000", &measured, DT_CALCRECT | DT_SINGLELINE);
  pointLabelRect = CRect(x0, top, x0 + measured.Width(), bottom);
  measured = CRect(0, 0, 0, 0);
  m_MemDC.DrawText(L"          000 Points Rejected", &measured, DT_CALCRECT | DT_SINGLELINE);
  rejectedLabelRect = CRect(pointLabelRect.right, top, pointLabelRect.right + measured.Width(), bottom);
  m_MemDC.SelectObject(old);
}

CMapSettings* CWFSingleVrfWnd::GetActiveMapSettings() { return RecordOfActiveCell(4); }

// The result can be null, as for an exam without points, so callers check it.
CScanPoint* CWFSingleVrfWnd::CurrentPoint() const { return exam->m_points.GetAt(exam->m_currentPoint); }

// Null when the second cell shows something else or is absent because another cell is enlarged.
// The cast has no check at run time: it relies on type 4 being built by CreateSpotDiagram, so a
// changed type needs its display rebuilt before this is called.
CRSDWnd* CWFSingleVrfWnd::SpotDiagram() const
{
  return m_pMapSettings[1].type == 4 && m_pDispWnd[1] ? static_cast<CRSDWnd*>(m_pDispWnd[1]) : nullptr;
}

// An enlarged cell, normalSize 0, is built alone and the first one found wins. m_Active is used as
// the loop's cursor and is left on that cell, or on 3 when four cells were built.
void CWFSingleVrfWnd::CreateChildren()
{
  for (int i = 0; i < 4; ++i)
    if (m_pMapSettings[i].normalSize == 0) {
      m_Active = i;
      CreateChildDisplay();
      return;
    }
  for (int i = 0; i < 4; ++i) {
    m_Active = i;
    CreateChildDisplay();
  }
}

// The pointers are cleared because a null entry is how the other methods recognise a cell that is
// not shown.
void CWFSingleVrfWnd::DeleteChildren()
{
  for (CMemWnd*& d : m_pDispWnd) {
    delete d;
    d = nullptr;
  }
}

// Rebuilds the cell m_Active from its record, replacing the display it had. An index outside 0 to
// 3, such as the -1 set before the first build, does nothing.
void CWFSingleVrfWnd::CreateChildDisplay()
{
  const int i = m_Active;
  if (i < 0 || i >= 4) return;
  delete m_pDispWnd[i];
  m_pDispWnd[i] = nullptr;
  CMapSettings& rec = m_pMapSettings[i];

  // The record's type is forced to one the cell can show: cell 0 gets 1, cells 2 and 3 get 3, and
  // cell 1 keeps 2 or 5 but turns any other value into 4. UpdatePointViews and SpotDiagram cast by
  // these types.
  if (i == 0) rec.type = 1;
  else if (i == 1) rec.type = rec.type == 5 || rec.type == 2 ? rec.type : 4;
  else rec.type = 3;

  if (!g_Settings.lumoraEnabled && i == 0) rec.showLensDots = 0;
  rec.view3d = 0;
  if (rec.type == 1 || rec.type == 2) rec.showEyeImage = 1;
  if (rec.type == 2) rec.showPupil = rec.showVertex = rec.showLimbus = rec.showScanPoints = rec.showLensDots = 0;
  // The opacity map is pointless with the map hidden, so a stored record cannot switch it off.
  if (rec.type == 5) {
    rec.showMap = 1;
    rec.showNumbers = 0;
  }

  const RECT rect = rec.normalSize ? m_Rect[i] : m_LargeRect;
  switch (rec.type) {
  case 1:
  case 2:
  case 5:
    m_pDispWnd[i] = CreateEyeImage(rect, rec, rec.type);
    break;
  case 3:
    // Cell 2 gets the X reading and cell 3 the Y reading.
    m_pDispWnd[i] = CreateSignalPlot(rect, this, *exam, rec, i == 2);
    break;
  default:
    m_pDispWnd[i] = CreateSpotDiagram(rect, this, *exam, rec);
    break;
  }
}

// Builds the display for the scan image (1), the colour image (2) and the opacity map (5). The
// caller stores the pointer in m_pDispWnd, from where it is deleted.
CEyeWnd* CWFSingleVrfWnd::CreateEyeImage(const RECT& rect, CMapSettings& rec, int type)
{
  auto* w = new CEyeWnd(rect, this);
  w->m_Type = type;
  w->m_Is3D = 0;
  w->m_SmallButtons = rec.normalSize;
  w->m_pWFExam = exam;
  w->m_ShowImage = rec.showEyeImage;
  w->m_ShowPupil = rec.showPupil;
  w->m_ShowVertex = rec.showVertex;
  w->m_ShowLimbus = 0;
  if (type == 2) w->m_TypeLines[0] = L"Color Image";
  // Types 1 and 2 are complete here; what follows sets up the colour scale and the map.
  if (type != 5) {
    w->m_ShowScanPoints = rec.showScanPoints;
    w->m_ShowLensDots = rec.showLensDots;
    return w;
  }
  w->m_TypeLines[0] = L"Opacity Map";
  w->m_BlendMap = rec.translucent;
  w->m_ShowMap = 1;
  w->m_ShowNumbers = 0;
  w->m_Units = L"";
  const CColorScale& scale = rec.GetColorScale();
  // At least two colours are needed, since the step below divides by n - 1; 21 colours give a step
  // of 0.05, so the 20 steps add up to 1 around the middle value 0.5.
  const int n = std::clamp((int)scale.count, 2, 21);
  w->m_ColorCount = n;
  w->m_Middle = 0.5;
  w->m_Step = 1.0 / (n - 1);
  for (int k = 0; k < n; ++k) w->m_Colors[k] = scale.colors[k];
  w->m_Increment = rec.GetMinStep();
  // Without a fit no map is computed, and the text line says so in place of a grade.
  if (exam->m_wavefrontFitted == 1) {
    FillOpacityMap(*w);
    w->m_TypeLines[1] = OpacityGradeText(w->m_Map);
  } else {
    w->m_TypeLines[1] = L"Grade is unavailable";
  }
  return w;
}

// The map is computed for the current shot, so it has to be filled again when the shot changes.
// The test keeps the division from meeting a zero or negative m_k, in which case the map stays as
// it was.
void CWFSingleVrfWnd::FillOpacityMap(CEyeWnd& map)
{
  if (map.m_k > 0) CreateOpacityMap(*exam, 1.0 / map.m_k, map.m_Map, exam->m_currentShot);
}

// The button is created without WS_VISIBLE, so it does not appear before CreateButtons has set its
// state.
void CWFSingleVrfWnd::CreatePointButton(CBtn& button, UINT id, int left, int top, int side, const int (&pictures)[3],
                                        const wchar_t* tip)
{
  const CRect rect(left, top, left + side, top + side);
  button.Create(L"", L"", WS_CHILD, rect, this, id);
  button.SetImage(PictureFor(pictures, m_ScreenWidth), &RegisterVerificationPictures);
  button.m_Themed = 0;
  button.m_BkColor = 0;
  button.SetTip(tip);
  // Taking the button's square out of m_Rgn keeps later InvalidateRgn calls on that region from
  // repainting the window's picture over the button.
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  m_Rgn.CombineRgn(&m_Rgn, &cut, RGN_DIFF);
}

// Places the buttons side by side at the foot of the summary column, in squares of 3.5% of the
// screen width. At 1,920 a side is 67 pixels: with c = 1596 the row runs from 1395 (1st shot, c -
// 3G) to 1797 (right edge of reject, c + 3G). With one shot the two leftmost places stay empty.
void CWFSingleVrfWnd::CreateButtons()
{
  const int G = RoundToInt(0.035 * m_ScreenWidth);
  const CRect& column = m_Rect[4];
  const int c = (column.left + column.right) / 2, top = column.bottom - G - 2;
  CreatePointButton(rejectPointButton, IDC_VRF_REJECT_POINT, c + 2 * G, top, G, kRejectPictures, L"Reject point");
  CreatePointButton(acceptPointButton, IDC_VRF_ACCEPT_POINT, c + G, top, G, kAcceptPictures, L"Accept point");
  CreatePointButton(nextPointButton, IDC_VRF_NEXT_POINT, c, top, G, kNextPictures, L"Next point");
  CreatePointButton(previousPointButton, IDC_VRF_PREVIOUS_POINT, c - G, top, G, kPreviousPictures, L"Previous point");
  const bool twoShots = exam->GetShotCount() >= 2;
  if (twoShots) {
    CreatePointButton(secondShotButton, IDC_VRF_SECOND_SHOT, c - 2 * G, top, G, kSecondShotPictures, L"2nd shot");
    CreatePointButton(firstShotButton, IDC_VRF_FIRST_SHOT, c - 3 * G, top, G, kFirstShotPictures, L"1st shot");
  }

  // An exam without points has nothing to step through or judge.
  const CScanPoint* first = exam->m_points.GetAt(0);
  const bool writable = IsDatabaseWritable();
  // Accept and reject exclude each other, and a point whose signal is invalid cannot be accepted.
  // With a read-only database both stay off, as UpdatePointViews leaves them alone then. Construct
  // has selected point 0, so the states are taken from it.
  rejectPointButton.m_Enabled = writable && first && !first->m_rejected ? 1 : 0;
  acceptPointButton.m_Enabled = writable && first && first->m_rejected && !first->m_signalInvalid ? 1 : 0;
  nextPointButton.m_Enabled = previousPointButton.m_Enabled = first ? 1 : 0;
  if (twoShots) {
    secondShotButton.m_Enabled = exam->m_currentShot != 1 ? 1 : 0;
    firstShotButton.m_Enabled = exam->m_currentShot != 0 ? 1 : 0;
  }
  for (CBtn* b : {&rejectPointButton, &acceptPointButton, &nextPointButton, &previousPointButton, &secondShotButton,
                  &firstShotButton})
    if (b->GetSafeHwnd()) b->ShowWindow(SW_SHOW);
}

// The base class draws first, as the labels and the summary go on top of its picture.
void CWFSingleVrfWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (averagingFlag && !m_testWindow) {
    CString label;
    // The index counts from 0 and the label from 1, so index 0 reads "Multi-WF Exam 1".
    label.Format(L" Multi-WF Exam %i", seriesIndex + 1);
    const CRect rect(m_Rect[4].left, RoundToInt(0.06 * m_h), m_Rect[4].right, RoundToInt(0.09 * m_h));
    m_MemDC.DrawTextAligned(label, rect, m_labelFont.get(), RGB(255, 0, 255), 0, (COLORREF)-1);
  }
  DrawWFSummaryInfo(exam, 1, m_Rect[4]);
  DrawPointLabels();
}

void CWFSingleVrfWnd::DrawPointLabels()
{
  // This box is cleared because its number changes with each step and new text would mix with the
  // old. The rejected count does not depend on the selected point; a judgement that changes it
  // goes through the full RepaintMemDC.
  m_MemDC.FillSolidRect(&pointLabelRect, g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0));
  const CScanPoint* point = CurrentPoint();
  if (point) {
    CString label;
    label.Format(L"Point %i", exam->m_currentPoint + 1);
    const COLORREF color = point->m_rejected ? RGB(255, 0, 0) : g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
    m_MemDC.DrawTextAligned(label, pointLabelRect, m_labelFont.get(), color, 0, (COLORREF)-1);
  }
  // Points that are not accepted count as rejected: 40 points with 28 accepted give 12, shown in
  // red; 1 to 9 are shown in yellow, or orange in print.
  const int rejected = exam->m_points.GetCount() - exam->m_acceptedCount;
  if (rejected > 0) {
    CString label;
    label.Format(L"%i Points Rejected", rejected);
    const COLORREF color = rejected > 9 ? RGB(255, 0, 0) : g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0);
    m_MemDC.DrawTextAligned(label, rejectedLabelRect, m_labelFont.get(), color, 0, (COLORREF)-1);
  }
}

// Refreshes what depends on the selected point, doing less when the shot stayed the same. Call it
// after the exam's current shot and point have been set, since everything here reads them.
void CWFSingleVrfWnd::UpdatePointViews(int shotChanged)
{
  const CScanPoint* point = CurrentPoint();
  if (IsDatabaseWritable()) {
    EnableButton(acceptPointButton, point && point->m_rejected && !point->m_signalInvalid);
    EnableButton(rejectPointButton, point && !point->m_rejected);
  }

  // The cast holds because CreateChildDisplay gives cell 0 type 1, an eye display; the entry is
  // null while another cell is enlarged.
  if (auto* eye = static_cast<CEyeWnd*>(m_pDispWnd[0])) {
    if (shotChanged) {
      eye->Repaint();
    } else {
      // The kept picture with the rings and read-out drawn again, as a cursor move does.
      CEyeWndCursor cursor = eye->m_Cursor;
      // SendMessage returns after the message was handled, so passing the address of a local is
      // valid; a posted message would read it too late.
      eye->SendMessage(WM_MAP_CURSOR, 0, (LPARAM)&cursor);
    }
  }
  if (CMemWnd* second = m_pDispWnd[1]) {
    // The spot diagram is redrawn for each selection, the opacity map just for a new shot because
    // it is the same for the shot's points, and the colour image depends on neither.
    const int type = m_pMapSettings[1].type;
    if (type == 4) {
      second->Repaint();
    } else if (type == 5 && shotChanged) {
      auto* map = static_cast<CEyeWnd*>(second);
      if (exam->m_wavefrontFitted == 1) FillOpacityMap(*map);
      map->Repaint();
    }
  }
  for (int i = 2; i < 4; ++i)
    if (m_pDispWnd[i]) m_pDispWnd[i]->Repaint();

  DrawPointLabels();
  InvalidateRect(&pointLabelRect, FALSE);
  InvalidateRect(&rejectedLabelRect, FALSE);
}

// Judges the current point, fits the exam again and brings buttons, spot diagram, screen and
// database into line with the result.
void CWFSingleVrfWnd::SetPointAccepted(int accept)
{
  CScanPoint* point = CurrentPoint();
  if (!point) return;
  point->m_rejected = accept ? 0 : 1;
  // ApplyExamSideFile follows each Process call in this window; keep the pair together and in this
  // order.
  exam->Process();
  ApplyExamSideFile(*exam);

  if (IsDatabaseWritable()) {
    EnableButton(acceptPointButton, point->m_rejected && !point->m_signalInvalid);
    EnableButton(rejectPointButton, !point->m_rejected);
  }
  // The added defocus stays on the new fit, so the diagram agrees with its label.
  if (CRSDWnd* spots = SpotDiagram()) {
    // Starting from a fresh copy of the new fit keeps the defocus from being subtracted twice.
    // With m_r at 3000 and 0.5 D added, coefficient 4 drops by 3000 * 1e-6 * 0.5 * 0.25 =
    // 0.000375.
    spots->surface = exam->m_wavefront;
    spots->surface.m_c[4] -= spots->surface.m_r * 1e-6 * spots->addedDefocus * 0.25;
  }
  RedrawAll();
  SaveIfStored();
}

// UpdateWindow makes the paint happen at once, so the new state is on screen before a save that
// follows.
void CWFSingleVrfWnd::RedrawAll()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  for (CMemWnd* d : m_pDispWnd)
    if (d) d->InvalidateRgn(&d->m_Rgn, FALSE);
  UpdateWindow();
}

// Test windows and exams that did not come from the database are left unsaved.
void CWFSingleVrfWnd::SaveIfStored()
{
  if (!m_testWindow && exam->m_header.fromDatabase) theDatabase.SaveWFExam(*exam);
}

void CWFSingleVrfWnd::OnNextPoint()
{
  exam->SelectNextPoint();
  UpdatePointViews(0);
}

void CWFSingleVrfWnd::OnPreviousPoint()
{
  exam->SelectPreviousPoint();
  UpdatePointViews(0);
}

void CWFSingleVrfWnd::SelectShot(int shot)
{
  // The shot buttons exist with two or more shots, but the animated scan also comes through here
  // for an exam with one.
  if (firstShotButton.GetSafeHwnd()) {
    EnableButton(firstShotButton, shot != 0);
    EnableButton(secondShotButton, shot != 1);
  }
  // The shot must be set before the views are refreshed, since FillOpacityMap reads it from the
  // exam.
  exam->m_currentShot = shot;
  exam->SelectFirstPointOfShot();
  UpdatePointViews(1);
}

void CWFSingleVrfWnd::OnFirstShot() { SelectShot(0); }

void CWFSingleVrfWnd::OnSecondShot() { SelectShot(1); }

void CWFSingleVrfWnd::OnDefocusDecrease()
{
  if (CRSDWnd* spots = SpotDiagram()) {
    spots->AddDefocus(-0.1);
    spots->Repaint();
  }
}

void CWFSingleVrfWnd::OnDefocusIncrease()
{
  if (CRSDWnd* spots = SpotDiagram()) {
    spots->AddDefocus(0.1);
    spots->Repaint();
  }
}

// The sweep's counter goes back with the defocus. If a sweep at step 40, which is +4.0 D, kept its
// counter, it would turn after 60 more steps at +6.0 D instead of +10.0 D.
void CWFSingleVrfWnd::OnDefocusReset()
{
  if (CRSDWnd* spots = SpotDiagram()) {
    spots->ResetDefocus();
    spots->Repaint();
  }
  sweepStep = 0;
  sweepDirection = 1;
}

// At most one of the two flags is set, and both stand for the same timer id, so one KillTimer is
// enough.
void CWFSingleVrfWnd::StopTimers()
{
  if (sweepTimer || stepTimer) KillTimer(kTimerId);
  sweepTimer = 0;
  stepTimer = 0;
}

// Starts or stops the sweep. The step and direction are kept on a stop, so the next start goes on
// from there; a running scan is ended first because it uses the same timer.
void CWFSingleVrfWnd::OnDefocusSweep()
{
  if (sweepTimer) {
    KillTimer(kTimerId);
    sweepTimer = 0;
    return;
  }
  if (stepTimer) {
    KillTimer(kTimerId);
    stepTimer = 0;
  }
  sweepTimer = SetTimer(kTimerId, kTimerPeriod);
}

// Works as a switch: a second command stops the scan at the point it has reached.
// StartAnimatedScan, by contrast, leaves a running scan alone.
void CWFSingleVrfWnd::OnAnimateScan()
{
  if (stepTimer) {
    KillTimer(kTimerId);
    stepTimer = 0;
    return;
  }
  StartAnimatedScan();
}

void CWFSingleVrfWnd::StartAnimatedScan()
{
  if (stepTimer) return;
  if (sweepTimer) {
    KillTimer(kTimerId);
    sweepTimer = 0;
  }
  stepCount = 0;
  // The scan starts from the first point of the first shot, selected before the timer runs, so the
  // count from 0 matches the position.
  OnFirstShot();
  stepTimer = SetTimer(kTimerId, kTimerPeriod);
}

// KillTimer does not remove a WM_TIMER already in the queue; such a late tick after a stop finds
// both flags zero and does nothing.
void CWFSingleVrfWnd::OnTimer(UINT_PTR id)
{
  if (id != kTimerId) return;
  if (sweepTimer) SweepTick();
  else if (stepTimer) StepTick();
}

// Moves the defocus by 0.1 D per tick between steps -100 and 100, that is -10 to +10 D around the
// value at step 0. At an end the direction turns and the first step back is made in the same tick:
// at 100 it goes straight to 99. A full cycle takes 400 ticks, about 8 s at 20 ms.
void CWFSingleVrfWnd::SweepTick()
{
  if (sweepDirection == 1) {
    if (sweepStep < 100) {
      ++sweepStep;
      OnDefocusIncrease();
    } else {
      sweepDirection = 0;
      --sweepStep;
      OnDefocusDecrease();
    }
  } else {
    if (sweepStep > -100) {
      --sweepStep;
      OnDefocusDecrease();
    } else {
      sweepDirection = 1;
      ++sweepStep;
      OnDefocusIncrease();
    }
  }
}

// With two shots of 40 points, ticks 1 to 40 step through the first, tick 41 selects the second,
// ticks 42 to 81 step through it, and tick 82 returns to the first shot and stops the timer. A
// shot without points is left on its first tick.
void CWFSingleVrfWnd::StepTick()
{
  if (stepCount == exam->GetShotPointCount()) {
    stepCount = 0;
    if (exam->m_currentShot == 0 && exam->GetShotCount() > 1) {
      OnSecondShot();
    } else {
      OnFirstShot();
      KillTimer(kTimerId);
      stepTimer = 0;
    }
    return;
  }
  ++stepCount;
  exam->SelectNextPoint();
  UpdatePointViews(0);
}

// Fills the menu for the active cell; the signal plots add no entries. Entries for the pupil and
// vertex need an eye image, those for lens dots the setting that enables them, and the image
// choice needs source exams. The plain numeric ids have no entry in this class's message map and
// go on to CSumWnd.
void CWFSingleVrfWnd::BuildContextMenu()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || !m_pMenu) return;
  const bool image = exam->m_eyeImage.HasPixels();
  const bool lens = g_Settings.lumoraEnabled != 0;
  const bool offerImages = examGuidCount > 0 && !m_testWindow;
  if (m_Active == 0) {
    if (offerImages) {
      m_pMenu->AppendItem(ID_VRF_SELECT_EYE_IMAGE, 0, 0, L"Select eye image", L"");
      m_pMenu->AppendMenu(MF_SEPARATOR);
    }
    m_pMenu->AppendItem(5100, 0, rec->normalSize == 0, L"Large window", L"");
    m_pMenu->AppendMenu(MF_SEPARATOR);
    if (image) {
      m_pMenu->AppendItem(5127, 0, rec->showPupil, L"Show pupil", L"");
      m_pMenu->AppendItem(5129, 0, rec->showVertex, L"Show corneal vertex", L"");
    }
    m_pMenu->AppendItem(5130, 0, rec->showScanPoints, L"Show scan points", L"");
    if (lens) m_pMenu->AppendItem(5128, 0, rec->showLensDots, L"Show lens dots", L"");
    if (image) {
      m_pMenu->AppendMenu(MF_SEPARATOR);
      m_pMenu->AppendItem(ID_VRF_EDIT_PUPIL, 0, 0, m_testWindow ? L"Edit pupil, limbus and vertex" : L"Edit pupil and vertex",
                          L"");
    }
    if (lens) m_pMenu->AppendItem(ID_VRF_EDIT_LENS_DOTS, 0, 0, L"Edit lens dots", L"");
    // The return entry appears when something differs from the defaults. The pupil and vertex
    // flags count just with an image, because without one the menu offers no way to change them.
    const bool defaults =
        rec->showScanPoints == 1 && rec->normalSize == 1 && (!image || (rec->showVertex == 1 && rec->showPupil == 1));
    if (!defaults) {
      m_pMenu->AppendMenu(MF_SEPARATOR);
      m_pMenu->AppendItem(ID_VRF_RETURN_TO_DEFAULT, 0, 0, L"Return to default", L"");
    }
  } else if (m_Active == 1) {
    if (offerImages) {
      m_pMenu->AppendItem(ID_VRF_SELECT_EYE_IMAGE, 0, 0, L"Select eye image", L"");
      m_pMenu->AppendMenu(MF_SEPARATOR);
    }
    m_pMenu->AppendItem(5052, rec->type == 4, 0, L"Retinal Spot Diagram", L"");
    m_pMenu->AppendItem(5053, rec->type == 5, 0, L"Opacity Map", L"");
    m_pMenu->AppendMenu(MF_SEPARATOR);
    m_pMenu->AppendItem(5100, 0, rec->normalSize == 0, L"Large window", L"");
    if (rec->type == 5) {
      m_pMenu->AppendMenu(MF_SEPARATOR);
      if (image) {
        m_pMenu->AppendItem(5124, 0, rec->showEyeImage, L"Show eye image", L"");
        m_pMenu->AppendItem(5127, 0, rec->showPupil, L"Show pupil", L"");
        m_pMenu->AppendItem(5129, 0, rec->showVertex, L"Show corneal vertex", L"");
      }
      m_pMenu->AppendItem(5159, 0, rec->translucent, L"Translucent map", L"");
      if (CXPMenu* sub = m_pMenu->AppendSubMenu(L"Map colors", L"")) {
        const bool palette = rec->IsDefaultPalette(0);
        sub->AppendItem(5140, palette, 0, L"Default", L"");
        sub->AppendItem(5142, !palette, 0, L"Custom...", L"");
      }
    }
    // The second cell's default is the spot diagram at normal size, the state OnReturnToDefault
    // sets.
    if (!(rec->type == 4 && rec->normalSize == 1)) {
      m_pMenu->AppendMenu(MF_SEPARATOR);
      m_pMenu->AppendItem(ID_VRF_RETURN_TO_DEFAULT, 0, 0, L"Return to default", L"");
    }
  }
}

// Switches the active cell between normal size and large. Enlarging leaves that one display; going
// back rebuilds the four.
void CWFSingleVrfWnd::ToggleLargeWindow()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  rec->normalSize = rec->normalSize ? 0 : 1;
  DeleteChildren();
  SetWaitCursor();
  // The loop below uses m_Active as its cursor, so the user's cell is kept here and put back;
  // later menu commands act on it.
  const int active = m_Active;
  if (rec->normalSize) {
    for (int i = 0; i < 4; ++i) {
      m_Active = i;
      CreateChildDisplay();
    }
    m_Active = active;
  } else {
    CreateChildDisplay();
  }
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  SetArrowCursor();
}

// Resets the active cell's record and then rebuilds the four cells, since a cell that was large
// leaves room for the others again. The lens dots keep their setting.
void CWFSingleVrfWnd::OnReturnToDefault()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  SetWaitCursor();
  rec->viewChoice = 0;
  if (m_Active == 0) {
    rec->showVertex = 1;
    rec->showScanPoints = 1;
    rec->showPupil = 1;
    rec->showLimbus = 0;
    rec->normalSize = 1;
  } else if (m_Active == 1) {
    rec->type = 4;
    rec->normalSize = 1;
  }
  const int active = m_Active;
  DeleteChildren();
  for (int i = 0; i < 4; ++i) {
    m_Active = i;
    CreateChildDisplay();
  }
  m_Active = active;
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  SetArrowCursor();
}

// Replaces the exam's eye image with that of a chosen source exam, then processes the exam and
// rebuilds the window from its first point. Cancelling the dialog changes nothing.
void CWFSingleVrfWnd::OnSelectEyeImage()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || m_testWindow) return;
  const int eye = exam->m_header.eye;
  GUID chosen = GUID_NULL;
  {
    // Eyes 1 and 4 pass 0 and the others 1, the same split by which Construct picked the list of
    // source exams.
    auto dialog = std::make_unique<CSelectImgDlg>(this, eye == 1 || eye == 4 ? 0 : 1);
    if (dialog->DoModal() != IDOK) return;
    chosen = dialog->m_selectedId;
  }
  {
    // An exam that cannot be loaded ends the command with this exam as it was.
    auto source = std::make_unique<CWFExam>();
    // The source exam lives just long enough for its image to be copied; the block then frees it
    // before the processing starts.
    if (!theDatabase.LoadWFExam(chosen, *source)) return;
    exam->m_header.note = L"Averaged Exam";
    exam->m_eyeImage = source->m_eyeImage;
  }
  exam->Process();
  ApplyExamSideFile(*exam);

  rec->showPupil = 1;
  rec->showVertex = 1;
  rec->showLimbus = 0;
  rec->showScanPoints = 1;
  rec->showEyeImage = 1;
  rec->translucent = 0;
  exam->m_currentShot = 0;
  exam->m_currentPoint = 0;
  exam->m_points.GetFirst();
  sweepDirection = 1;
  sweepStep = 0;
  // A running sweep or scan ends here, so it does not go on from a selection and step that were
  // just reset.
  StopTimers();
  m_Active = -1;
  DeleteChildren();
  CreateChildren();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

// Leaves without saving if there is no image or the dialog is cancelled. The exam is not processed
// again after this edit, unlike after a pupil edit.
void CWFSingleVrfWnd::OnEditLensDots()
{
  if (!exam->m_eyeImage.HasPixels()) return;
  if (OpenLensDlg(this, &exam->m_eyeImage) != IDOK) return;
  SaveIfStored();
  RedrawAll();
}

// The exam is processed again with the edited image data before the redraw and the save, so both
// use the new results.
void CWFSingleVrfWnd::OnEditPupilAndVertex()
{
  if (!exam->m_eyeImage.HasPixels()) return;
  if (OpenImageDlg(this, &exam->m_eyeImage, 1) != IDOK) return;
  SetWaitCursor();
  exam->Process();
  ApplyExamSideFile(*exam);
  RedrawAll();
  SaveIfStored();
  SetArrowCursor();
}

bool CWFSingleVrfWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using V = CWFSingleVrfWnd;
  // Built once and shared by the windows of this class. Buttons and keyboard commands lead to the
  // same handlers, and a message without an entry here goes on to the base class.
  static const MessageMap<V> map{
      MapCommand(IDC_VRF_NEXT_POINT, &V::OnNextPoint),
      MapCommand(ID_VRF_NEXT_POINT_KEY, &V::OnNextPoint),
      MapCommand(IDC_VRF_PREVIOUS_POINT, &V::OnPreviousPoint),
      MapCommand(ID_VRF_PREVIOUS_POINT_KEY, &V::OnPreviousPoint),
      MapCommand(IDC_VRF_ACCEPT_POINT, &V::OnAcceptPoint),
      MapCommand(IDC_VRF_REJECT_POINT, &V::OnRejectPoint),
      MapCommand(IDC_VRF_FIRST_SHOT, &V::OnFirstShot),
      MapCommand(IDC_VRF_SECOND_SHOT, &V::OnSecondShot),
      MapCommand(ID_VRF_DEFOCUS_DECREASE, &V::OnDefocusDecrease),
      MapCommand(ID_VRF_DEFOCUS_INCREASE, &V::OnDefocusIncrease),
      MapCommand(ID_VRF_DEFOCUS_RESET, &V::OnDefocusReset),
      MapCommand(ID_VRF_DEFOCUS_SWEEP, &V::OnDefocusSweep),
      MapCommand(ID_VRF_ANIMATE_SCAN, &V::OnAnimateScan),
      MapCommand(ID_VRF_RETURN_TO_DEFAULT, &V::OnReturnToDefault),
      MapCommand(ID_VRF_SELECT_EYE_IMAGE, &V::OnSelectEyeImage),
      MapCommand(ID_VRF_EDIT_LENS_DOTS, &V::OnEditLensDots),
      MapCommand(ID_VRF_EDIT_PUPIL, &V::OnEditPupilAndVertex),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
