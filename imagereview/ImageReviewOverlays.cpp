// The measuring overlays of the ruler dialogs: the radial and linear rulers and the measuring
// disk — their groups and choices, their drawing with the wheel steps it applies, and the disk's
// typed diameters.
#include "imagereview/ImageReviewDlg.h"

#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"
#include "settings/RunState.h"

#include <algorithm>
#include <cmath>

namespace {

const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kOrange = RGB(255, 128, 0);
const COLORREF kRingShade = RGB(250, 250, 200);
// The weight of the ring colour out of 255; the picture below keeps the remaining 127.
constexpr int kRingAlpha = 128;
// Shorter rulers and smaller circles carry no label on the picture.
constexpr double kLabelledSize = 800.0;
constexpr double kRadialWheelStep = 3.0;
constexpr double kDiskWheelStep = 10.0;
// The outer diameter stays within 1 to 9 mm; the ring is at least 0.5 mm wide.
constexpr double kDiskMinRadius = 500.0, kDiskMaxRadius = 4500.0, kDiskMinRing = 500.0;

// The position in each of these arrays plus one is the choice number, so a ruler's 1, 2 and 3 mean
// original, none and manual. Reordering an array changes what the stored choices mean.
const int kRadialChoices[] = {IDC_IR_RADIAL_ORIGINAL, IDC_IR_RADIAL_NO, IDC_IR_RADIAL_MANUAL};
const int kLinearChoices[] = {IDC_IR_LINEAR_ORIGINAL, IDC_IR_LINEAR_NO, IDC_IR_LINEAR_MANUAL};
// The disk has an extra automatic choice, so 3 is automatic and 4 manual here, while 3 is manual
// for the rulers.
const int kDiskChoices[] = {IDC_IR_DISK_ORIGINAL, IDC_IR_DISK_NO, IDC_IR_DISK_AUTO, IDC_IR_DISK_MANUAL};
const int kDiskManualInputs[] = {IDC_IR_DISK_LABEL, IDC_IR_DISK_UNIT, IDC_IR_DISK_EDIT, IDC_IR_INNER_LABEL,
                                 IDC_IR_INNER_UNIT, IDC_IR_INNER_EDIT, IDC_IR_DISK_SET};

double ToNumber(const CString& text) { return ParseDouble(text.str().c_str()); }

// Decides whether a limit is written without decimals. The tolerance absorbs the rounding of a
// subtraction such as d - 1.0; a limit of 0 does not count as whole.
bool IsWholeLimit(double limit)
{
  const double whole = std::round(limit);
  return whole >= 1.0 && whole <= 8.0 && std::abs(limit - whole) < 1e-9;
}

}  // namespace

// Digits and at most one decimal point; the empty text passes.
bool IsNumberText(const CString& text)
{
  // A sign, a blank or a comma makes the text fail. As the empty text passes, callers that need a
  // value test for emptiness themselves.
  int points = 0;
  for (wchar_t c : text.str()) {
    if (c == L'.') ++points;
    else if (c < L'0' || c > L'9') return false;
  }
  return points <= 1;
}

// ---- group selection and choices ----------------------------------------------------------------

