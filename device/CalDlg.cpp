/*
 * Builds the calibration page, moves values between a calibration record and its controls, and
 * paints the rings of one ball. Layout places the controls into a list that Items builds once and
 * Template wraps for the base dialog. kFields ties control ids to record offsets: Fill and Apply
 * hand this one table to the shared helpers, so display and read-back stay in step. OnInitDialog
 * must bind m_record and create the plot picture before it calls Fill, which reads the record and
 * draws into that picture. Afterwards DrawRingPlot redraws the picture when another ball is
 * checked, and OnPaint only copies it.
 */
#include "device/CalDlg.h"

#include "device/Hardware.h"
#include "display/ChartDlg.h"
#include "foundation/Helpers.h"
#include "platform/ui/PaintDC.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

using korvane::ui::MapCommand;
using korvane::ui::MapCommandRange;
using korvane::ui::MessageMap;

namespace {

// The ids from kBall1 to kBall4 must stay consecutive and in ball order: the command range,
// CheckRadioButton and the kBall1 + b arithmetic rely on it.
enum : int {
  kLoadEeprom = 4006, kSaveEeprom = 4005, kLoadFile = 4008, kSaveFile = 4007, kFirmware = 4004, kAods = 4017,
  kMonoVideo = 4049, kColorVideo = 4050, kPlot = 4223, kRings = 4076, kVideoMove = 4051, kQuickWF = 4052,
  kBall1 = 4068, kBall4 = 4071, kRingCount = 4077,
};

// Offset of a setting inside one of the nested video blocks: VIDEO(wfColorVideo, hue) is 704 + 20
// = 724 bytes into the record.
#define VIDEO(block, field) offsetof(CCalibration, block) + offsetof(CVideoSettings, field)
// The 4 is the size of one int32 table entry, so OPTOMETER(10), the entry for 0 D, is 132 + 40 =
// 172.
#define OPTOMETER(k) offsetof(CCalibration, optometerTable) + 4 * (k)

// Every record control in the order Apply reads them.
const CalFieldControl kFields[] = {
    CAL_FIELD(3999, Guid, id), CAL_FIELD(4000, Serial, serialNumber), CAL_FIELD(4002, Date, saveTime),
    CAL_FIELD(4003, Time, saveTime), CAL_FIELD(4009, Fixed0, laserWavelength),
    CAL_FIELD(4026, Flip, aodXDirection), CAL_FIELD(4011, Int, aodXCentralFrequency),
    CAL_FIELD(4012, Int, aodXHzPerMicron), CAL_FIELD(4013, Int, aodXRmsPercent),
    CAL_FIELD(4025, Flip, aodYDirection), CAL_FIELD(4014, Int, aodYCentralFrequency),
    CAL_FIELD(4015, Int, aodYHzPerMicron), CAL_FIELD(4016, Int, aodYRmsPercent),
    CAL_FIELD(4019, Int, ladExposureTime), CAL_FIELD(4020, Check, ladSwapXY), CAL_FIELD(4021, Flip, ladXOrder),
    CAL_FIELD(4023, Fixed0, ladXFocalDistance), CAL_FIELD(4022, Flip, ladYOrder),
    CAL_FIELD(4024, Fixed0, ladYFocalDistance), CAL_FIELD(4030, Check, videoFlipX), CAL_FIELD(4031, Check, videoFlipY),
    CAL_FIELD(4032, ShownInt, videoWidth), CAL_FIELD(4033, ShownInt, videoHeight),
    CAL_FIELD(4047, Fixed0, videoFieldWidth), CAL_FIELD(4048, Fixed0, videoFieldHeight),
    {4034, CalField::Int, VIDEO(wfMonoVideo, infraredLevel)}, {4036, CalField::Int, VIDEO(wfMonoVideo, brightness)},
    {4037, CalField::Int, VIDEO(wfMonoVideo, contrast)}, {4038, CalField::Int, VIDEO(wfColorVideo, infraredLevel)},
    {4039, CalField::Int, VIDEO(wfColorVideo, whiteLevel)}, {4040, CalField::Int, VIDEO(wfColorVideo, brightness)},
    {4041, CalField::Int, VIDEO(wfColorVideo, contrast)}, {4042, CalField::Int, VIDEO(wfColorVideo, hue)},
    {4043, CalField::Int, VIDEO(wfColorVideo, saturation)}, CAL_FIELD(4044, Int, colorVideoDelay),
    {4045, CalField::Int, VIDEO(ctMonoVideo, brightness)}, {4046, CalField::Int, VIDEO(ctMonoVideo, contrast)},
    CAL_FIELD(4078, Int, scanPointCount), CAL_FIELD(4060, Fixed3, zernikeC3), CAL_FIELD(4061, Fixed3, zernikeC4),
    CAL_FIELD(4062, Fixed3, zernikeC5), CAL_FIELD(4063, Int, fixationLightLevel), CAL_FIELD(4064, Int, farTargetLevel),
    CAL_FIELD(4065, Int, nearTargetLevel),
    {4200, CalField::Int, OPTOMETER(0)}, {4201, CalField::Int, OPTOMETER(1)}, {4202, CalField::Int, OPTOMETER(2)},
    {4203, CalField::Int, OPTOMETER(3)}, {4204, CalField::Int, OPTOMETER(4)}, {4205, CalField::Int, OPTOMETER(5)},
    {4206, CalField::Int, OPTOMETER(6)}, {4207, CalField::Int, OPTOMETER(7)}, {4208, CalField::Int, OPTOMETER(8)},
    {4209, CalField::Int, OPTOMETER(9)}, {4211, CalField::Int, OPTOMETER(10)}, {4212, CalField::Int, OPTOMETER(11)},
    {4213, CalField::Int, OPTOMETER(12)}, {4214, CalField::Int, OPTOMETER(13)}, {4215, CalField::Int, OPTOMETER(14)},
    {4216, CalField::Int, OPTOMETER(15)}, {4217, CalField::Int, OPTOMETER(16)}, {4218, CalField::Int, OPTOMETER(17)},
    {4219, CalField::Int, OPTOMETER(18)}, {4220, CalField::Int, OPTOMETER(19)}, {4221, CalField::Int, OPTOMETER(20)},
    CAL_FIELD(4222, Int, optometerGap), CAL_FIELD(4224, CheckOne, optometerEnabled),
    CAL_FIELD(4079, Int, wfAlignmentFrames), CAL_FIELD(4080, Int, wfAllowedDecentration),
    CAL_FIELD(4081, Int, wfAllowedMovement), CAL_FIELD(4227, RadioPair, ctAlignmentMode),
    CAL_FIELD(4066, Int, ctLaserThreshold), CAL_FIELD(4229, Int, ctSensorThreshold),
    CAL_FIELD(4067, Int, ctAcquisitionTime), CAL_FIELD(kRingCount, Int, ringCount),
    {4072, CalField::Fixed0, offsetof(CCalibration, ballRadius)},
    {4073, CalField::Fixed0, offsetof(CCalibration, ballRadius) + 8},
    {4074, CalField::Fixed0, offsetof(CCalibration, ballRadius) + 16},
    {4075, CalField::Fixed0, offsetof(CCalibration, ballRadius) + 24},
};
constexpr int kFieldCount = (int)(sizeof kFields / sizeof kFields[0]);
// The rows that OnQuickWF passes on. They repeat ids and kinds from kFields, so a control that
// changes there has to change here too.
const CalFieldControl kDetectorFields[] = {
    CAL_FIELD(4060, Fixed3, zernikeC3),       CAL_FIELD(4061, Fixed3, zernikeC4),
    CAL_FIELD(4062, Fixed3, zernikeC5),       CAL_FIELD(4019, Int, ladExposureTime),
    CAL_FIELD(4020, Check, ladSwapXY),        CAL_FIELD(4021, Flip, ladXOrder),
    CAL_FIELD(4023, Fixed0, ladXFocalDistance), CAL_FIELD(4022, Flip, ladYOrder),
    CAL_FIELD(4024, Fixed0, ladYFocalDistance), CAL_FIELD(4224, CheckOne, optometerEnabled),
};

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// ES_NUMBER lets only digits be typed. Fields that may be negative or fractional, such as the
// optometer positions and the Zernike terms, use kEdit instead.
constexpr DWORD kDigits = kEdit | ES_NUMBER;
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

// The page is laid out in columns of groups, one labelled control a row.
class Layout {
public:
  // List order becomes the dialog's control order, which decides the Tab sequence and where a
  // radio group begins and ends.
  std::vector<DialogItem> items;
  void Column(short x, short width, short y)
  {
    m_x = x;
    m_w = width;
    m_y = y;
  }
  // The rows argument sizes the box and has to match the rows placed in it. Six rows give a height
  // of 14 + 90 = 104; the first row starts 11 units below the top edge and the next group 108
  // below it.
  void Group(const wchar_t* title, int rows)
  {
    const short h = (short)(14 + rows * 15);
    items.push_back({-1, ControlKind::Button, title, m_x, m_y, m_w, h, BS_GROUPBOX});
    m_groupEnd = (short)(m_y + h + 4);
    m_y = (short)(m_y + 11);
  }
  // Jumps to the position Group worked out, whatever the rows in between used, which is how
  // hand-placed items can fill a group. There is a single m_groupEnd, so groups can't be nested.
  void EndGroup() { m_y = m_groupEnd; }
  // The edit box sits 6 units in from the column's right edge and the label gets what is left. In
  // a 145-unit column with the default 44-unit box, the label covers 6 to 93 and the box 95 to
  // 139.
  void Field(const wchar_t* label, int id, DWORD style, short editWidth = 44)
  {
    items.push_back({-1, ControlKind::Static, label, (short)(m_x + 6), (short)(m_y + 2), (short)(m_w - editWidth - 14), 8, 0});
    items.push_back({id, ControlKind::Edit, L"", (short)(m_x + m_w - editWidth - 6), m_y, editWidth, 13, style});
    m_y = (short)(m_y + 15);
  }
  void Check(const wchar_t* text, int id, DWORD style = kCheck)
  {
    items.push_back({id, ControlKind::Button, text, (short)(m_x + 6), (short)(m_y + 1), (short)(m_w - 12), 10, style});
    m_y = (short)(m_y + 15);
  }
  // A button advances 16 units instead of a row's 15. The 3 units Group leaves under its last row
  // absorb the extra one, so a button can be counted as one row.
  void Button(const wchar_t* text, int id)
  {
    items.push_back({id, ControlKind::Button, text, (short)(m_x + 6), m_y, (short)(m_w - 12), 14, kPush});
    m_y = (short)(m_y + 16);
  }
  void Item(const DialogItem& item) { items.push_back(item); }

private:
  short m_x = 0, m_w = 0, m_y = 0, m_groupEnd = 0;
};

// The list is built on the first call and not changed afterwards. Template keeps a pointer to its
// data, so it must not grow or be rebuilt later. call_once keeps two threads from building it at
// the same time.
const std::vector<DialogItem>& Items()
{
  static std::vector<DialogItem> items;
  static std::once_flag once;
  std::call_once(once, [] {
    Layout l;
    // Four columns over the top band; below it the ring plot takes the right-hand part, so the
    // third column's lower half holds what the plot leaves room for.
    l.Column(7, 145, 7);
    l.Field(L"GUID", 3999, kReadOnly, 105);
    l.Field(L"Serial number", 4000, kEdit, 80);
    l.Field(L"Date", 4002, kReadOnly, 60);
    l.Field(L"Time", 4003, kReadOnly, 40);
    l.Group(L" Laser ", 1);
    l.Field(L"Wavelength, nm", 4009, kDigits);
    l.EndGroup();
    l.Group(L" Acousto-optical deflectors ", 9);
    l.Check(L" X:  Flip", 4026);
    l.Field(L"Central freq, Hz", 4011, kDigits, 60);
    l.Field(L"Hz per 1 \u00b5", 4012, kDigits);
    l.Field(L"RMS, %", 4013, kDigits);
    l.Check(L" Y:  Flip", 4025);
    l.Field(L"Central freq, Hz", 4014, kDigits, 60);
    l.Field(L"Hz per 1 \u00b5", 4015, kDigits);
    l.Field(L"RMS, %", 4016, kDigits);
    l.Button(L"AODs tool", kAods);
    l.EndGroup();
    l.Group(L" Linear-array detectors ", 6);
    l.Field(L"Exposure time, \u00b5s", 4019, kDigits);
    l.Check(L" Swap X and Y detectors", 4020);
    l.Check(L" X:  Flip", 4021);
    l.Field(L"Focal distance, \u00b5", 4023, kDigits);
    l.Check(L" Y:  Flip", 4022);
    l.Field(L"Focal distance, \u00b5", 4024, kDigits);
    l.EndGroup();
    l.Column(7, 145, 418);
    l.Group(L" Firmware ", 1);
    l.Button(L"Firmware tool", kFirmware);
    l.EndGroup();

    l.Column(158, 135, 7);
    l.Group(L" Video ", 7);
    l.Check(L" Flip X", 4030);
    l.Check(L" Flip Y", 4031);
    l.Field(L"Width, pixels", 4032, kReadOnly);
    l.Field(L"Height, pixels", 4033, kReadOnly);
    l.Field(L"Width, \u00b5", 4047, kDigits);
    l.Field(L"Height, \u00b5", 4048, kDigits);
    l.Button(L"Video movement", kVideoMove);
    l.EndGroup();
    l.Group(L" WF monochrome video ", 4);
    l.Field(L"Infrared, %", 4034, kDigits);
    l.Field(L"Brightness", 4036, kDigits);
    l.Field(L"Contrast", 4037, kDigits);
    l.Button(L"Video tool", kMonoVideo);
    l.EndGroup();
    l.Group(L" WF color video ", 8);
    l.Field(L"Infrared, %", 4038, kDigits);
    l.Field(L"White, %", 4039, kDigits);
    l.Field(L"Brightness", 4040, kDigits);
    l.Field(L"Contrast", 4041, kDigits);
    l.Field(L"Hue", 4042, kDigits);
    l.Field(L"Saturation", 4043, kDigits);
    l.Field(L"Delay, ms", 4044, kDigits);
    l.Button(L"Video tool", kColorVideo);
    l.EndGroup();
    l.Group(L" CT monochrome video ", 2);
    l.Field(L"Brightness", 4045, kDigits);
    l.Field(L"Contrast", 4046, kDigits);
    l.EndGroup();
    l.Item({IDOK, ControlKind::Button, L"OK", 164, 432, 60, 15, BS_DEFPUSHBUTTON | WS_TABSTOP});
    l.Item({IDCANCEL, ControlKind::Button, L"Cancel", 229, 432, 60, 15, kPush});

    // The optometer's 21 positions in two columns of 14-unit rows, so that the group ends above
    // the ring plot.
    l.Item({-1, ControlKind::Button, L" Optometer ", 299, 7, 140, 189, BS_GROUPBOX});
    static const wchar_t* const dioptres[21] = {L"-10 D", L"-9 D", L"-8 D", L"-7 D", L"-6 D", L"-5 D", L"-4 D",
                                                L"-3 D",  L"-2 D", L"-1 D", L"0 D",  L"+1 D", L"+2 D", L"+3 D",
                                                L"+4 D",  L"+5 D", L"+6 D", L"+7 D", L"+8 D", L"+9 D", L"+10 D"};
    for (int k = 0; k < 21; ++k) {
      // Id 4210 is skipped: k = 9 gives 4209 and k = 10 gives 4211, matching the rows of kFields.
      const int id = k < 10 ? 4200 + k : 4201 + k;
      // The first 11 entries, -10 D to 0 D, fill the left column. The right one starts again at
      // row 18 and ends at 144, leaving the row at 158 for the gap.
      const short col = (short)(k < 11 ? 305 : 371);
      const short row = (short)(18 + 14 * (k < 11 ? k : k - 11));
      l.Item({-1, ControlKind::Static, dioptres[k], col, (short)(row + 2), 24, 8, 0});
      l.Item({id, ControlKind::Edit, L"", (short)(col + 25), row, 34, 13, kEdit});
    }
    l.Item({-1, ControlKind::Static, L"Gap", 371, 160, 24, 8, 0});
    l.Item({4222, ControlKind::Edit, L"", 396, 158, 34, 13, kEdit});
    l.Item({4224, ControlKind::Button, L" Enabled", 305, 178, 60, 10, kCheck});
    l.Item({kPlot, ControlKind::Button, L"Plot", 371, 176, 59, 14, kPush});
    l.Column(299, 106, 200);
    // Six rows: the count at y = 211, four balls from 226 to 271 and the tool button at 286. The
    // hand-placed coordinates follow Group's 15-unit steps, so moving the column means moving them
    // as well.
    l.Group(L" Rings ", 6);
    l.Field(L"Number of rings", kRingCount, kDigits, 24);
    for (int b = 0; b < 4; ++b) {
      static const wchar_t* const balls[4] = {L" Ball 1,  R =", L" Ball 2,  R =", L" Ball 3,  R =", L" Ball 4,  R ="};
      const short y = (short)(226 + 15 * b);
      l.Item({kBall1 + b, ControlKind::Button, balls[b], 305, (short)(y + 1), 55, 10,
              (DWORD)(BS_AUTORADIOBUTTON | (b == 0 ? WS_GROUP | WS_TABSTOP : 0))});
      l.Item({4072 + b, ControlKind::Edit, L"", 361, y, 30, 13, kEdit});
      l.Item({-1, ControlKind::Static, L"\u00b5", 393, (short)(y + 2), 7, 8, 0});
    }
    l.Item({kRings, ControlKind::Button, L"Rings tool", 305, 286, 94, 14, kPush});
    l.Column(299, 106, 312);
    l.Button(L"Load from EEPROM", kLoadEeprom);
    l.Button(L"Save into EEPROM", kSaveEeprom);
    l.Button(L"Load from file", kLoadFile);
    l.Button(L"Save into file", kSaveFile);
    l.Button(L"QUICK WF", kQuickWF);

    l.Column(445, 108, 7);
    l.Group(L" Scan grid ", 1);
    l.Field(L"Number of points", 4078, kReadOnly, 28);
    l.EndGroup();
    l.Group(L" Zernike ", 3);
    l.Field(L"C3, D", 4060, kEdit);
    l.Field(L"C4, D", 4061, kEdit);
    l.Field(L"C5, D", 4062, kEdit);
    l.EndGroup();
    l.Group(L" CT alignment ", 3);
    // The rows at 114, 129 and 144 fit a group whose top is at 103, where the two groups above put
    // it. Another row in either of those would shift the box but not these contents.
    l.Item({4227, ControlKind::Button, L" Laser threshold", 451, 115, 72, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP});
    l.Item({4066, ControlKind::Edit, L"", 524, 114, 23, 13, kDigits});
    l.Item({4228, ControlKind::Button, L" Sensor threshold", 451, 130, 72, 10, BS_AUTORADIOBUTTON});
    // WS_GROUP here closes the pair of threshold radios. The edit box between them carries none,
    // so it doesn't split them.
    l.Item({4229, ControlKind::Edit, L"", 524, 129, 23, 13, kDigits | WS_GROUP});
    l.Item({-1, ControlKind::Static, L"Laser duration, s", 451, 146, 72, 8, 0});
    l.Item({4067, ControlKind::Edit, L"", 524, 144, 23, 13, kDigits});
    l.EndGroup();
    l.Column(559, 115, 7);
    l.Group(L" Power levels ", 3);
    l.Field(L"Accomm target, %", 4063, kDigits, 28);
    l.Field(L"Far target, %", 4064, kDigits, 28);
    l.Field(L"Near target, %", 4065, kDigits, 28);
    l.EndGroup();
    l.Group(L" WF alignment ", 3);
    l.Field(L"Num of consec frames", 4079, kDigits, 24);
    l.Field(L"Allowed decentration, \u00b5", 4080, kDigits, 24);
    l.Field(L"Allowed movement, \u00b5", 4081, kDigits, 24);
    l.EndGroup();
    items = std::move(l.items);
  });
  return items;
}

const DialogTemplate& Template()
{
  static const DialogTemplate t = {CCalDlg::IDD, L"", L"MS Shell Dlg", 8, 681, 456, DS_MODALFRAME | DS_CENTER,
                                   Items().data(), (int)Items().size()};
  return t;
}

}  // namespace

