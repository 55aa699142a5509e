/*
 * Describes one edition's settings dialog and leaves its behaviour to CSettingsDlgBase. The tables
 * tie each summary screen to its radio, name edit, offer box, stored display code and offer field,
 * and kLayout bundles them for the base class. BuildTemplate lays out controls under the same ids,
 * so an id changed in one place must change in the other. The template is built once, at the first
 * use, and shared by the dialogs opened later.
 */
#include "settingsui/SettingsDlg.h"

#include "settings/NewSettings.h"
#include "settingsui/TemplateBuilder.h"

namespace {

// Byte offsets of the offer flags within CNewSettings, four bytes to an entry: Wf(3) lies 12 bytes
// after Wf(0). NewSettingsInt beside the base class turns such an offset back into a field.
constexpr size_t Wf(int k) { return offsetof(CNewSettings, wfDisplaySelection) + 4 * (size_t)k; }
constexpr size_t Ct(int k) { return offsetof(CNewSettings, ctDisplaySelection) + 4 * (size_t)k; }
constexpr size_t WfCt(int k) { return offsetof(CNewSettings, wfCtDisplaySelection) + 4 * (size_t)k; }

// A row has either a name edit or a fixed text, and an id of 0 means there is no such control. The
// first row has no box, so it is offered at all times and can take over as the default when
// another row is withdrawn.
const ScreenEntry kWF[] = {
    {7280, 0, 0, 0, 0, 0, 11, Wf(0)},         {7281, 0, 0, 8427, 0, 0, 10, Wf(1)},
    {7297, 0, 0, 8428, 0, 0, 12, Wf(2)},      {7282, 7110, 0, 8429, 0, 0, 0, Wf(3)},
    {7283, 7111, 0, 8430, 0, 1, 1, Wf(4)},    {7284, 7112, 0, 8431, 0, 2, 2, Wf(5)},
    {7285, 7113, 0, 8432, 0, 3, 3, Wf(6)},
};
const ScreenEntry kCT[] = {
    {7286, 0, 0, 0, 1, 0, 11, Ct(0)},         {7287, 0, 0, 8434, 1, 0, 10, Ct(1)},
    {7298, 0, 0, 8435, 1, 0, 12, Ct(2)},      {7288, 7114, 0, 8436, 1, 0, 0, Ct(3)},
    {7289, 7115, 0, 8437, 1, 1, 1, Ct(4)},    {7290, 7116, 0, 8438, 1, 2, 2, Ct(5)},
    {7291, 7117, 0, 8439, 1, 3, 3, Ct(6)},
};
// Every row here has a box, so no row is offered by itself; OnWFCTScreenBox keeps at least one
// ticked.
const ScreenEntry kWFCT[] = {
    {7310, 7118, 0, 8440, 2, 0, 0, WfCt(0)},  {7311, 7119, 0, 8441, 2, 1, 1, WfCt(1)},
    {7312, 7120, 0, 8442, 2, 2, 2, WfCt(2)},  {7313, 7121, 0, 8443, 2, 3, 3, WfCt(3)},
    {7320, 0, 0, 8444, 2, 0, 7, WfCt(4)},     {7318, 0, 0, 8445, 2, 0, 4, WfCt(5)},
    {7319, 7122, 0, 8446, 2, 4, 6, WfCt(6)},
};

const int kAllOffered[7] = {1, 1, 1, 1, 1, 1, 1};
// The names that Default puts into the edits, found by edit id and not by row order.
const ResetName kResetNames[] = {
    {7110, L"Visual Acuity"}, {7111, L"WF/RMS"},      {7112, L"Angle K/A"},      {7113, L"Custom"},
    {7114, L"CT Summary"},    {7115, L"Keratometry"}, {7116, L"3D Z-Elevation"}, {7117, L"Custom"},
    {7118, L"Dorvy Analysis"}, {7119, L"Summary"},    {7120, L"Visual Acuity"},  {7121, L"Custom"},
    {7122, L"Astigmatism Source"},
};

// The third number of a list is the code stored when no radio is checked: 11 is the first row's
// code, and -1 leaves the stored default as it is. Entry 0 is the default after a reset in all
// three lists.
const SettingsDlgLayout kLayout{
    {kWF, 7, 11},
    {kCT, 7, 11},
    {kWFCT, 7, -1},
    {kAllOffered, 0},
    {kAllOffered, 0},
    {kAllOffered, 0},
    kResetNames,
    (int)(sizeof kResetNames / sizeof kResetNames[0]),
    0,
    0,
};

// One summary row: the radio with its own text, or the radio and its name edit; then the box.
void Row(TemplateBuilder& b, const ScreenEntry& e, const wchar_t* text, short x, short y, bool first)
{
  // A row that starts at x = 338 has its edit at 350 and its box at 426, clear of a radio text
  // that ends at 418.
  if (e.edit) {
    b.Radio(e.radio, L"", x, y, 10, first);
    b.Edit(e.edit, (short)(x + 12), (short)(y - 1), 72, 11);
  } else {
    b.Radio(e.radio, text, x, y, 80, first);
  }
  if (e.box) b.Box(e.box, L"", (short)(x + 88), y, 10);
}

TemplateBuilder BuildTemplate()
{
  TemplateBuilder b;
  b.Group(-1, L" Refraction ", 6, 3, 199, 88);
  b.Box(5001, L" Plus cylinder", 12, 14, 80);
  b.Static(8414, L"Vertex, mm", 104, 15, 44);
  b.List(5002, 150, 13, 46);
  b.Static(8419, L"Zone 1, mm", 12, 29, 44);
  b.List(5003, 56, 27, 40);
  b.Static(8412, L"Zone 2, mm", 104, 29, 44);
  b.List(5004, 150, 27, 46);
  b.Static(8413, L"Zone 3, mm", 12, 41, 44);
  b.List(5005, 56, 39, 40);
  b.Group(8415, L" Halden refraction ", 12, 51, 150, 36);
  b.Radio(7316, L" Round to the nearest 1/8th of a diopter", 16, 61, 144, true);
  b.Radio(7317, L" Round to the nearest 1/100th of a diopter", 16, 73, 144, false);

  b.Group(8265, L" WF exam acquisition ", 6, 97, 199, 103);
  b.Box(7143, L" 3 X averaged exams", 12, 107, 90);
  b.Box(5008, L" Enable autofixation", 104, 107, 98);
  b.Radio(7314, L" Pupil alignment", 12, 118, 90, true);
  b.Box(5007, L" Enable fogging", 104, 118, 98);
  b.Radio(7315, L" 4 IR dots alignment", 12, 129, 90, false);
  b.Box(7131, L" Fixation light on", 104, 129, 75);
  b.Edit(8362, 181, 128, 16, 14);
  b.Static(8363, L"seconds (0 s - 60 s)", 116, 140, 84);
  b.Group(8416, L" Scan diameter, mm (2 mm - 8 mm)", 11, 148, 150, 36);
  b.Static(8417, L"Maximum manual-acquisition", 16, 159, 100);
  b.Edit(5009, 118, 157, 38);
  b.Static(8418, L"Maximum auto-acquisition", 16, 171, 100);
  b.Edit(5011, 118, 169, 38);
  b.Box(5010, L" Show animated scanning after new exam is taken", 11, 187, 192);

  b.Group(-1, L" Date format ", 6, 202, 75, 54);
  b.Radio(7076, L" MM-DD-YYYY", 12, 213, 65, true);
  b.Radio(7077, L" DD-MM-YYYY", 12, 226, 65, false);
  b.Radio(7078, L" YYYY-MM-DD", 12, 239, 65, false);
  b.Box(7127, L" Enable Lumora functionality", 86, 205, 120);
  b.Box(7132, L" Show 'Send AR/KR' button", 86, 217, 120);
  b.Box(7135, L" Capture color image", 86, 229, 120);
  // Both radios start a group of their own, so Windows does not clear one for the other;
  // OnCaptureAuto and OnCaptureManual do that.
  b.Radio(7079, L" Automatically", 94, 241, 60, true);
  b.Radio(7080, L" Manually", 156, 241, 50, true);
  b.Group(-1, L" CT Preference", 7, 267, 94, 35);
  b.Radio(7083, L" Show Refractive K", 12, 277, 86, true);
  b.Radio(7082, L" Show Sim K", 12, 289, 86, false);
  b.Push(8, L"IOL Selection Analysis", 106, 276, 98);

  b.Group(7137, L" Export data ", 214, 4, 200, 52);
  b.Edit(7071, 220, 15, 140);
  b.Push(7072, L"Browse...", 364, 14, 45);
  b.Radio(7133, L" Use JPG format", 220, 31, 80, true);
  b.Radio(7134, L" Use PNG format", 304, 31, 80, false);
  b.Box(7136, L" Include LADs data", 220, 42, 90);
  b.Group(7138, L" Export Excel", 215, 58, 200, 43);
  b.Edit(7074, 220, 69, 140);
  b.Push(7075, L"Browse...", 364, 68, 45);
  b.Box(7139, L" Automatic Excel record", 220, 86, 96);
  b.Push(7073, L"Spreadsheet Settings...", 318, 84, 92);

  // The group's caption of blanks leaves room for the box that heads it.
  b.Group(7128, L"                                         ", 216, 109, 109, 94);
  b.Box(7142, L" Task Shortcut", 222, 108, 66);
  const int radios[5] = {7292, 7293, 7294, 7295, 7296};
  const int edits[5] = {7123, 7129, 7130, 7140, 7141};
  const int boxes[5] = {8421, 8422, 8423, 8424, 8425};
  for (int t = 0; t < 5; ++t) {
    const short y = (short)(122 + 13 * t);
    b.Radio(radios[t], L"", 222, y, 10, t == 0);
    b.Edit(edits[t], 234, (short)(y - 1), 72, 11);
    b.Box(boxes[t], L"", 310, y, 10);
  }
  b.Push(8364, L"Advanced Setting", 222, 186, 80);

  b.Group(7124, L" WF summary screens ", 332, 109, 107, 99);
  const wchar_t* const wfTexts[3] = {L"   Points", L"   VFA", L"   Compare"};
  // Rows 3 to 6 have name edits, so Row does not use the null text passed for them.
  for (int r = 0; r < 7; ++r) Row(b, kWF[r], r < 3 ? wfTexts[r] : nullptr, 338, (short)(120 + 12 * r), r == 0);
  b.Group(7125, L" CT summary screens ", 216, 212, 109, 101);
  const wchar_t* const ctTexts[3] = {L"   Rings", L"   OD / OS", L"   Compare"};
  for (int r = 0; r < 7; ++r) Row(b, kCT[r], r < 3 ? ctTexts[r] : nullptr, 222, (short)(223 + 12 * r), r == 0);
  b.Group(7126, L" WF && CT summary screens ", 331, 212, 112, 99);
  // Null where the row has a name edit; just rows 4 and 5 have fixed texts.
  const wchar_t* const wfctTexts[7] = {nullptr, nullptr, nullptr, nullptr, L"    OU Overview", L"    IOL Selection",
                                       nullptr};
  for (int r = 0; r < 7; ++r) Row(b, kWFCT[r], wfctTexts[r], 337, (short)(223 + 12 * r), r == 0);

  b.Push(3, L"Default", 6, 322, 50);
  b.Push(5, L"Backup", 60, 322, 50);
  b.Push(6, L"Load", 114, 322, 50);
  b.Push(IDOK, L"OK", 336, 322, 50, 14, BS_DEFPUSHBUTTON);
  b.Push(IDCANCEL, L"Cancel", 392, 322, 50);
  return b;
}

}  // namespace

const DialogTemplate& SettingsDlgTemplate()
{
  // Both objects are static: the template is returned by reference, and it may point into the
  // items that the builder holds.
  static TemplateBuilder builder = BuildTemplate();
  static const DialogTemplate dialog = builder.Make(103, L"Settings", 9, 456, 342);
  return dialog;
}

CSettingsDlg::CSettingsDlg(CWnd* parent) : CSettingsDlgBase(SettingsDlgTemplate(), kLayout, parent) {}