void CImageReviewDlg::SelectOverlayGroup(Overlay overlay)
{
  // Makes one overlay the only selected group. The other groups are switched off first, then the
  // show boxes and buttons are set, and last the handler of the remembered choice runs, which
  // updates the overlay and in turn the picture.
  DeselectPupilGroup();
  DeselectLimbusGroup();
  DeselectVertexGroup();
  if (overlay != Overlay::RadialRuler) DeselectRadialRulerGroup();
  if (overlay != Overlay::LinearRuler) DeselectLinearRulerGroup();
  if (HasDisk() && overlay != Overlay::Disk) DeselectDiskGroup();
  if (HasDisk()) {
    StatusText.MoveWindow(overlay == Overlay::Disk ? StatusRectDisk : StatusRectWide);
    StatusText.Invalidate();
    // No drawn disk has a radius of -1, as DrawDisk keeps it between 500 and 4500.
    // EmptyStatusUnlessDiskKept therefore clears the line until the disk has been drawn again.
    if (overlay == Overlay::Disk) DiskMaskValid = 0;
    else LastDiskRadius = LastDiskInnerRadius = -1.0;
    HideDiskInputs();
  }
  const int own = overlay == Overlay::RadialRuler ? IDC_IR_SHOW_RADIAL
                  : overlay == Overlay::LinearRuler ? IDC_IR_SHOW_LINEAR
                                                    : IDC_IR_SHOW_DISK;
  const int last = HasDisk() ? IDC_IR_SHOW_DISK : IDC_IR_SHOW_LINEAR;
  // Relies on the show box ids being consecutive, from the pupil's to the last one of this dialog.
  // The group's own box is ticked and locked, because a selected group is drawn anyway.
  for (int id = IDC_IR_SHOW_PUPIL; id <= last; ++id) {
    CheckDlgButton(id, id == own ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* box = GetDlgItem(id)) box->EnableWindow(id != own);
  }
  const int selector = overlay == Overlay::RadialRuler ? IDC_IR_RADIAL_RULER
                       : overlay == Overlay::LinearRuler ? IDC_IR_LINEAR_RULER
                                                         : IDC_IR_DISK;
  CheckDlgButton(selector, BST_CHECKED);
  const int* choices = overlay == Overlay::RadialRuler ? kRadialChoices
                       : overlay == Overlay::LinearRuler ? kLinearChoices
                                                         : kDiskChoices;
  const int count = overlay == Overlay::Disk ? 4 : 3;
  // Comes before the handlers below, which may disable the Original button again when the exam
  // holds no such overlay.
  for (int i = 0; i < count; ++i)
    if (CWnd* c = GetDlgItem(choices[i])) c->EnableWindow(TRUE);

  switch (overlay) {
  case Overlay::RadialRuler:
    // Any value other than 2 or 3 leads to the original ruler, which itself falls back to none. A
    // remembered choice of none clears the ruler again.
    if (RadialRulerChoice == 2) OnNoRadialRuler();
    else if (RadialRulerChoice == 3) OnRadialRulerManual();
    else OnRadialRulerOriginal();
    break;
  case Overlay::LinearRuler:
    if (LinearRulerChoice == 2) OnNoLinearRuler();
    else if (LinearRulerChoice == 3) OnLinearRulerManual();
    else OnLinearRulerOriginal();
    break;
  case Overlay::Disk:
    switch (DiskChoice) {
    case ChoiceNo: OnNoDisk(); break;
    case ChoiceAuto: OnDiskAuto(); break;
    case ChoiceManual: OnDiskManual(); break;
    default: OnDiskOriginal(); break;
    }
    break;
  }
}

// Keeps the buttons and the remembered choice in step. It does not redraw, so callers do that
// afterwards, once the drawing can read the new choice.
void CImageReviewDlg::CheckOverlayChoice(Overlay overlay, int choice)
{
  const int* choices = overlay == Overlay::RadialRuler ? kRadialChoices
                       : overlay == Overlay::LinearRuler ? kLinearChoices
                                                         : kDiskChoices;
  const int count = overlay == Overlay::Disk ? 4 : 3;
  for (int i = 0; i < count; ++i) CheckDlgButton(choices[i], i + 1 == choice ? BST_CHECKED : BST_UNCHECKED);
  (overlay == Overlay::RadialRuler ? RadialRulerChoice : overlay == Overlay::LinearRuler ? LinearRulerChoice
                                                                                         : DiskChoice) = choice;
}

// For the two rulers only: any other overlay would end up in the linear branch. OnNoDisk is the
// counterpart for the disk.
void CImageReviewDlg::ClearRuler(Overlay overlay)
{
  if (overlay == Overlay::RadialRuler) {
    Image.m_radialRulerSet = 0;
    Image.m_radialRulerX = Image.m_radialRulerY = Image.m_radialRulerR = 0.0;
  } else {
    Image.m_linearRulerSet = 0;
    Image.m_linearRulerX1 = Image.m_linearRulerY1 = Image.m_linearRulerX2 = Image.m_linearRulerY2 = 0.0;
  }
  CheckOverlayChoice(overlay, 2);
  RedrawImage();
}

// Takes the ruler stored with the exam; without one the choice falls back to No Ruler.
void CImageReviewDlg::RulerOriginal(Overlay overlay)
{
  // ExamImage is only read; the edited copy is Image, so returning to the original undoes manual
  // changes.
  const CEyeImage& from = *ExamImage;
  const bool radial = overlay == Overlay::RadialRuler;
  if (radial ? from.m_radialRulerSet == 1 : from.m_linearRulerSet == 1) {
    if (radial) {
      Image.m_radialRulerSet = from.m_radialRulerSet;
      Image.m_radialRulerX = from.m_radialRulerX;
      Image.m_radialRulerY = from.m_radialRulerY;
      Image.m_radialRulerR = from.m_radialRulerR;
    } else {
      Image.m_linearRulerSet = from.m_linearRulerSet;
      Image.m_linearRulerX1 = from.m_linearRulerX1;
      Image.m_linearRulerY1 = from.m_linearRulerY1;
      Image.m_linearRulerX2 = from.m_linearRulerX2;
      Image.m_linearRulerY2 = from.m_linearRulerY2;
    }
    CheckOverlayChoice(overlay, 1);
    RedrawImage();
    return;
  }
  // Nothing is stored to return to, so the button is locked. ClearRuler then sets the choice and
  // redraws.
  if (CWnd* original = GetDlgItem(radial ? IDC_IR_RADIAL_ORIGINAL : IDC_IR_LINEAR_ORIGINAL))
    original->EnableWindow(FALSE);
  ClearRuler(overlay);
}