// The mode is fixed by whether a record was passed. In device mode m_record stays null until
// OnInitDialog points it at the working record, so Fill and Apply can't run earlier.
CCalDlg::CCalDlg(CCalibration* record, CWnd* parent) : CServiceCalibrationDlg(Template(), parent), m_viewing(record != nullptr)
{
  m_record = record;
}

bool CCalDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using D = CCalDlg;
  static const MessageMap<D> map{
      MapCommand<D>(kLoadEeprom, &D::OnLoadFromEeprom), MapCommand<D>(kSaveEeprom, &D::OnSaveIntoEeprom),
      MapCommand<D>(kLoadFile, &D::OnLoadFromFile),     MapCommand<D>(kSaveFile, &D::OnSaveIntoFile),
      MapCommand<D>(kFirmware, &D::OnFirmwareTool),     MapCommand<D>(kAods, &D::OnAodTool),
      MapCommand<D>(kMonoVideo, &D::OnMonoVideoTool),   MapCommand<D>(kColorVideo, &D::OnColorVideoTool),
      MapCommand<D>(kVideoMove, &D::OnVideoMovement),   MapCommand<D>(kRings, &D::OnRingsTool),
      MapCommand<D>(kPlot, &D::OnPlot),                 MapCommand<D>(kQuickWF, &D::OnQuickWF),
      MapCommandRange<D>(kBall1, kBall4, &D::OnBall),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) ||
         CServiceCalibrationDlg::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CCalDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (m_viewing) {
    // Controls missing from both this list and kFields keep working while viewing, among them the
    // ball radios, QUICK WF and Cancel.
    for (int id : std::initializer_list<int>{kLoadEeprom, kSaveEeprom, kLoadFile, kSaveFile, (int)IDOK, kFirmware, kAods, kMonoVideo, kColorVideo,
                   kPlot, kRings})
      GetDlgItem(id)->EnableWindow(FALSE);
    for (const CalFieldControl& f : kFields) {
      GetDlgItem(f.id)->EnableWindow(FALSE);
      // kFields lists only the first id of a radio pair, so its partner, 4228 for 4227, has to be
      // disabled separately.
      if (f.kind == CalField::RadioPair) GetDlgItem(f.id + 1)->EnableWindow(FALSE);
    }
  } else {
    m_record = &m_hardware->m_calibration;
  }
  CRect client;
  GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  // The plot is a square sized from the width alone. A client of 1000 by 700 pixels gives S = 360,
  // left = 600 and top = 322, so it covers 600 to 960 across and 322 to 682 down.
  const int S = (int)std::floor(0.36 * W + 0.5);
  const int left = (int)std::floor(0.6 * W + 0.5), top = (int)std::floor(0.46 * H + 0.5);
  m_plotRect = CRect(left, top, left + S, top + S);
  m_plot.Create(S, S);
  CheckRadioButton(kBall1, kBall4, kBall1);
  Fill();
  GotoDlgCtrl(GetDlgItem(IDOK));
  return FALSE;
}

