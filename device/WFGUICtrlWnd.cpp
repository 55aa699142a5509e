/*
 * Builds the row of selectors and buttons beside the live video and records what the operator
 * picks. Clicks change only the panel's own fields and the shared mode globals, never the worker.
 * The acquisition dialog's SyncPanel reads the fields on each live frame and passes them on, or
 * overwrites them when the worker has changed a value itself. Create leaves the controls hidden
 * until ShowControls.
 */
#include "device/WFGUICtrlWnd.h"

#include "device/ImgCptCtrlWnd.h"
#include "device/WFAcquisition.h"
#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <algorithm>

using namespace korvane::ui;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

}  // namespace

BOOL CWFGUICtrlWnd::Create(const RECT& rect, CWnd* parent, int reserved)
{
  if (!CMemWnd::Create(rect, parent)) return FALSE;
  ClearBackground();
  // The setting says "off" and the field says "on", so the value is inverted.
  m_fixationLight = g_Settings.fixationLightOff ? 0 : 1;
  m_mode = WF_CAPTURE_AUTO;
  m_centration = g_Settings.irDotsAlignment == 0 ? 1 : 0;
  // These globals outlive the panel; resetting them makes a new acquisition start in the normal
  // mode whatever the last one used.
  g_AcquisitionMode = INLAY_SCAN_NORMAL;
  g_ScanPatternMode = INLAY_SCAN_NORMAL;
  g_ScaleResetPending = 0;
  m_ringView = 1;
  m_controlsShown = 0;
  m_captureRequested = 0;

  // The right-hand strip of this width is kept for the capture button; labels and selectors share
  // the rest. With 1200 pixels and 200 reserved, wp is 1000 and the button is 40 wide.
  const int wp = m_w - reserved, hp = m_h;
  m_width = wp;
  m_height = hp;
  const int side = RoundToInt(reserved / 5.0), buttonTop = RoundToInt(hp / 10.0);
  m_captureButton.Create(L"", L"", WS_CHILD, CRect(wp, buttonTop, wp + side, buttonTop + side), this, ID_ACQ_CAPTURE);
  m_captureButton.m_Themed = 0;
  m_captureButton.m_BkColor = kBlack;
  m_captureButton.SetImage(GetSystemMetrics(SM_CXSCREEN) == 1920 ? 411 : 410);
  m_captureButton.ShowWindow(SW_HIDE);
  m_captureButtonShown = 0;

  // All sizes follow from the width: 1000 gives B 70, C 16, a font height of 22 and rows 32 high.
  const int B = RoundToInt(0.07 * wp), C = RoundToInt(0.225 * B);
  m_fontHeight = RoundToInt(1.4 * C);
  CMFont font(m_fontHeight, FW_NORMAL, L"Arial");
  CFont* old = m_MemDC.SelectObject(&font);
  auto measure = [&](const wchar_t* text) { return (int)m_MemDC.GetTextExtent(text).cx; };
  // The label drawn is "Fixation Light: "; its area is never narrower than that text.
  const int fixationWidth = std::max(measure(L"   Target Light:"), measure(L"Fixation Light: "));
  const int modeWidth = measure(L"   Mode:");
  const int centrationWidth = measure(L"    Centration:"), vessantWidth = measure(L"   Vessant Mode:");
  // The measuring font is a local object and must be out of the DC before it is destroyed.
  m_MemDC.SelectObject(old);
  // The selectors share what the labels leave, in units: light 1, mode 2.5, centration 1 and the
  // scan-view button 1.5; never wider than the panel holds.
  const int spare = wp - fixationWidth - modeWidth - centrationWidth - 2 * C;
  // The shares 1, 2.5, 1 and 1.5 add up to 6. With wp 1000 and labels of 400 in total, spare is
  // 568 and the unit 95, below the limit of 140. The lower limit of 1 keeps the widths positive
  // when the labels use up the panel.
  const int unit = std::max(1, std::min(RoundToInt(2.0 * B), RoundToInt(spare / 6.0)));
  const int rowHeight = 2 * C;
  // In the Vessant edition the row moves down to make room for the Vessant selector above it. With
  // C 16 that selector takes 36 to 68 and this row 88 to 120, a gap of 20 pixels.
  const int centre = g_IsVessantEdition ? 4 * C + 40 : RoundToInt(hp / 3.0);
  const int top = centre - C, bottom = top + rowHeight;

  int x = 0;
  // Each call moves x on, so the order of the calls is the order from left to right.
  auto place = [&](int width) {
    CRect r(x, top, x + width, bottom);
    x += width;
    return r;
  };
  m_fixationLabel = place(fixationWidth);
  // The tag by which OnSegmentSelected tells the selectors apart.
  m_fixationSelector.m_Value = kFixationLight;
  m_fixationSelector.m_Captions[0] = L"On";
  m_fixationSelector.m_Captions[1] = L"Off";
  m_fixationSelector.m_Selected = m_fixationLight;
  m_fixationSelector.Create(L"", L"", WS_CHILD, place(unit), this, ID_WF_FIXATION_LIGHT);
  m_modeLabel = place(modeWidth);
  m_modeSelector.m_Value = kMode;
  m_modeSelector.m_Captions[0] = L"Auto";
  m_modeSelector.m_Captions[1] = L"Manual Full Scan";
  m_modeSelector.m_Captions[2] = L"Manual 64 Scan";
  m_modeSelector.m_Wrap[1] = m_modeSelector.m_Wrap[2] = 1;
  // m_Selected holds the capture mode, 1 to 3, not the caption index, 0 to 2.
  m_modeSelector.m_Selected = WF_CAPTURE_AUTO;
  m_modeSelector.Create(L"", L"", WS_CHILD, place(RoundToInt(2.5 * unit)), this, ID_WF_CAPTURE_MODE);
  m_centrationLabel = place(centrationWidth);
  m_centrationSelector.m_Value = kCentration;
  m_centrationSelector.m_Captions[0] = L"Pupil";
  m_centrationSelector.m_Captions[1] = L"IR Dot";
  m_centrationSelector.m_Selected = m_centration;
  m_centrationSelector.Create(L"", L"", WS_CHILD, place(unit), this, ID_WF_CENTRATION);
  // The gap before the button, already taken off in spare.
  x += 2 * C;
  m_scanViewButton.m_Text = L"Show Scan Pattern";
  m_scanViewButton.m_FontHeight = std::max(10, C);
  m_scanViewButton.Create(L"", L"", WS_CHILD, place(RoundToInt(1.5 * unit)), this, ID_WF_SCAN_VIEW);

  if (g_IsVessantEdition) {
    const int vessantWidthSel = RoundToInt(3.0 * unit);
    // Centred in the width left of the capture strip, and never starting left of the panel.
    const int left = std::max(0, (wp - vessantWidth - vessantWidthSel) / 2);
    const int vTop = 2 * C + 20 - C;
    m_vessantLabel = CRect(left, vTop, left + vessantWidth, vTop + rowHeight);
    m_vessantSelector.m_Value = kVessant;
    m_vessantSelector.m_Captions[0] = L"Normal";
    m_vessantSelector.m_Captions[1] = L"Vessant64";
    m_vessantSelector.m_Captions[2] = L"Vessant256";
    m_vessantSelector.m_Selected = INLAY_SCAN_NORMAL;
    m_vessantSelector.Create(L"", L"", WS_CHILD, CRect(m_vessantLabel.right, vTop, m_vessantLabel.right + vessantWidthSel, vTop + rowHeight),
                             this, ID_WF_VESSANT_MODE);
  }
  Repaint();
  return TRUE;
}