void CImageReviewDlg::OnRadialRuler() { SelectOverlayGroup(Overlay::RadialRuler); }
void CImageReviewDlg::OnRadialRulerOriginal() { RulerOriginal(Overlay::RadialRuler); }
void CImageReviewDlg::OnNoRadialRuler() { ClearRuler(Overlay::RadialRuler); }
// Leaves the present ruler as it is. Choice 3 is what lets DrawRadialRuler apply wheel steps to
// the radius.
void CImageReviewDlg::OnRadialRulerManual()
{
  CheckOverlayChoice(Overlay::RadialRuler, 3);
  RedrawImage();
}
void CImageReviewDlg::OnLinearRuler() { SelectOverlayGroup(Overlay::LinearRuler); }
void CImageReviewDlg::OnLinearRulerOriginal() { RulerOriginal(Overlay::LinearRuler); }
void CImageReviewDlg::OnNoLinearRuler() { ClearRuler(Overlay::LinearRuler); }
void CImageReviewDlg::OnLinearRulerManual()
{
  CheckOverlayChoice(Overlay::LinearRuler, 3);
  RedrawImage();
}
void CImageReviewDlg::OnDisk() { SelectOverlayGroup(Overlay::Disk); }

void CImageReviewDlg::OnDiskOriginal()
{
  const CEyeImage& from = *ExamImage;
  if (from.m_diskSet != 1) {
    if (CWnd* original = GetDlgItem(IDC_IR_DISK_ORIGINAL)) original->EnableWindow(FALSE);
    // OnNoDisk sets the choice, the mask and the inputs and redraws, so nothing of the steps below
    // is needed.
    OnNoDisk();
    return;
  }
  Image.m_diskSet = from.m_diskSet;
  Image.m_diskX = from.m_diskX;
  Image.m_diskY = from.m_diskY;
  Image.m_diskR = from.m_diskR;
  Image.m_diskInnerR = from.m_diskInnerR;
  CheckOverlayChoice(Overlay::Disk, ChoiceOriginal);
  // Makes the next DrawDisk rebuild its pixel mask instead of reusing the one of the previous
  // disk.
  DiskMaskValid = 0;
  HideDiskInputs();
  RedrawImage();
}

void CImageReviewDlg::OnNoDisk()
{
  Image.m_diskSet = 0;
  Image.m_diskX = Image.m_diskY = Image.m_diskR = Image.m_diskInnerR = 0.0;
  CheckOverlayChoice(Overlay::Disk, ChoiceNo);
  DiskMaskValid = 0;
  HideDiskInputs();
  RedrawImage();
}

// A disk on the corneal vertex, else on the image centre.
void CImageReviewDlg::SetAutoDisk(bool inlaySize)
{
  Image.m_diskSet = 1;
  Image.m_diskX = Image.m_vertexFound ? Image.m_vertexX : 0.0;
  Image.m_diskY = Image.m_vertexFound ? Image.m_vertexY : 0.0;
  // Radii in micrometres: the inlay size is a disk of 3.2 mm with an opening of 0.51 mm, the other
  // a full disk of 2 mm.
  Image.m_diskR = inlaySize ? 1600.0 : 1000.0;
  Image.m_diskInnerR = inlaySize ? 255.0 : 0.0;
  CheckOverlayChoice(Overlay::Disk, ChoiceAuto);
}

void CImageReviewDlg::OnDiskAuto()
{
  SetAutoDisk(g_IsVessantEdition != 0);
  DiskMaskValid = 0;
  HideDiskInputs();
  RedrawImage();
}

void CImageReviewDlg::OnDiskManual()
{
  if (!Image.m_diskSet) {
    // A disk to edit first; the next press of Manual starts the editing.
    SetAutoDisk(false);
    return;
  }
  CheckOverlayChoice(Overlay::Disk, ChoiceManual);
  DiskMaskValid = 0;
  // The inputs are hidden only for the moment: DrawDisk shows them again through ShowDiskControls
  // while the choice is manual.
  HideDiskInputs();
  CString typed;
  GetDlgItemText(IDC_IR_DISK_EDIT, typed);
  // A diameter already typed but not yet set takes precedence over the present one. With an empty
  // box and a radius of 1600, d is 3.2 and the limit shown is 2.200 mm.
  const double d = !typed.IsEmpty() && IsNumberText(typed) ? ToNumber(typed) : 2.0 * Image.m_diskR / 1000.0;
  SetInnerLimitText(d - 1.0, false, false);
  RedrawImage();
}

