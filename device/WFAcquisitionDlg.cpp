/*
 * Steers a wavefront acquisition from the keyboard and paints its live picture. Key handlers leave
 * a command word, and for digits a typed radius, which the worker takes up. For each live frame
 * UpdateLiveView first settles panel, scale and worker against each other in SyncPanel, then
 * copies the video into the memory picture and draws text, overlays and countdown over it. That
 * order lets the drawing use the values just settled, and the copy wipes the previous frame's
 * overlays. Either side may change a setting: a changed flag of the worker lets the worker's value
 * win, otherwise the panel's value goes to the worker.
 */
#include "device/WFAcquisitionDlg.h"

#include "device/Hardware.h"
#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "platform/base/Thread.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace korvane::ui;

namespace {

const COLORREF kYellow = RGB(255, 255, 0), kGreen = RGB(0, 255, 0), kRed = RGB(255, 0, 0);
const COLORREF kCyan = RGB(0, 255, 255), kGrey = RGB(159, 159, 159), kBlue = RGB(0, 0, 255);
constexpr COLORREF kTransparent = (COLORREF)-1;
constexpr int kRowHeight = 16;
// The keypad's digits 1..9 by command id from 32954.
constexpr int kKeypadFirst = 32954, kKeypadLast = 32964;
// The ids have a gap: 32956 and 32957 hold 0, which OnKeypadDigit drops, so 32958 is index 4 and
// gives 3.
constexpr int kKeypadDigits[kKeypadLast - kKeypadFirst + 1] = {1, 2, 0, 0, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

// The sign is put in front separately to get the blank after it, hence the magnitude in the
// format. -1.25 gives "- 1.25 D", and -0.004 gives "0.00 D" rather than a signed zero.
CString CWFAcquisitionDlg::FormatSphere(double value)
{
  CString text;
  text.Format(L"%.2f D", std::fabs(value));
  if (value < -0.01) return L"- " + text;
  if (value > 0.01) return L"+ " + text;
  return text;
}

CString CWFAcquisitionDlg::FormatCylinder(double value)
{
  CString text;
  text.Format(L"%.2f D", std::fabs(value));
  return (value < 0.01 ? L"  " : L"+ ") + text;
}

CWFAcquisitionDlg::CWFAcquisitionDlg(CWnd* parent, CWFAcquisition* worker, int firstFrameDone)
    : CAcquisitionDlg(parent, worker), m_firstFrameDone(firstFrameDone), m_wfWorker(worker)
{
}

bool CWFAcquisitionDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CWFAcquisitionDlg> map{
      MapCommand(ID_WF_SCAN_LARGER, &CWFAcquisitionDlg::OnScanLarger),
      MapCommand(ID_WF_SCAN_SMALLER, &CWFAcquisitionDlg::OnScanSmaller),
      MapCommand(ID_WF_OPTOMETER_PLUS, &CWFAcquisitionDlg::OnOptometerPlus),
      MapCommand(ID_WF_OPTOMETER_MINUS, &CWFAcquisitionDlg::OnOptometerMinus),
      MapCommand(ID_WF_OPTOMETER_ZERO, &CWFAcquisitionDlg::OnOptometerZero),
      MapCommand(ID_WF_CENTRATION_KEY, &CWFAcquisitionDlg::OnToggleCentration),
      MapCommand(ID_WF_FIXATION_KEY, &CWFAcquisitionDlg::OnToggleFixation),
      MapCommandRange(ID_WF_DIGIT_1, ID_WF_DIGIT_1 + 8, &CWFAcquisitionDlg::OnDigitKey),
      MapCommandRange(kKeypadFirst, kKeypadLast, &CWFAcquisitionDlg::OnKeypadDigit),
      MapCommand(ID_WF_DECIMAL_POINT, &CWFAcquisitionDlg::OnDecimalPoint),
  };
  // The base class sees only what this map does not handle, so an id present in both is handled
  // here.
  return map.Dispatch(this, msg, wParam, lParam, result) || CAcquisitionDlg::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CWFAcquisitionDlg::OnInitDialog()
{
  m_topography = 0;
  CAcquisitionDlg::OnInitDialog();
  CMFont font(16, 600, L"Arial");
  // Drawn into the memory picture, where it stays until UpdateLiveView copies the first video
  // frame over it.
  m_liveView.m_MemDC.DrawTextAligned(L"Optometer initializing. Please wait...", CRect(0, 0, kLiveWidth, kLiveHeight), &font,
                                     kYellow, 1, kTransparent);
  m_liveView.Invalidate(FALSE);
  // Started last, because from here on live frames may arrive and draw into the same picture.
  if (m_wfWorker && m_wfWorker->m_owner) StartWorker();
  else EndDialog(IDCANCEL);  // no worker would ever end this full-screen dialog
  return TRUE;
}

// --- keys ---------------------------------------------------------------------------------------

void CWFAcquisitionDlg::Command(int command)
{
  // The word holds one command: a second key pressed before the worker has taken the first
  // replaces it.
  if (m_wfWorker) m_wfWorker->m_command = command;
}

void CWFAcquisitionDlg::OnScanLarger() { Command(ACQ_COMMAND_SCAN_LARGER); }
void CWFAcquisitionDlg::OnScanSmaller() { Command(ACQ_COMMAND_SCAN_SMALLER); }
void CWFAcquisitionDlg::OnOptometerPlus() { Command(ACQ_COMMAND_OPTOMETER_PLUS); }
void CWFAcquisitionDlg::OnOptometerMinus() { Command(ACQ_COMMAND_OPTOMETER_MINUS); }
void CWFAcquisitionDlg::OnOptometerZero() { Command(ACQ_COMMAND_OPTOMETER_ZERO); }
void CWFAcquisitionDlg::OnToggleCentration() { Command(ACQ_COMMAND_CENTRATION); }
void CWFAcquisitionDlg::OnToggleFixation() { Command(ACQ_COMMAND_FIXATION); }
void CWFAcquisitionDlg::OnDigitKey(UINT id) { OnDigit((int)(id - ID_WF_DIGIT_1) + 1); }

void CWFAcquisitionDlg::OnKeypadDigit(UINT id)
{
  // The message map passes only ids from kKeypadFirst to kKeypadLast, which keeps the index inside
  // the table.
  const int digit = kKeypadDigits[id - kKeypadFirst];
  if (digit) OnDigit(digit);
}

// Builds a radius in µm from a diameter typed in mm. A digit after the decimal point adds tenths,
// 50 µm of radius each; any other digit starts a new number at 500 µm per mm. Typing 6 gives 3000,
// then the point and 5 give 3250, which is 6.5 mm. A further digit starts over, as the last key is
// then no longer the point.
void CWFAcquisitionDlg::OnDigit(int digit)
{
  CWFAcquisition* w = m_wfWorker;
  if (!w || g_AcquisitionMode == INLAY_SCAN_64) return;
  if (w->m_typedKey == '.')
    w->m_typedScanRadius = w->m_typedScanRadius + digit * 50.0;
  else
    w->m_typedScanRadius = digit * 500.0;
  w->m_typedKey = '0' + digit;
  const double r = w->m_typedScanRadius;
  const bool vessant = g_AcquisitionMode == INLAY_SCAN_256;
  // Diameters of 1.3 to 4 mm or 2 to 8 mm, the same ranges as the scale. A radius outside sends no
  // command but is kept, so it can still grow into range: in the Vessant256 mode 1 gives 500 and
  // is held back, then the point and 5 give 750, which is sent.
  const double lowest = vessant ? 650.0 : 1000.0, highest = vessant ? 2000.0 : 4000.0;
  if (r >= lowest && r <= highest) w->m_command = ACQ_COMMAND_TYPED_RADIUS;
}

void CWFAcquisitionDlg::OnDecimalPoint()
{
  // A point counts only after a digit, since OnDigit adds the tenths to the radius already typed.
  if (m_wfWorker && m_wfWorker->m_typedKey != 0) m_wfWorker->m_typedKey = '.';
}

// --- the live view ------------------------------------------------------------------------------

CPoint CWFAcquisitionDlg::ToPixel(double x, double y) const
{
  // y is subtracted because pixel rows grow downwards. The axes have their own scales, so a circle
  // on the eye may be an ellipse on the screen.
  return CPoint(RoundToInt(x * m_pixelsPerMicronX + m_centreX), RoundToInt(m_centreY - y * m_pixelsPerMicronY));
}

// Decides per frame whether the scale is visible and which side sets the scan size. It is hidden
// in the 64 mode, in Auto, during autofixation and while the exam has no diameter. Otherwise a
// pattern changed by the worker moves the slider, and a slider moved by the operator rebuilds the
// pattern.
void CWFAcquisitionDlg::SyncScale()
{
  CWFAcquisition& w = *m_wfWorker;
  CWFExam& exam = w.m_exam;
  CWFGUICtrl0Wnd& scale = m_scalePanel;
  auto setUp = [&] {
    // Has to come before SetDiameter: it sets the lowest position that SetDiameter clamps to, and
    // puts the knob at the top.
    scale.SetupForMode();
    scale.SetDiameter(exam.m_scanDiameter / 1000.0);
    scale.Show();
    scale.RepaintLabels();
  };
  const int mode = g_AcquisitionMode;
  // The panel raises this flag when a capture mode is picked, because the 64-point scan has
  // another millimetre range. It stays raised until the scale is shown in the normal mode.
  if (mode == INLAY_SCAN_NORMAL && scale.m_shown && g_ScaleResetPending) {
    setUp();
    g_ScaleResetPending = 0;
  }
  if (mode == INLAY_SCAN_64) {
    // The slider is created visible while m_shown is still 0, so both are tested. Once both are
    // off, nothing is repainted on later frames.
    if (scale.m_shown || scale.m_slider.IsWindowVisible()) {
      scale.m_shown = 0;
      scale.m_slider.ShowWindow(SW_HIDE);
      scale.RepaintLabels();
    }
    return;
  }
  if (w.m_captureMode == WF_CAPTURE_AUTO || w.m_autofixationPhase == 1 || exam.m_scanDiameter == 0.0) {
    if (scale.m_shown) {
      scale.m_shown = 0;
      scale.m_slider.ShowWindow(SW_HIDE);
      scale.RepaintLabels();
    }
    return;
  }
  // Clearing m_shown forces the full setup below, so the scale takes over the range and diameter
  // of the new pattern.
  if (w.m_x256PatternBuilt) scale.m_shown = 0;
  if (!scale.m_shown) {
    setUp();
  } else if (w.m_patternChanged) {
    // The exam counts in µm, the scale's interface in mm.
    scale.SetDiameter(exam.m_scanDiameter / 1000.0);
  } else if (exam.m_scanDiameter != scale.m_value) {
    exam.m_scanDiameter = scale.m_value;
    // The 64-point scan and the full scan each remember their own radius, so changing one leaves
    // the other's size alone. A slider value of 6000 stores 3000.
    double& radius = g_Manual64Scan ? w.m_small64ScanRadius : w.m_manualScanRadius;
    radius = scale.m_value / 2.0;
    exam.CreateScanPattern(radius);
  }
}

void CWFAcquisitionDlg::SyncPanel()
{
  CWFAcquisition& w = *m_wfWorker;
  CWFGUICtrlWnd& panel = m_optionPanel;
  if (!panel.m_controlsShown) panel.ShowControls();

  if (!m_firstFrameDone) {
    // Testing m_ringView matters because ToggleScanView only flips: a panel already in the pattern
    // view would go back to the ring.
    if (panel.m_ringView) panel.ToggleScanView();
    m_firstFrameDone = 1;
  }
  // This is still the mode of the last sync. A mode just picked on the panel reaches the worker
  // further down, so the button and the scale follow one frame later.
  const bool manual = w.m_captureMode != WF_CAPTURE_AUTO;
  if (manual != (panel.m_captureButtonShown != 0)) {
    panel.m_captureButtonShown = manual;
    panel.m_captureButton.ShowWindow(manual ? SW_SHOW : SW_HIDE);
  }
  SyncScale();

  // The flag is only read here, not cleared. Without it the else branch would overwrite the
  // worker's new mode with the panel's old one; centration and fixation light below work the same
  // way.
  if (w.m_modeChanged) {
    panel.m_mode = w.m_captureMode;
    panel.ShowMode();
    panel.RepaintLabels();
  } else {
    w.m_captureMode = panel.m_mode;
  }
  if (w.m_centrationChanged) {
    // The two codes are inverse: the panel's 1 means pupil, the exam's 1 means IR dots.
    panel.m_centration = w.m_exam.m_alignedOnIrDots ? 0 : 1;
    panel.m_centrationSelector.m_Selected = panel.m_centration;
    panel.m_centrationSelector.Invalidate(FALSE);
  } else {
    w.m_exam.m_alignedOnIrDots = panel.m_centration == 0 ? 1 : 0;
  }
  if (w.m_fixationChanged) {
    panel.m_fixationLight = w.m_fixationLightOn;
    panel.m_fixationSelector.m_Selected = panel.m_fixationLight;
    panel.m_fixationSelector.Invalidate(FALSE);
  } else if (panel.m_fixationLight != w.m_fixationLightOn) {
    // Reached only when panel and worker disagree, so the device is switched once per change and
    // not with every frame.
    w.m_fixationLightOn = !w.m_fixationLightOn;
    if (w.m_hardware) {
      if (w.m_fixationLightOn) w.m_hardware->FixationLightOn();
      else w.m_hardware->FixationLightOff();
    }
  }
  // With the light off no countdown may run on; -1 sends DrawTextPanel to its plain On/Off row.
  if (!w.m_fixationLightOn) w.m_fixationCountdown = -1;
  // The button only sets this flag. Clearing it after the hand-over makes one press one command,
  // which replaces a key command still waiting in the word.
  if (panel.m_captureRequested) {
    w.m_command = ACQ_COMMAND_CAPTURE;
    panel.m_captureRequested = 0;
  }
}

// Two columns of 16-pixel rows. Label and value of a left row share one rectangle, the label
// aligned left and the value right. Rows that depend on the mode move the following ones up or
// down through next and nextRight.
void CWFAcquisitionDlg::DrawTextPanel()
{
  CWFAcquisition& w = *m_wfWorker;
  const CWFExam& exam = w.m_exam;
  CMDC& dc = m_liveView.m_MemDC;
  CMFont font(16, 600, L"Arial");
  const bool normal = g_AcquisitionMode == INLAY_SCAN_NORMAL;
  const bool automatic = w.m_captureMode == WF_CAPTURE_AUTO;
  auto row = [](int top) { return CRect(10, top, 200, top + kRowHeight); };
  auto left = [&](int top, const CString& label, const CString& value, COLORREF colour) {
    dc.DrawOutlinedTextAligned(label, row(top), &font, colour, 0);
    dc.DrawOutlinedTextAligned(value, row(top), &font, colour, 2);
  };
  auto right = [&](int top, const CString& text, COLORREF colour) {
    dc.DrawOutlinedTextAligned(text, CRect(0, top, kLiveWidth - 10, top + kRowHeight), &font, colour, 2);
  };

  // Eye codes 1 and 4 show as the right eye, every other value as the left.
  left(5, L"Eye", w.m_eye == 1 || w.m_eye == 4 ? L"OD" : L"OS", kYellow);
  left(21, L"Sphere", FormatSphere(exam.m_prescanSphere), kYellow);
  left(37, L"Cylinder", FormatCylinder(exam.m_prescanCylinder), kYellow);
  left(53, L"Fixation target", FormatSphere(w.m_hardware ? w.m_hardware->m_optometerRefraction.load() : 0.0), kYellow);

  const int lightTime = w.m_settings ? w.m_settings->fixationLightTime : 60;
  if (m_optionPanel.m_fixationLight && lightTime != 60 && w.m_fixationCountdown > 0) {
    // The light time is set against a 60 s run. With 90 s set and 45,000 ms remaining the count is
    // 90 - 60 + 45 = 75. Once it reaches 0 or less, the next frame falls back to the plain row.
    w.m_fixationCountdown = lightTime - 60 + w.m_remainingMs / 1000;
    CString count;
    count.Format(L"%i", w.m_fixationCountdown.load());
    dc.DrawOutlinedTextAligned(L"Fixation light", row(69), &font, kGreen, 0);
    dc.DrawOutlinedTextAligned(L"On", CRect(10, 69, 180, 85), &font, kGreen, 2);
    dc.DrawOutlinedTextAligned(count, CRect(180, 69, 200, 85), &font, kGreen, 2);
  } else {
    const bool on = w.m_fixationLightOn != 0;
    left(69, L"Fixation light", on ? L"On" : L"Off", on ? kGreen : kYellow);
  }
  int next = 85;
  if (normal) {
    const CEyeImage& image = exam.m_eyeImage;
    CString pupil = L"-.-- mm";
    // Mean radius in µm to diameter in mm: 2100 gives 4.20 mm.
    if (image.m_pupilFound) pupil.Format(L"%.2f mm", image.m_pupilMeanR * 0.002);
    left(85, L"Pupil", pupil, kGreen);
    next = 101;
  }
  if (!automatic) {
    CString scan;
    // A negative diameter shows as 0.00 mm.
    scan.Format(L"%.2f mm", std::max(0.0, exam.m_scanDiameter) * 0.001);
    left(next, L"Scan", scan, kRed);
  }

  right(5, w.m_autofixationPhase == 1 ? L"Autofixation" : L"Acquisition", kYellow);
  right(21, automatic ? L"Auto" : L"Manual", kYellow);
  int nextRight = 37;
  if (normal) {
    right(37, exam.m_alignedOnIrDots ? L"4 IR Dots" : L"Pupil", kYellow);
    nextRight = 53;
  }
  CString seconds;
  // Whole seconds, fraction dropped: 59,900 ms shows 59.
  seconds.Format(L"%i", w.m_remainingMs / 1000);
  right(nextRight, seconds, kCyan);
}

// Later shapes cover earlier ones, so the grey grid comes first and the pupil and vertex marks
// last. The Vessant modes draw only their own rings and return before the scan points and the
// pupil outline.
void CWFAcquisitionDlg::DrawOverlays()
{
  CWFAcquisition& w = *m_wfWorker;
  CWFExam& exam = w.m_exam;
  CMDC& dc = m_liveView.m_MemDC;
  const int cx = RoundToInt(m_centreX), cy = RoundToInt(m_centreY);
  auto ellipse = [&](double r, COLORREF colour) {
    dc.DrawEllipse(cx, cy, RoundToInt(r * m_pixelsPerMicronX), RoundToInt(r * m_pixelsPerMicronY), 1, colour, kTransparent);
  };
  auto dot = [&](CPoint p, int r, COLORREF colour) {
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    // Ellipse leaves out its right and bottom edge, so the extra 1 keeps the dot centred on p.
    dc.Ellipse(p.x - r, p.y - r, p.x + r + 1, p.y + r + 1);
    // The old objects go back before pen and brush are destroyed, since GDI must not delete an
    // object that is still selected.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
  };
  const int mode = g_AcquisitionMode;
  if (mode != INLAY_SCAN_NORMAL) {
    ellipse(1600.0, kGreen);
    ellipse(255.0, kGreen);
    if (mode == INLAY_SCAN_256) {
      const double r = exam.m_scanDiameter * 0.5;
      auto at = [&](int degree) {
        const double a = degree * M_PI / 180.0;
        return ToPixel(r * std::cos(a), r * std::sin(a));
      };
      for (int i = 0; i < 360; ++i)
        if (RoundToInt(i / 5.0) % 2 == 0) {
          const CPoint a = at(i), b = at((i + 1) % 360);
          dc.DrawLine(a.x, a.y, b.x, b.y, 1, kGrey);
        }
    }
    return;
  }
  for (double r : {1000.0, 2000.0, 3000.0, 4000.0}) ellipse(r, kGrey);
  const CPoint l = ToPixel(-4000.0, 0.0), r = ToPixel(4000.0, 0.0), t = ToPixel(0.0, 4000.0), b = ToPixel(0.0, -4000.0);
  dc.DrawLine(l.x, l.y, r.x, r.y, 1, kGrey);
  dc.DrawLine(t.x, t.y, b.x, b.y, 1, kGrey);

  if (w.m_captureMode != WF_CAPTURE_AUTO && w.m_autofixationPhase != 1) {
    if (m_optionPanel.m_ringView) {
      CScanPoint* first = exam.m_points.GetFirst();
      // A first point already shot hides the ring, as each shot point disappears in the pattern
      // view.
      if (first && first->m_shot == 0) {
        ellipse(exam.m_scanDiameter * 0.5, kRed);
        dot(ToPixel(first->GetX(), first->GetY()), 4, kRed);
      }
    } else {
      // GetNext takes no position, so the list keeps the place itself; nothing inside this loop
      // may start another walk over m_points.
      for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext())
        if (p->m_shot == 0) dot(ToPixel(p->GetX(), p->GetY()), 4, kRed);
    }
  }
  const CEyeImage& image = exam.m_eyeImage;
  const CPoint centre(cx, cy);
  if (image.m_pupilFound) {
    POINT outline[EYE_MERIDIANS + 1];
    for (int i = 0; i < EYE_MERIDIANS; ++i) {
      const double a = i * 2.0 * M_PI / EYE_MERIDIANS, rr = image.m_pupilR[i];
      outline[i] = ToPixel(image.m_pupilX + rr * std::cos(a), image.m_pupilY + rr * std::sin(a));
    }
    // Polyline does not close a figure, so the first point is repeated at the end.
    outline[EYE_MERIDIANS] = outline[0];
    CPen pen(PS_SOLID, 3, kGreen);
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(outline, EYE_MERIDIANS + 1);
    dc.SelectObject(old);
    // The line from the picture centre shows how far off the eye is. It leads to the pupil centre
    // or, with IR dot centration, to the vertex below.
    if (!exam.m_alignedOnIrDots) {
      const CPoint p = ToPixel(image.m_pupilX, image.m_pupilY);
      dc.DrawLine(centre.x, centre.y, p.x, p.y, 3, kGreen);
    }
  }
  if (exam.m_alignedOnIrDots && image.m_vertexFound) {
    const CPoint v = ToPixel(image.m_vertexX, image.m_vertexY);
    dot(v, 2, kRed);
    dc.DrawLine(centre.x, centre.y, v.x, v.y, 3, kRed);
  }
}

void CWFAcquisitionDlg::DrawCountdown()
{
  const CString& text = m_wfWorker->m_countdownText;
  // The text "-1" is the worker's mark for no countdown.
  if (text == L"-1") return;
  CMFont font(50, 600, L"Arial");
  const int cx = RoundToInt(m_centreX), cy = RoundToInt(m_centreY);
  m_liveView.m_MemDC.DrawOutlinedTextAligned(text, CRect(cx - 25, cy - 25, cx + 25, cy + 25), &font, kBlue, 1);
}

void CWFAcquisitionDlg::DrawDiagnostics()
{
  CMDC& dc = m_liveView.m_MemDC;
  const int W = kLiveWidth, H = kLiveHeight;
  const BYTE* frame = m_wfWorker->m_hardware ? m_wfWorker->m_hardware->GetVideoImage() : nullptr;
  if (frame) {
    int bins[256] = {};
    for (int i = 0; i < VIDEO_IMAGE_BYTES; i += 3) {
      const int b = frame[i], g = frame[i + 1], r = frame[i + 2];
      // The pixels are in blue, green, red order. The weights add up to 1000, so white gives
      // exactly 255 and the index stays within the bins.
      ++bins[(299 * r + 587 * g + 114 * b) / 1000];
    }
    const int highest = *std::max_element(bins, bins + 256);
    if (highest != 0) {
      auto y = [&](int bin) { return H - 10 - RoundToInt(bins[bin] * 400.0 / highest); };
      for (int i = 0; i < 255; ++i) dc.DrawLine(i, y(i), i + 1, y(i + 1), 1, kRed);
      // The curve takes one pixel per brightness level, so the pupil threshold can be used
      // directly as x.
      const int level = m_wfWorker->m_exam.m_eyeImage.m_pupilThreshold;
      dc.DrawLine(level, H - 10, level, H - 410, 1, kYellow);
    }
  }
  CMFont font(16, 600, L"Arial");
  CString text;
  text.Format(L"%u", m_wfWorker->m_frameCount.load());
  dc.DrawOutlinedTextAligned(text, CRect(0, H - 32, W - 10, H - 16), &font, kYellow, 2);
  text.Format(L"%.1f ms", m_wfWorker->m_msPerFrame.load());
  dc.DrawOutlinedTextAligned(text, CRect(0, H - 16, W - 10, H), &font, kYellow, 2);
}

int CWFAcquisitionDlg::UpdateLiveView(WPARAM, LPARAM)
{
  if (!m_wfWorker) return 0;
  CHardware* hw = m_wfWorker->m_hardware;
  const BYTE* frame = hw ? hw->GetVideoImage() : nullptr;
  BYTE* pixels = m_liveView.m_MemDC.m_RGBData;
  SyncPanel();
  // The copy has a fixed length, so it runs only when the memory picture has exactly the video's
  // size. Without a frame the overlays are drawn over the old picture.
  if (frame && pixels && m_liveView.m_w == VIDEO_IMAGE_WIDTH && m_liveView.m_h == VIDEO_IMAGE_HEIGHT)
    std::memcpy(pixels, frame, VIDEO_IMAGE_BYTES);
  DrawTextPanel();
  DrawOverlays();
  DrawCountdown();
  if (m_diagnostics) DrawDiagnostics();
  m_liveView.Invalidate(FALSE);
  // Paints at once; Invalidate alone would leave the painting until the message queue is empty.
  m_liveView.UpdateWindow();
  return 0;
}