bool CWFGUICtrlWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CWFGUICtrlWnd> map{
      MapMessage(WM_SEGMENT_SELECTED, &CWFGUICtrlWnd::OnSegmentSelected),
      MapCommand(ID_WF_SCAN_VIEW, &CWFGUICtrlWnd::ToggleScanView),
      MapCommand(ID_ACQ_CAPTURE, &CWFGUICtrlWnd::OnCapture),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}

// Despite its name this switches the controls that belong to the normal mode; callers pass 0 to
// hide them in the Vessant modes. The Vessant selector itself is not touched.
void CWFGUICtrlWnd::ShowVessantControls(int show)
{
  const int how = show ? SW_SHOW : SW_HIDE;
  m_modeSelector.ShowWindow(how);
  m_centrationSelector.ShowWindow(how);
  m_scanViewButton.ShowWindow(how);
}

void CWFGUICtrlWnd::ShowControls()
{
  // Set before RepaintLabels, which would otherwise blank the panel.
  m_controlsShown = 1;
  const bool normal = g_AcquisitionMode == INLAY_SCAN_NORMAL;
  // In the Vessant modes the mode, centration and scan-view controls stay hidden.
  ShowVessantControls(normal);
  m_fixationSelector.ShowWindow(SW_SHOW);
  if (g_IsVessantEdition) m_vessantSelector.ShowWindow(SW_SHOW);
  RepaintLabels();
}