// The largest inner diameter into 8267. At a limit of 0 (a 1 mm disk) the writers that handle it
// disable the inner box; the click into the box also shows "0" in it.
void CImageReviewDlg::SetInnerLimitText(double limit, bool zeroDisables, bool zeroShowsNought)
{
  CString text;
  // An exact comparison is enough, since a diameter of exactly 1 gives exactly 0. Without
  // zeroDisables a limit of 0 goes on to the three-decimal form.
  if (zeroDisables && limit == 0.0) {
    text = zeroShowsNought ? L"mm (0 mm)" : L"mm (0mm)";
    if (CWnd* inner = GetDlgItem(IDC_IR_INNER_EDIT)) inner->EnableWindow(FALSE);
  } else if (IsWholeLimit(limit)) {
    // A disk of 4 mm gives "mm (0 - 3mm)", one of 4.5 mm gives "mm (0 - 3.500mm)".
    text = FormatShown(L"mm (0 - %.0fmm)", limit);
  } else {
    text = FormatShown(L"mm (0 - %.3fmm)", limit);
  }
  SetDlgItemText(IDC_IR_INNER_UNIT, text);
}

// Applies the typed diameters. Both are checked before anything in Image changes, so refused input
// leaves the disk as it was. An empty box means that the present value is kept, though the opening
// may have to shrink to fit.
void CImageReviewDlg::OnSetDisk()
{
  CString dText, innerText;
  GetDlgItemText(IDC_IR_DISK_EDIT, dText);
  GetDlgItemText(IDC_IR_INNER_EDIT, innerText);
  CWnd* dBox = GetDlgItem(IDC_IR_DISK_EDIT);
  CWnd* innerBox = GetDlgItem(IDC_IR_INNER_EDIT);
  if (dText.IsEmpty() && innerText.IsEmpty()) {
    InfoBox(L"Please input the disk diameter.");
    if (dBox) GotoDlgCtrl(dBox);
    return;
  }
  // An empty outer diameter is accepted here, because the user may want to change the opening
  // alone.
  if (!IsNumberText(dText) || (!dText.IsEmpty() && (ToNumber(dText) < 1.0 || ToNumber(dText) > 9.0))) {
    InfoBox(L"Please input the correct disk diameter (1 - 9 mm).");
    SetDlgItemText(IDC_IR_DISK_EDIT, L"");
    if (dBox) GotoDlgCtrl(dBox);
    return;
  }
  const bool typedD = !dText.IsEmpty();
  const double d = typedD ? ToNumber(dText) : 2.0 * Image.m_diskR / 1000.0;
  // The ring takes at least 0.5 mm on each side, so the opening can be at most 1 mm smaller than
  // the disk.
  const double limit = d - 1.0;
  // A 1 mm disk leaves no room for an opening, so whatever was typed for it is ignored.
  if (limit == 0.0) {
    SetDlgItemText(IDC_IR_INNER_UNIT, L"mm (0 mm)");
    if (innerBox) innerBox->EnableWindow(FALSE);
    // Back from a diameter in millimetres to a radius in micrometres: 3.2 gives 1600.
    if (typedD) Image.m_diskR = d / 0.002;
    Image.m_diskInnerR = 0.0;
  } else {
    if (innerBox) innerBox->EnableWindow(TRUE);
    SetInnerLimitText(limit, false, false);
    // IsNumberText refuses blanks, so they are taken out of the inner diameter first.
    innerText.Remove(L' ');
    double inner = 0.0;
    if (!innerText.IsEmpty()) {
      const double di = ToNumber(innerText);
      // The margin of 0.0001 mm keeps the largest allowed value from being refused because of
      // rounding in d - 1.0.
      if (!IsNumberText(innerText) || di < -0.0001 || di > limit + 0.0001) {
        CString message;
        message = FormatShown(L"Please input the correct disk inner diameter (0 - %.3f mm).", limit);
        InfoBox(message);
        SetDlgItemText(IDC_IR_INNER_EDIT, L"");
        if (innerBox) GotoDlgCtrl(innerBox);
        return;
      }
      inner = di;
    } else {
      // Keeps the present opening but cuts it to the new limit: 3 mm in a disk reduced to 3 mm
      // becomes 2 mm. The lower bound of 0 covers a limit below zero.
      inner = std::max(0.0, std::min(Image.m_diskInnerR * 0.002, d - 1.0));
    }
    if (typedD) Image.m_diskR = d / 0.002;
    Image.m_diskInnerR = inner / 0.002;
  }
  // The boxes hold only pending input, so they are emptied once it is applied; the next press then
  // takes an empty box as unchanged.
  SetDlgItemText(IDC_IR_DISK_EDIT, L"");
  SetDlgItemText(IDC_IR_INNER_EDIT, L"");
  DiskMaskValid = 0;
  RedrawImage();
}

