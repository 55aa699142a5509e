/*
 * Shifts the cropped video frame by single pixels and stores the result as four crop margins in
 * the calibration. Each margin is an offset plus its limit, so a centred frame has 8 at the sides
 * and 5 above and below. Left and right are kept as opposite numbers, as are up and down. A click
 * on an arrow changes one such pair, writes the margins at once and updates the boxes. The arrows
 * work only between OnVideoStarted and OnVideoFinished, and one that has reached its limit stays
 * disabled.
 */
#include "device/VideoMoveDlg.h"

#include "device/Hardware.h"
#include "foundation/Helpers.h"

// The exam's arrow pictures (the main window and the displays give some of their numbers to
// other artwork).
void RegisterExamPictures();

namespace {

// The arrow ids must stay consecutive in the order left, right, up, down: the index of an arrow is
// its id minus kLeftArrow, and index ^ 1 is its opposite.
enum : int {
  kStart = 8023, kAbort = 8024, kLeftBox = 8025, kRightBox = 8027, kUpBox = 8028, kDownBox = 8029,
  kLeftArrow = 295, kRightArrow = 296, kUpArrow = 297, kDownArrow = 298,
};

// Frame offsets reach 8 pixels sideways and 5 up or down.
constexpr int kSideLimit = 8;
constexpr int kHeightLimit = 5;

const DialogItem kItems[] = {
    {kStart, ControlKind::Button, L"Start", 430, 7, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kAbort, ControlKind::Button, L"Abort", 515, 7, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Button, L"Video frame position", 430, 30, 163, 222, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Left:", 437, 188, 24, 8, 0},
    {kLeftBox, ControlKind::Edit, L"", 462, 186, 40, 13, ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED | WS_VISIBLE},
    {-1, ControlKind::Static, L"Right:", 510, 188, 28, 8, 0},
    {kRightBox, ControlKind::Edit, L"", 540, 186, 40, 13, ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED | WS_VISIBLE},
    {-1, ControlKind::Static, L"Up:", 437, 206, 24, 8, 0},
    {kUpBox, ControlKind::Edit, L"", 462, 204, 40, 13, ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED | WS_VISIBLE},
    {-1, ControlKind::Static, L"Down:", 510, 206, 28, 8, 0},
    {kDownBox, ControlKind::Edit, L"", 540, 204, 40, 13, ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED | WS_VISIBLE},
    {-1, ControlKind::Static, L"Microns", 437, 226, 60, 8, 0},
    {IDOK, ControlKind::Button, L"OK", 430, 305, 78, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 515, 305, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CVideoMoveDlg::IDD, L"Video Movement", L"MS Shell Dlg", 8, 600, 326,
                                  DS_MODALFRAME, kItems, (int)(sizeof kItems / sizeof kItems[0])};

// Offsets outside their range, as a damaged or never-set record may hold, count as 0.
int InRange(int offset, int limit) { return offset < -limit || offset > limit ? 0 : offset; }

}  // namespace

// The binding list is empty because this tool has no sliders.
CVideoMoveDlg::CVideoMoveDlg(CHardware* hardware, CWnd* parent)
    : CVideoToolBase(kTemplate, hardware, parent, &hardware->m_calibration.wfMonoVideo, kStart, kAbort, {})
{
}

bool CVideoMoveDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const korvane::ui::MessageMap<CVideoMoveDlg> map{
      korvane::ui::MapCommandRange(kLeftArrow, kDownArrow, &CVideoMoveDlg::OnArrow)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CVideoToolBase::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CVideoMoveDlg::OnInitDialog()
{
  // The base goes first because it computes m_sx and m_sy, which ShowOffsets divides by.
  CVideoToolBase::OnInitDialog();
  const CCalibration& c = m_hardware->m_calibration;
  // The left offset comes from the right margin and the other way round: margins of 11 right and 5
  // left give m_left = 3 and m_right = -3.
  m_left = c.videoCropRight - kSideLimit;
  m_right = c.videoCropLeft - kSideLimit;
  m_up = c.videoCropBottom - kHeightLimit;
  m_down = c.videoCropTop - kHeightLimit;
  // Four zero margins mean none were set, and GetVideoImage then centres the frame with 8 and 5.
  // Without this case the offsets would be -8 and -5, which InRange accepts.
  if (c.videoCropRight == 0 && c.videoCropLeft == 0 && c.videoCropBottom == 0 && c.videoCropTop == 0)
    m_left = m_right = m_up = m_down = 0;
  // A margin of 200 gives 192 and so counts as 0.
  m_left = InRange(m_left, kSideLimit);
  m_right = InRange(m_right, kSideLimit);
  m_up = InRange(m_up, kHeightLimit);
  m_down = InRange(m_down, kHeightLimit);
  ShowOffsets();

  CRect window;
  GetWindowRect(&window);
  // The arrows are placed by fractions of the whole window, frame included: at a width of 1000 the
  // left arrow runs from 825 to 875. The pictures for the side arrows depend on the exact width,
  // with 163 and 160 for widths other than 1920 and 1600.
  const double W = window.Width(), H = window.Height();
  const int wide = window.Width();
  const struct {
    const wchar_t* tip;
    double left, top, right, bottom;
    int image;
  } arrows[4] = {
      {L"Video range move to left", 0.825, 0.39, 0.875, 0.46, wide == 1920 ? 165 : wide == 1600 ? 164 : 163},
      {L"Video range move to right", 0.905, 0.39, 0.955, 0.46, wide == 1920 ? 162 : wide == 1600 ? 161 : 160},
      {L"Video range up", 0.87, 0.32, 0.91, 0.40, 250},
      {L"Video range down", 0.87, 0.45, 0.91, 0.53, 253},
  };
  for (int i = 0; i < 4; ++i) {
    CBtn& b = m_arrows[i];
    // Created disabled, since a move can be seen only while the video runs.
    b.m_Enabled = 0;
    b.m_Themed = 0;
    b.SetTip(arrows[i].tip);
    b.SetImage(arrows[i].image, &RegisterExamPictures);
    const CRect r(RoundToInt(arrows[i].left * W), RoundToInt(arrows[i].top * H), RoundToInt(arrows[i].right * W),
                  RoundToInt(arrows[i].bottom * H));
    b.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, r, this, kLeftArrow + i);
    b.Repaint();
  }
  return TRUE;
}

void CVideoMoveDlg::ShowOffsets()
{
  const struct {
    int box;
    // The scales are pixels per micron, so dividing gives microns: at 0.05, an offset of 3 pixels
    // shows as 60.00 and its opposite as -60.00.
    double microns;
  } shown[4] = {{kLeftBox, m_left / m_sx}, {kRightBox, m_right / m_sx}, {kUpBox, m_up / m_sy}, {kDownBox, m_down / m_sy}};
  for (const auto& s : shown) {
    CString text;
    text.Format(L"%.2f", s.microns);
    SetDlgItemText(s.box, text);
  }
}

void CVideoMoveDlg::SetArrowEnabled(int index, bool enabled)
{
  m_arrows[index].m_Enabled = enabled ? 1 : 0;
  m_arrows[index].Repaint();
}

void CVideoMoveDlg::OnVideoStarted()
{
  // Same order as m_arrows. With m_left at 8 the left arrow stays off, while the right one, at -8,
  // is enabled.
  const int offsets[4] = {m_left, m_right, m_up, m_down};
  const int limits[4] = {kSideLimit, kSideLimit, kHeightLimit, kHeightLimit};
  for (int i = 0; i < 4; ++i)
    if (offsets[i] < limits[i]) SetArrowEnabled(i, true);
}

void CVideoMoveDlg::OnVideoFinished()
{
  for (int i = 0; i < 4; ++i) SetArrowEnabled(i, false);
}

void CVideoMoveDlg::OnArrow(UINT id)
{
  const int index = (int)id - kLeftArrow;
  // The enabled flag is tested here as well, so a command from a disabled arrow cannot push an
  // offset past its limit.
  if (index < 0 || index > 3 || !m_arrows[index].m_Enabled) return;
  CCalibration& c = m_hardware->m_calibration;
  // The opposite is set to the negated value instead of being counted down, so the pair sums to 0
  // after a click even if the loaded margins did not match.
  int* moved[4] = {&m_left, &m_right, &m_up, &m_down};
  int* opposite[4] = {&m_right, &m_left, &m_down, &m_up};
  *moved[index] += 1;
  *opposite[index] = -*moved[index];
  const bool sideways = index < 2;
  // The frame is cropped there from the next frame on, so the picture moves at once.
  if (sideways) {
    // The sums lie between 0 and 16, so they fit a byte. One step left from the centre gives a
    // right margin of 9 and a left one of 7, and GetVideoImage starts one source column earlier.
    c.videoCropRight = (uint8_t)(m_left + kSideLimit);
    c.videoCropLeft = (uint8_t)(m_right + kSideLimit);
  } else {
    c.videoCropBottom = (uint8_t)(m_up + kHeightLimit);
    c.videoCropTop = (uint8_t)(m_down + kHeightLimit);
  }
  // After a step this way the opposite offset is below its limit, so its arrow can be used again.
  SetArrowEnabled(index ^ 1, true);
  ShowOffsets();
  if (*moved[index] >= (sideways ? kSideLimit : kHeightLimit)) SetArrowEnabled(index, false);
}

void CVideoMoveDlg::OnOK()
{
  if (IsRunning()) return;
  CCalibration& c = m_hardware->m_calibration;
  // All four margins are written, even if no arrow was clicked, so unset or out-of-range ones are
  // replaced by those of the offsets shown.
  c.videoCropRight = (uint8_t)(m_left + kSideLimit);
  c.videoCropLeft = (uint8_t)(m_right + kSideLimit);
  c.videoCropBottom = (uint8_t)(m_up + kHeightLimit);
  c.videoCropTop = (uint8_t)(m_down + kHeightLimit);
  CVideoToolBase::OnOK();
}
