/*
 * Lays out and runs a panel whose five values are set together by a preset or one at a time by a
 * slider. Create builds the rows and fills them from an optional start block; ShowControls then
 * reveals them. Either kind of input updates m_positions (0 to 1) and m_values (the scaled
 * integers) in step and redraws the numbers. Nothing here drives the camera or the lights: the
 * results and the capture request simply stand in public fields.
 */
#include "device/ImgCptCtrlWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"

#include <cmath>

using namespace korvane::ui;

namespace {

// The values follow the slider rows: white LEDs out of 100, then brightness, contrast, hue and
// saturation out of 255. The command ids do not rise in table order, so OnPreset searches for the
// id instead of subtracting the first one.
struct Preset {
  UINT command;
  const wchar_t* caption;
  int values[CImgCptCtrlWnd::kRows];
};
// In the order the radios stand, from the lightest eye to the darkest.
const Preset kPresets[CImgCptCtrlWnd::kRows] = {
    {8269, L"Very Light Eye", {9, 65, 247, 22, 255}}, {8267, L"Light Eye", {11, 80, 245, 22, 255}},
    {8270, L"Medium Eye", {10, 95, 255, 22, 255}},    {8268, L"Dark Eye", {10, 110, 255, 22, 255}},
    {8271, L"Very Dark Eye", {9, 126, 255, 22, 255}},
};
const wchar_t* const kNames[CImgCptCtrlWnd::kRows] = {L"White LEDS", L"Brightness", L"Contrast", L"Hue", L"Saturation"};
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

int Round(double v) { return (int)std::floor(v + 0.5); }

}  // namespace

BOOL CImgCptCtrlWnd::Create(const RECT& rect, CWnd* parent, int top, int reserve, const CVideoSettings* start)
{
  if (!CMemWnd::Create(rect, parent)) return FALSE;
  m_top = top;
  ClearBackground();
  const int W = m_w;
  const int H = m_h - reserve;
  m_usableHeight = H;
  const int c = Round(reserve / 5.0);
  const int buttonTop = Round(W / 10.0) + H;
  m_captureButton.Create(L"", L"", WS_CHILD, CRect(2 * c, buttonTop, 3 * c, buttonTop + c), this, ID_ACQ_CAPTURE);
  m_captureButton.m_Themed = 0;
  m_captureButton.m_BkColor = kBlack;
  m_captureButton.SetImage(GetSystemMetrics(SM_CXSCREEN) == 1920 ? 411 : 410);
  m_captureButton.ShowWindow(SW_SHOW);

  // Ten rows with 10-pixel gaps and the margins have to fit into H. With H = 630 a row is 50 high:
  // the radios run from 10 to 300 and the slider rows from 325 to 615, leaving 15 pixels at the
  // bottom.
  m_rowHeight = Round((H - 130) / 10.0);
  m_fontHeight = Round(m_rowHeight / 2.0);
  const int f = m_rowHeight;
  int y = 10;
  for (int i = 0; i < kRows; ++i, y += f + 10) {
    m_presetRects[i] = CRect(50, y, W - 10, y + f);
    CRad& radio = m_presets[i];
    radio.m_Text = kPresets[i].caption;
    radio.m_BkColor = kBlack;
    radio.m_FontHeight = m_fontHeight;
    // Without WS_VISIBLE the radios and sliders stay hidden until ShowControls, whereas the
    // capture button is shown at once.
    radio.Create(L"", L"", WS_CHILD, m_presetRects[i], this, kPresets[i].command);
  }
  y += 15;  // 25 pixels below the last radio row
  const int sliderLeft = Round(0.35 * W), valueLeft = Round(0.8 * W);
  for (int i = 0; i < kRows; ++i, y += f + 10) {
    m_nameRects[i] = CRect(50, y, sliderLeft, y + f);
    // The slider is half a row high, in the middle of its row.
    m_sliderRects[i] = CRect(sliderLeft, y + f / 4, valueLeft, y + f - f / 4);
    m_valueRects[i] = CRect(valueLeft, y, W - 10, y + f);
    m_sliders[i].Create(L"", L"", WS_CHILD, m_sliderRects[i], this, 0);
  }

  // Without a start block the panel would black the picture and switch the white LEDs off.
  if (start) {
    const int values[kRows] = {start->whiteLevel, start->brightness, start->contrast, start->hue, start->saturation};
    for (int i = 0; i < kRows; ++i) {
      // A stored value outside its scale moves to the nearer end, so a brightness of 300 becomes
      // 255 and the position stays within 0 to 1.
      m_values[i] = std::clamp(values[i], 0, Scale(i));
      m_positions[i] = (double)m_values[i] / Scale(i);
      m_sliders[i].m_Pos = m_positions[i];
    }
  }
  Repaint();
  return TRUE;
}