void CWFGUICtrlWnd::HideControls()
{
  // With the flag cleared, the RepaintLabels at the end wipes all labels at once.
  m_controlsShown = 0;
  ShowVessantControls(0);
  m_fixationSelector.ShowWindow(SW_HIDE);
  if (g_IsVessantEdition) m_vessantSelector.ShowWindow(SW_HIDE);
  RepaintLabels();
}

void CWFGUICtrlWnd::RepaintLabels()
{
  if (!m_controlsShown) {
    ClearBackground();
    Invalidate(FALSE);
    return;
  }
  CMFont font(m_fontHeight, FW_NORMAL, L"Arial");
  auto label = [&](const CRect& r, const wchar_t* text) {
    m_MemDC.FillSolidRect(&r, kBlack);
    // A null text only erases the rectangle; that is how the mode and centration labels disappear
    // in the Vessant modes.
    if (text) m_MemDC.DrawTextAligned(text, r, &font, kWhite, 2, kBlack);
    InvalidateRect(&r, FALSE);
  };
  if (g_IsVessantEdition) label(m_vessantLabel, L"Vessant Mode: ");
  label(m_fixationLabel, L"Fixation Light: ");
  const bool normal = g_AcquisitionMode == INLAY_SCAN_NORMAL;
  label(m_modeLabel, normal ? L"Mode: " : nullptr);
  label(m_centrationLabel, normal ? L"Centration: " : nullptr);
  // In Auto the live view draws neither ring nor pattern, so there is nothing to switch between.
  m_scanViewButton.m_Enabled = m_mode != WF_CAPTURE_AUTO;
  m_scanViewButton.Repaint();
}

void CWFGUICtrlWnd::ShowMode()
{
  // Only the display follows; m_mode must have been set before.
  m_modeSelector.m_Selected = m_mode;
  m_modeSelector.Invalidate(FALSE);
}

// Stores the choice and leaves acting on it to the next live frame. An unknown tag returns without
// repainting.
LRESULT CWFGUICtrlWnd::OnSegmentSelected(WPARAM, LPARAM lParam)
{
  switch (lParam) {
    case kFixationLight: m_fixationLight = m_fixationSelector.m_Selected; break;
    case kMode:
      m_mode = m_modeSelector.m_Selected;
      // The flag below changes the scale's millimetre range, so the dialog has to set the scale up
      // again.
      g_ScaleResetPending = 1;
      g_Manual64Scan = m_mode == WF_CAPTURE_MANUAL64 ? 1 : 0;
      break;
    case kCentration: m_centration = m_centrationSelector.m_Selected; break;
    case kVessant: {
      // Saved before the new mode overwrites it; in the other order both globals would be equal
      // and the change of mode could not be seen from them.
      g_ScanPatternMode = g_AcquisitionMode.load();
      g_AcquisitionMode = m_vessantSelector.m_Selected;
      const bool normal = g_AcquisitionMode == INLAY_SCAN_NORMAL;
      // The Vessant modes are taken with the manual full scan and hide the mode selector; going
      // back to Normal returns to Auto.
      m_mode = normal ? WF_CAPTURE_AUTO : WF_CAPTURE_MANUAL;
      ShowMode();
      ShowVessantControls(normal);
      break;
    }
    default: return 0;
  }
  RepaintLabels();
  return 0;
}

void CWFGUICtrlWnd::ToggleScanView()
{
  m_ringView = !m_ringView;
  // The caption names the view that the next click brings, not the present one.
  m_scanViewButton.m_Text = m_ringView ? L"Show Scan Pattern" : L"Show Scan Ring";
  m_scanViewButton.Repaint();
}

// Leaves only a request; SyncPanel turns it into the capture command on the next live frame.
void CWFGUICtrlWnd::OnCapture() { m_captureRequested = 1; }