// A click into the diameter boxes prepares them; the click itself still goes to the box.
BOOL CImageReviewDlg::PreTranslateDiskBoxes(MSG* msg)
{
  if (msg->message != WM_LBUTTONDOWN) return FALSE;
  // The test goes by position, not by the window that receives the message: Windows sends clicks
  // on a disabled box to its parent, and a disabled inner box must still be recognised. Both
  // msg->pt and the window rectangle are in screen coordinates.
  auto inside = [&](int id) {
    CWnd* box = GetDlgItem(id);
    if (!box || !box->IsWindowVisible()) return false;
    CRect r;
    box->GetWindowRect(&r);
    return r.PtInRect(CPoint(msg->pt.x, msg->pt.y)) != FALSE;
  };
  if (inside(IDC_IR_DISK_EDIT)) {
    SetDlgItemText(IDC_IR_DISK_EDIT, L"");
    RedrawImage();
  } else if (inside(IDC_IR_INNER_EDIT)) {
    SetDlgItemText(IDC_IR_INNER_EDIT, L"");
    CString dText;
    GetDlgItemText(IDC_IR_DISK_EDIT, dText);
    // Applies when the outer box holds something that is not a number; 8 mm is the limit of the
    // largest disk, 9 mm.
    double limit = 8.0;
    // With no pending outer diameter the present disk decides: a radius of 1600 gives 2.2 mm.
    if (dText.IsEmpty()) limit = 2.0 * Image.m_diskR / 1000.0 - 1.0;
    else if (IsNumberText(dText)) limit = std::min(ToNumber(dText) - 1.0, 8.0);
    if (limit == 0.0) {
      SetInnerLimitText(0.0, true, true);
      SetDlgItemText(IDC_IR_INNER_EDIT, L"0");
    } else {
      SetInnerLimitText(limit, false, false);
      if (CWnd* inner = GetDlgItem(IDC_IR_INNER_EDIT)) {
        inner->EnableWindow(TRUE);
        // A click on a disabled box does not give it the focus, so the box gets it here after
        // being enabled.
        inner->SetFocus();
      }
    }
    RedrawImage();
  }
  // Also after a handled click the message goes on, so that the box can place its caret.
  return FALSE;
}

void CImageReviewDlg::ShowDiskControls(bool withInputs)
{
  StatusText.ShowWindow(SW_SHOW);
  if (CWnd* c = GetDlgItem(IDC_IR_DISK_STATUS)) c->ShowWindow(SW_SHOW);
  // This method only shows controls; leaving the inputs out does not hide those already visible.
  if (!withInputs) return;
  for (int id : kDiskManualInputs)
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_SHOW);
}

// ---- drawing ------------------------------------------------------------------------------------

void CImageReviewDlg::DrawRotatedLabel(CMDC& dc, const CString& text, int x, int y, int angle, COLORREF colour)
{
  // The text size follows the picture: 35 for a height of 1000 pixels.
  dc.DrawRotatedText(text, x, y, angle, RoundToInt(ImageHeight * 0.035), FW_NORMAL, L"Arial", colour);
}

// A ruler whose drawing nobody asked for still decides about the status line.
bool CImageReviewDlg::OverlayNotDrawn(Overlay overlay)
{
  const int selector = overlay == Overlay::RadialRuler ? IDC_IR_RADIAL_RULER
                       : overlay == Overlay::LinearRuler ? IDC_IR_LINEAR_RULER
                                                         : IDC_IR_DISK;
  const int show = overlay == Overlay::RadialRuler ? IDC_IR_SHOW_RADIAL
                   : overlay == Overlay::LinearRuler ? IDC_IR_SHOW_LINEAR
                                                     : IDC_IR_SHOW_DISK;
  if (IsSelected(selector) || IsSelected(show)) return false;
  // DrawVertex writes no status text, so an old ruler or disk readout would stay while the vertex
  // group is selected.
  bool clear = IsSelected(IDC_IR_VERTEX);
  if (GetVariant() == Variant::Dlg2) {
    // For a ruler this is the opposite one; its group writes its own text, as do the pupil and
    // limbus groups.
    const int other = overlay == Overlay::RadialRuler ? IDC_IR_LINEAR_RULER : IDC_IR_RADIAL_RULER;
    clear = !(IsSelected(IDC_IR_PUPIL) || IsSelected(IDC_IR_LIMBUS) || IsSelected(other));
  }
  if (clear) SetStatus(L"");
  return true;
}