bool CImgCptCtrlWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CImgCptCtrlWnd> map{
      MapCommandRange(kFirstPreset, kLastPreset, &CImgCptCtrlWnd::OnPreset),
      MapCommand(ID_ACQ_CAPTURE, &CImgCptCtrlWnd::OnCapture),
      MapMessage(WM_SLIDER_MOVING, &CImgCptCtrlWnd::OnSliderMoving),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}

// Hides the child windows only; the frame, names and numbers already drawn stay in the memory
// picture.
void CImgCptCtrlWnd::HideControls()
{
  m_controlsShown = 0;
  for (int i = 0; i < kRows; ++i) {
    m_presets[i].ShowWindow(SW_HIDE);
    m_sliders[i].ShowWindow(SW_HIDE);
  }
}

void CImgCptCtrlWnd::ShowControls()
{
  m_controlsShown = 1;
  for (int i = 0; i < kRows; ++i) {
    m_presets[i].ShowWindow(SW_SHOW);
    m_sliders[i].ShowWindow(SW_SHOW);
  }
  m_MemDC.DrawRect(CRect(20, 1, m_w - 1, m_usableHeight - 1), kWhite, (COLORREF)-1);
  CMFont font(m_fontHeight, FW_NORMAL, L"Arial");
  for (int i = 0; i < kRows; ++i) m_MemDC.DrawTextAligned(kNames[i], m_nameRects[i], &font, kWhite, 0, kBlack);
  // With no preset checked the numbers are not drawn here, even if a start block has set the
  // sliders; a preset or a slider move draws them later.
  bool checked = false;
  for (const CRad& radio : m_presets) checked = checked || radio.m_Checked;
  if (checked)
    for (int i = 0; i < kRows; ++i) DrawValue(i);
  InvalidateRgn(&m_Rgn, FALSE);
}

void CImgCptCtrlWnd::HideCaptureButton()
{
  m_captureButtonVisible = 0;
  m_captureButton.ShowWindow(SW_HIDE);
}

void CImgCptCtrlWnd::DrawValue(int row)
{
  CMFont font(m_fontHeight, FW_NORMAL, L"Arial");
  CString text;
  text.Format(row == 0 ? L"%i/100" : L"%i/255", m_values[row]);
  m_MemDC.DrawTextAligned(text, m_valueRects[row], &font, kWhite, 2, kBlack);
  InvalidateRect(&m_valueRects[row], FALSE);
}

void CImgCptCtrlWnd::OnPreset(UINT id)
{
  int chosen = -1;
  for (int i = 0; i < kRows; ++i)
    if (kPresets[i].command == id) chosen = i;
  // Choosing the checked preset again changes nothing. A slider move clears the check, after which
  // the same preset can be chosen to restore its values.
  if (chosen < 0 || m_presets[chosen].m_Checked) return;
  for (int i = 0; i < kRows; ++i) {
    m_values[i] = kPresets[chosen].values[i];
    m_positions[i] = (double)m_values[i] / Scale(i);
    m_sliders[i].m_Pos = m_positions[i];
    m_sliders[i].Redraw();
  }
  for (int i = 0; i < kRows; ++i) {
    m_presets[i].m_Checked = i == chosen;
    m_presets[i].Repaint();
  }
  for (int i = 0; i < kRows; ++i) DrawValue(i);
}

LRESULT CImgCptCtrlWnd::OnSliderMoving(WPARAM wParam, LPARAM)
{
  for (CRad& radio : m_presets) {
    if (!radio.m_Checked) continue;
    radio.m_Checked = 0;
    radio.Repaint();
  }
  int row = -1;
  // The message identifies its slider by address, which gives the row; an unknown sender has
  // cleared the presets but changes no value.
  for (int i = 0; i < kRows; ++i)
    if ((WPARAM)&m_sliders[i] == wParam) row = i;
  if (row < 0) return 0;
  double position = m_sliders[row].m_Pos;
  // Near the right end the position snaps to full scale. On the 255 scale 0.994 would round to
  // 253, but the snap makes it 255.
  if (position > (row == 0 ? 0.99 : 0.993)) position = 1.0;
  m_positions[row] = position;
  m_values[row] = Round(position * Scale(row));
  DrawValue(row);
  return 0;
}

void CImgCptCtrlWnd::OnCapture() { m_captureRequested = 1; }