void CCalDlg::Fill()
{
  FillCalibrationControls(this, *m_record, kFields, kFieldCount);
  DrawRingPlot();
}

// The clamp has to follow the helper, which writes the typed count into the record: 40 becomes 26
// and 0 becomes 1.
void CCalDlg::Apply()
{
  ApplyCalibrationControls(this, *m_record, kFields, kFieldCount);
  // The ring table has 26 rings: a count beyond it would send every reader of the table past it.
  m_record->ringCount = std::clamp(m_record->ringCount, 1, (int)CCalibration::kRings);
}

int CCalDlg::CheckedBall() const
{
  for (int b = 0; b < 4; ++b)
    if (IsDlgButtonChecked(kBall1 + b) == BST_CHECKED) return b;
  // Ball 0 as the fallback keeps the result valid as an index into ringRadius.
  return 0;
}

void CCalDlg::DrawRingPlot()
{
  const int S = m_plot.m_w;
  if (S <= 0) return;
  m_plot.DrawRect(CRect(0, 0, S, S), RGB(0, 0, 0), RGB(0, 0, 0));
  // Pixels per µm: the picture spans 12000 µm, 6000 either side of the centre. At S = 360 this is
  // 0.03, so the grid lines lie 30 pixels apart.
  const double k = S / 12000.0;
  const double half = S / 2.0;
  const COLORREF grey = RGB(96, 96, 96);
  for (int v = -7000; v <= 7000; v += 1000) {
    const int y = (int)std::floor(half - v * k + 0.5);
    const int x = (int)std::floor(v * k + half + 0.5);
    m_plot.DrawDottedHLine(0, S, y, grey);
    m_plot.DrawDottedVLine(x, 0, S, grey);
  }
  const int b = CheckedBall();
  // The limited count is used because the ringCount of an exam's copy may lie beyond the 26 rings
  // of the table.
  const int rings = m_record->GetRingCount();
  auto point = [&](int m, double r) {
    return CPoint((int)std::floor(g_CosDeg[m] * r * k + half + 0.5), (int)std::floor(half - g_SinDeg[m] * r * k + 0.5));
  };
  for (int r = 0; r < rings; ++r) {
    const COLORREF colour = r % 2 == 0 ? RGB(255, 0, 0) : RGB(255, 255, 0);
    const double* radius = m_record->ringRadius[b][r];
    for (int m = 0; m < 360; ++m) {
      const int next = (m + 1) % 360;
      // 1e9 marks a meridian without this ring; a segment touching one is left out and shows as a
      // gap. The zeros of a ball never calibrated are not skipped: they all land on the centre
      // point.
      if (radius[m] == 1e9 || radius[next] == 1e9) continue;
      const CPoint p = point(m, radius[m]), q = point(next, radius[next]);
      // A segment within one pixel still marks its point.
      m_plot.SetPixel(p.x, p.y, colour);
      m_plot.DrawLine(p.x, p.y, q.x, q.y, 1, colour);
    }
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CCalDlg::OnPaint()
{
  CPaintDC dc(this);
  dc.BitBlt(m_plotRect.left, m_plotRect.top, m_plot.m_w, m_plot.m_h, &m_plot, 0, 0, SRCCOPY);
}

void CCalDlg::OnBall(UINT) { DrawRingPlot(); }

void CCalDlg::OnRingsTool() { RunRingsToolFor(CheckedBall()); }

void CCalDlg::OnPlot()
{
  CChartDlg chart(this);
  chart.m_XValues.Create(21, 1);
  chart.m_YValues.Create(21, 1);
  // Plots the table entries as the record holds them against -10 to +10 D. The gap isn't taken
  // off, and numbers typed but not yet applied don't show.
  for (int k = 0; k < 21; ++k) {
    chart.m_XValues.data[k] = k - 10.0;
    chart.m_YValues.data[k] = m_record->optometerTable[k];
  }
  chart.DoModal();
}

void CCalDlg::OnQuickWF() { RunQuickWF(kDetectorFields, (int)(sizeof kDetectorFields / sizeof kDetectorFields[0])); }

void CCalDlg::OnOK()
{
  // Apply comes first so that the record already holds the typed values when CloseIfSaved runs.
  Apply();
  CloseIfSaved();
}