// A disk drawn last time at its present size keeps its readout in the status line.
void CImageReviewDlg::EmptyStatusUnlessDiskKept()
{
  // An exact comparison works because DrawDisk stores the very value of m_diskR after drawing.
  if (HasDisk() && Image.m_diskSet && LastDiskRadius == Image.m_diskR) return;
  SetStatus(L"");
}

void CImageReviewDlg::DrawRadialRuler(CMDC& dc)
{
  if (OverlayNotDrawn(Overlay::RadialRuler)) return;
  DrawCentreCross(dc);
  CEyeImage& im = Image;
  if (!im.m_radialRulerSet) {
    EmptyStatusUnlessDiskKept();
    return;
  }
  // The wheel takes effect during drawing: each redraw moves the radius by at most one step of 3
  // µm, whatever the difference of the counts, and then takes over the count.
  if (RadialRulerChoice == 3) {
    const int wheel = WheelCountOfClass();
    if (wheel > LastWheelCount) im.m_radialRulerR += kRadialWheelStep;
    else if (wheel < LastWheelCount) im.m_radialRulerR = std::max(0.0, im.m_radialRulerR - kRadialWheelStep);
    LastWheelCount = wheel;
  }
  // Copied after the wheel step, so that circle, label and status show the same radius.
  const double cx = im.m_radialRulerX, cy = im.m_radialRulerY, r = im.m_radialRulerR;
  DrawCross(dc, ToPixel(cx, cy), kYellow);
  {
    CPen pen(PS_SOLID, 1, kYellow);
    CPen* old = dc.SelectObject(&pen);
    for (int i = 0; i < 360; ++i) {
      const int j = i == 359 ? 0 : i + 1;
      dc.MoveTo(ToPixel(cx + r * g_CosDeg[i], cy + r * g_SinDeg[i]));
      dc.LineTo(ToPixel(cx + r * g_CosDeg[j], cy + r * g_SinDeg[j]));
    }
    dc.SelectObject(old);
  }
  CString text;
  text = FormatShown(L"(D) = (%0.3fmm)", r * 0.002);
  if (r >= kLabelledSize) {
    // The label lies 350 µm outside the circle, up and to the left. For a radius of 1000 it is
    // placed about 955 µm left of and above the centre, and its 45° tilt follows the tangent
    // there.
    const double far = r + 350.0;
    const CPoint at = ToPixel(cx + far * g_CosDeg[135], cy + far * g_SinDeg[135]);
    DrawRotatedLabel(dc, text, at.x, at.y, 45, kYellow);
  }
  if (IsSelected(IDC_IR_RADIAL_RULER)) SetStatus(CString(L"Radial Ruler: ") + text);
}

void CImageReviewDlg::DrawLinearRuler(CMDC& dc)
{
  if (OverlayNotDrawn(Overlay::LinearRuler)) return;
  DrawCentreCross(dc);
  const CEyeImage& im = Image;
  if (!im.m_linearRulerSet) {
    EmptyStatusUnlessDiskKept();
    return;
  }
  const CPoint p1 = ToPixel(im.m_linearRulerX1, im.m_linearRulerY1);
  const CPoint p2 = ToPixel(im.m_linearRulerX2, im.m_linearRulerY2);
  dc.DrawCircle(p1.x, p1.y, 2, 0, kOrange, kOrange);
  dc.DrawCircle(p2.x, p2.y, 2, 0, kOrange, kOrange);
  dc.DrawLine(p1.x, p1.y, p2.x, p2.y, 2, kOrange);
  // Measured in micrometres, not in pixels, so different scales on the two axes do not distort the
  // length.
  const double length = Hypot(im.m_linearRulerX1 - im.m_linearRulerX2, im.m_linearRulerY1 - im.m_linearRulerY2);
  CString text;
  text = FormatShown(L"(D) = (%.3fmm)", length * 0.001);
  if (length > kLabelledSize) {
    const CPoint mid(std::min(p1.x, p2.x) + RoundToInt(std::abs(p1.x - p2.x) * 0.5),
                     std::min(p1.y, p2.y) + RoundToInt(std::abs(p1.y - p2.y) * 0.5));
    DrawCross(dc, mid, kOrange);
    // With dx as first argument the angle counts from straight down the screen towards the right:
    // a ruler running right gives 90, one running straight up 180.
    const int theta = RoundToInt(std::atan2((double)(p2.x - p1.x), (double)(p2.y - p1.y)) * 180.0 / 3.1415926);
    // The label is moved 20 pixels at right angles to the ruler. A ruler rising to the right at
    // 45° has theta 135 and k 45, which puts the label 14 pixels right of and 14 below the middle.
    // The shift keeps k within 0 to 359 for the tables.
    int k = theta - 90;
    if (k < 0) k += 360;
    k %= 360;
    const CPoint at(mid.x + RoundToInt(g_SinDeg[k] * 20.0), mid.y + RoundToInt(g_CosDeg[k] * 20.0));
    // Along the segment and never upside down.
    const int angle = theta - 90 + (p2.x < p1.x ? 180 : 0);
    DrawRotatedLabel(dc, text, at.x, at.y, angle, kOrange);
  }
  if (IsSelected(IDC_IR_LINEAR_RULER)) SetStatus(CString(L"Linear Ruler: ") + text);
}

void CImageReviewDlg::DrawDisk(CMDC& dc)
{
  if (OverlayNotDrawn(Overlay::Disk)) return;
  DrawCentreCross(dc);
  CEyeImage& im = Image;
  // Has to come before the clamp further down, which would turn a radius of 0 into a disk of 500
  // µm.
  if (im.m_diskSet && im.m_diskR == 0.0) im.m_diskSet = 0;
  if (!im.m_diskSet) {
    SetStatus(L"");
    return;
  }
  if (im.m_diskInnerR < 0.0) im.m_diskInnerR = 0.0;

  const int wheel = WheelCountOfClass();
  if (wheel != LastWheelCount && DiskChoice == ChoiceManual) {
    // Text still waiting in the boxes no longer fits a disk sized by the wheel.
    SetDlgItemText(IDC_IR_DISK_EDIT, L"");
    SetDlgItemText(IDC_IR_INNER_EDIT, L"");
    // Enabled first, because SetInnerLimitText below disables the box again when the disk has
    // shrunk to 1 mm.
    if (CWnd* inner = GetDlgItem(IDC_IR_INNER_EDIT)) inner->EnableWindow(TRUE);
    DiskMaskValid = 0;
    // The pointer's last place decides: on or outside the outer circle it sizes the disk,
    // inside it the opening.
    const bool outer = Hypot(CursorX - im.m_diskX, CursorY - im.m_diskY) >= im.m_diskR;
    // The ring keeps its 500 µm in either direction. In a disk of radius 1600 an opening of 1095
    // grows to 1100, not 1105, and with that opening the disk itself does not shrink further.
    if (wheel > LastWheelCount) {
      if (outer) im.m_diskR += kDiskWheelStep;
      else im.m_diskInnerR = std::min(im.m_diskInnerR + kDiskWheelStep, im.m_diskR - kDiskMinRing);
    } else {
      if (outer) im.m_diskR = std::max(im.m_diskR - kDiskWheelStep, im.m_diskInnerR + kDiskMinRing);
      else im.m_diskInnerR = std::max(im.m_diskInnerR - kDiskWheelStep, 0.0);
    }
    SetInnerLimitText(2.0 * im.m_diskR / 1000.0 - 1.0, true, false);
    LastWheelCount = wheel;
  }
  // Applies to every disk that is drawn, stored ones included, and the result is written back to
  // Image.
  im.m_diskR = std::clamp(im.m_diskR, kDiskMinRadius, kDiskMaxRadius);

  const CPoint c = ToPixel(im.m_diskX, im.m_diskY);
  // Both radii use the horizontal scale, so the disk is a true circle in pixels.
  const int R = RoundToInt(im.m_diskR * PixelsPerUmX), Ri = RoundToInt(im.m_diskInnerR * PixelsPerUmX);
  // Half the side of a square that fits inside the opening, as 0.7 is just under 1/√2. With Ri 100
  // the skipped cells reach 69, and 69² + 69² = 9522 is below 10000. Such cells keep the 0 from
  // assign.
  const int q = RoundToInt(Ri * 0.7);
  DrawCross(dc, c, kYellow);

  // The mask covers the disk's whole bounding square whatever the picture's scale; it is kept
  // relative to the centre, so a drag reuses it. Whole-pixel distances compare squared.
  const int side = 2 * R + 3;
  // Comparing the pixel radii also catches a changed picture scale, which leaves the radii in
  // micrometres as they are.
  if (!DiskMaskValid || m_diskMaskR != R || m_diskMaskRi != Ri) {
    DiskMask.assign((size_t)side * side, 0);
    // Squared in 64 bits so that large pixel radii do not overflow an int.
    const long long outer2 = (long long)R * R, inner2 = (long long)Ri * Ri;
    unsigned char* cell = DiskMask.data();
    // The mask is stored column by column, with a margin of one pixel on each side: R 10 gives 23
    // columns, from -11 to 11. The blending below has to index it in the same order.
    for (int dx = -R - 1; dx <= R + 1; ++dx)
      for (int dy = -R - 1; dy <= R + 1; ++dy, ++cell) {
        if (std::abs(dx) <= q - 1 && std::abs(dy) <= q - 1) continue;
        const long long d2 = (long long)dx * dx + (long long)dy * dy;
        *cell = inner2 <= d2 && d2 <= outer2;
      }
    m_diskMaskR = R;
    m_diskMaskRi = Ri;
    DiskMaskValid = 1;
  }
  // Only the part of the square on the picture is visited.
  if (dc.m_RGBData) {
    // For a disk wholly off the picture the first index lies beyond the last, and the loops do
    // nothing.
    const int x0 = std::max(c.x - R - 1, 0), x1 = std::min(c.x + R + 1, dc.m_w - 1);
    const int y0 = std::max(c.y - R - 1, 0), y1 = std::min(c.y + R + 1, dc.m_h - 1);
    const int stride = dc.Stride();
    // Already multiplied by the weight, and in the blue, green, red order of the picture's bytes.
    const int shade[3] = {GetBValue(kRingShade) * kRingAlpha, GetGValue(kRingShade) * kRingAlpha,
                          GetRValue(kRingShade) * kRingAlpha};
    for (int x = x0; x <= x1; ++x) {
      // Undoes the offset of the mask: with the centre at 100 and R 10, picture column 89 is mask
      // column 0.
      const unsigned char* column = DiskMask.data() + (size_t)(x - c.x + R + 1) * side;
      for (int y = y0; y <= y1; ++y) {
        if (!column[y - c.y + R + 1]) continue;
        // The rows are stored bottom up, so y counts from the last one; each pixel takes three
        // bytes.
        BYTE* px = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * stride + 3 * (size_t)x;
        // The weights add up to 255, so the result fits a byte. A blue of 200 with a picture value
        // of 100 gives (25600 + 12700) / 255 = 150.
        for (int ch = 0; ch < 3; ++ch) px[ch] = (BYTE)((shade[ch] + px[ch] * (255 - kRingAlpha)) / 255);
      }
    }
  }

  // Dashed outlines: 6° black and 4° white in every 10°, starting with 5° black at 0°.
  CPen black(PS_SOLID, 1, RGB(0, 0, 0)), white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* old = dc.SelectObject(&black);
  for (int radius : {R, Ri}) {
    if (radius <= 0) continue;  // no opening: nothing of the inner circle shows
    bool blackSelected = true;
    for (int i = 0; i < 360; ++i) {
      const int j = i == 359 ? 0 : i + 1;
      const bool wantBlack = (i + 1) % 10 <= 5;
      if (wantBlack != blackSelected) {
        dc.SelectObject(wantBlack ? &black : &white);
        blackSelected = wantBlack;
      }
      // Works in pixels around c with the same radii as the mask, so that the dashes follow the
      // edge of the shaded ring.
      dc.MoveTo(c.x + RoundToInt(radius * g_CosDeg[i]), c.y - RoundToInt(radius * g_SinDeg[i]));
      dc.LineTo(c.x + RoundToInt(radius * g_CosDeg[j]), c.y - RoundToInt(radius * g_SinDeg[j]));
    }
    // The next circle starts out assuming that the black pen is selected.
    dc.SelectObject(&black);
  }
  // Both pens are local, so neither may still be selected when the method ends.
  dc.SelectObject(old);

  // A disk drawn only because of its show box leaves the status line to the selected group.
  if (IsSelected(IDC_IR_DISK) && DiskChoice != ChoiceNo) {
    ShowDiskControls(DiskChoice == ChoiceManual);
    CString text;
    text = FormatShown(L"(D) = (%.3fmm)", im.m_diskR * 0.002);
    SetStatus(CString(L"Disk : ") + text);
    text = FormatShown(L"(Inner D) = (%.3fmm)", im.m_diskInnerR * 0.002);
    SetDlgItemText(IDC_IR_DISK_STATUS, text);
  }
  // Lets EmptyStatusUnlessDiskKept recognise that the readout still belongs to this disk.
  LastDiskRadius = im.m_diskR;
  LastDiskInnerRadius = im.m_diskInnerR;
}
