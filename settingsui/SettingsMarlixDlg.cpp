/*
 * Describes the combined settings dialog as data: tables that tie the controls of each
 * summary-screen row to its stored flag and code, and a template that places the controls. The
 * constructor hands both to CSettingsDlgBase, which walks the tables to do the work. Control ids
 * and the position of a row in its table are therefore shared between template, reset values and
 * base class, and a change to one has to be carried into the others.
 */
#include "settingsui/SettingsMarlixDlg.h"

#include "settings/NewSettings.h"
#include "settingsui/TemplateBuilder.h"

namespace {

// Byte positions inside CNewSettings, computed at compile time, so moving a member needs no edit
// here. The step of 4 relies on four-byte array elements: Wf(3) is the start of the array plus 12.
constexpr size_t Wf(int k) { return offsetof(CNewSettings, wfDisplaySelection) + 4 * (size_t)k; }
constexpr size_t Ct(int k) { return offsetof(CNewSettings, ctDisplaySelection) + 4 * (size_t)k; }
constexpr size_t WfCt(int k) { return offsetof(CNewSettings, wfCtDisplaySelection) + 4 * (size_t)k; }
// These four flags live in separate arrays, the first element at the member's offset and the
// second 4 bytes on, so the rows using them do not continue the Wf and WfCt numbering.
constexpr size_t kDofComparisonOn = offsetof(CNewSettings, wfDisplaySelection2);
constexpr size_t kNearVisionOn = offsetof(CNewSettings, wfDisplaySelection2) + 4;
constexpr size_t kAngleOn = offsetof(CNewSettings, wfCtDisplaySelection2);
constexpr size_t kToricCheckOn = offsetof(CNewSettings, wfCtDisplaySelection2) + 4;

// A row's index is its identity: kWFReset, wfOrder, wfLabels and the entry number given to
// OnWFScreenBox all count in this order, so a row inserted in the middle shifts them all.
const ScreenEntry kWF[] = {
    {7280, 0, 8453, 0, 0, 0, 11, Wf(0)},
    {7281, 0, 8454, 8427, 0, 0, 10, Wf(1)},
    {7297, 0, 8455, 8428, 0, 0, 12, Wf(2)},
    {7282, 7110, 0, 8429, 0, 0, 0, Wf(3)},
    {7283, 7111, 0, 8430, 0, 1, 1, Wf(4)},
    {7284, 7112, 0, 8431, 0, 2, -1, Wf(5)},  // hidden
    {7285, 7145, 0, 8432, 0, 4, 4, Wf(6)},
    {7300, 7113, 0, 8433, 0, 3, 3, Wf(7)},
    {7301, 7146, 0, 8450, 0, -1, 13, kDofComparisonOn},
    {7302, 0, 8491, 8489, 0, 0, 14, kNearVisionOn},
};
// Slot and code are set separately and cannot be derived from each other: row 6 has slot 4 and
// code 3, row 7 slot 3 and code 4.
const ScreenEntry kCT[] = {
    {7286, 0, 8456, 0, 1, 0, 11, Ct(0)},
    {7287, 0, 8457, 8434, 1, 0, 10, Ct(1)},
    {7298, 0, 8458, 8435, 1, 0, 12, Ct(2)},
    {7288, 7114, 0, 8436, 1, 0, 0, Ct(3)},
    {7289, 7115, 0, 8437, 1, 1, 1, Ct(4)},
    {7290, 7116, 0, 8438, 1, 2, 2, Ct(5)},
    {7291, 7117, 0, 8439, 1, 4, 3, Ct(6)},
    {7299, 7122, 0, 8447, 1, 3, 4, Ct(7)},
};
const ScreenEntry kWFCT[] = {
    {7310, 7118, 0, 8440, 2, 0, 0, WfCt(0)},
    {7311, 7119, 0, 8441, 2, 1, 1, WfCt(1)},
    {7312, 7120, 0, 8442, 2, 2, 2, WfCt(2)},
    {7313, 0, 8459, 8443, 2, 0, 3, WfCt(3)},
    {7320, 0, 8460, 8444, 2, 0, 7, WfCt(4)},
    {7318, 0, 8461, 8445, 2, 0, 10, WfCt(5)},
    {7319, 0, 8462, 8446, 2, 0, 6, WfCt(6)},
    {7321, 7121, 0, 8448, 2, 4, 8, WfCt(7)},
    {7322, 7144, 0, 8449, 2, 3, 9, WfCt(8)},
    {7323, 7147, 0, 8451, 2, 7, 4, kAngleOn},
    {7324, 0, 8463, 8452, 2, 0, 11, kToricCheckOn},
};

// One value per table row, in table order: the WF reset offers rows 0 and 2, Points and Compare.
// Each array must be as long as its table.
const int kWFReset[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
const int kCTReset[8] = {1, 1, 1, 1, 1, 0, 0, 0};
const int kWFCTReset[11] = {1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 2};
// Matched by edit id, so the order is free. All seventeen name edits of the three tables are
// covered, including 7112 of the hidden row.
const ResetName kResetNames[] = {
    {7110, L"Visual Acuity"}, {7145, L"Depth of Focus"}, {7146, L"Depth of Focus Comparison"},
    {7111, L"WF/RMS"},        {7113, L"Custom"},         {7112, L"Angle K/A"},
    {7114, L"CT Summary"},    {7115, L"Keratometry"},    {7116, L"3D Z-Elevation"},
    {7117, L"Brenn Iris Imaging"}, {7122, L"Custom"},    {7118, L"Dorvy Analysis"},
    {7119, L"Summary"},       {7120, L"M T F"},          {7147, L"Angle K/A"},
    {7121, L"Astigmatism Source"}, {7144, L"Custom"},
};

// Filled by position, so the order must follow SettingsDlgLayout. The fallback 11 of the first two
// lists is the code of their row 0, the one row without a box, so it names a screen that is always
// offered. The reset defaults are row numbers, not codes: WF row 0 stores code 11. The row counts
// 10, 8 and 11 are typed by hand and must follow the tables.
const SettingsDlgLayout kLayout{
    {kWF, 10, 11},
    {kCT, 8, 11},
    {kWFCT, 11, -1},
    {kWFReset, 0},
    {kCTReset, 0},
    {kWFCTReset, 6},
    kResetNames,
    (int)(sizeof kResetNames / sizeof kResetNames[0]),
    1,
    0,
};

// One summary row: the radio, its fixed label or name edit, the box at the group's right.
void Row(TemplateBuilder& b, const ScreenEntry& e, const wchar_t* label, short x, short y, bool first)
{
  // The label is used only for rows without a name edit, which is why the label arrays hold null
  // for the others. At x 430 the edit starts at 443 and the box at 600.
  if (e.edit) {
    b.Radio(e.radio, L"", x, y, 10, first);
    b.Edit(e.edit, (short)(x + 13), (short)(y - 1), 140, 12);
  } else {
    b.LabelledRadio(e.radio, e.label, label, x, y, 100, first);
  }
  if (e.box) b.Box(e.box, L"", (short)(x + 170), y, 10);
}

TemplateBuilder BuildTemplate()
{
  TemplateBuilder b;
  // Refraction.
  b.Group(-1, L" Refraction ", 6, 6, 199, 93);
  b.LabelledBox(5001, 8464, L"Plus cylinder", 12, 18, 70);
  b.Static(8414, L"Vertex, mm", 110, 19, 42);
  b.List(5002, 154, 17, 40);
  b.Static(8419, L"Zone 1, mm", 12, 35, 42);
  b.List(5003, 56, 33, 40);
  b.Static(8412, L"Zone 2, mm", 110, 35, 42);
  b.List(5004, 154, 33, 40);
  b.Static(8413, L"Zone 3, mm", 12, 49, 42);
  b.List(5005, 56, 47, 40);
  b.Group(8415, L" Halden refraction ", 12, 59, 185, 36);
  b.LabelledRadio(7316, 8465, L"Round to the nearest 1/8th of a diopter", 18, 69, 165, true);
  b.LabelledRadio(7317, 8466, L"Round to the nearest 1/100th of a diopter", 18, 81, 165, false);

  // Wavefront acquisition.
  b.Group(8265, L" WF exam acquisition ", 5, 103, 200, 160);
  b.LabelledBox(7143, 8467, L"3 X averaged exams", 11, 115, 120);
  b.LabelledRadio(7314, 8472, L"Pupil alignment", 11, 127, 120, true);
  b.LabelledRadio(7315, 8473, L"4 IR dots alignment", 11, 139, 120, false);
  b.LabelledBox(5008, 8468, L"Enable autofixation", 11, 151, 120);
  b.LabelledBox(5007, 8469, L"Enable fogging", 11, 163, 120);
  // Ids 7131, 8362, 5009 and 5011 are the base class's initial m_ValidatedIds, so renumbering one
  // here needs the same change there. Ids count per dialog: 8362 and 8363 name other controls in
  // the IOL selection dialog.
  b.LabelledBox(7131, 8470, L"Fixation light on", 11, 176, 66);
  b.Edit(8362, 90, 174, 16, 14);
  b.Static(8363, L"seconds (0 s - 60 s)", 110, 177, 88);
  b.Group(8416, L" Scan diameter, mm (2 mm - 8 mm)", 11, 200, 185, 43);
  b.Static(8417, L"Maximum manual-acquisition", 18, 213, 120);
  b.Edit(5009, 146, 211, 40);
  b.Static(8418, L"Maximum auto-acquisition", 18, 228, 120);
  b.Edit(5011, 146, 226, 40);
  b.LabelledBox(5010, 8471, L"Show animated scanning after new exam is taken", 11, 249, 186);

  b.Group(-1, L" Date format ", 5, 268, 95, 57);
  b.LabelledRadio(7076, 8474, L"MM-DD-YYYY", 11, 281, 70, true);
  b.LabelledRadio(7077, 8475, L"DD-MM-YYYY", 11, 294, 70, false);
  b.LabelledRadio(7078, 8476, L"YYYY-MM-DD", 11, 307, 70, false);
  b.Group(-1, L" CT Preference", 105, 268, 99, 58);
  b.LabelledRadio(7083, 8477, L"Show Refractive K", 111, 281, 80, true);
  b.LabelledRadio(7082, 8478, L"Show sim K", 111, 294, 80, false);

  b.LabelledBox(7127, 8479, L"Enable Lumora functionality", 11, 332, 150);
  b.LabelledBox(7132, 8480, L"Show 'Send AR/KR' button", 11, 345, 150);
  b.LabelledBox(7135, 8481, L"Capture color image", 11, 358, 150);
  b.LabelledRadio(7079, 8482, L"Automatically", 23, 371, 60, true);
  b.LabelledRadio(7080, 8483, L"Manually", 100, 371, 60, true);
  b.Push(8, L"IOL Selection Analysis", 11, 386, 100);

  // Export folders and formats.
  b.Group(7137, L" Export data ", 213, 5, 418, 47);
  b.Edit(7071, 220, 17, 340);
  b.Push(7072, L"Browse...", 568, 16, 56);
  b.LabelledRadio(7133, 8484, L"Use JPG format", 220, 35, 70, true);
  b.LabelledRadio(7134, 8485, L"Use PNG format", 310, 35, 70, false);
  b.LabelledBox(7136, 8486, L"Include LADs data", 400, 35, 80);
  b.Group(7138, L" Export Excel", 213, 55, 418, 44);
  b.Edit(7074, 220, 67, 340);
  b.Push(7075, L"Browse...", 568, 66, 56);
  b.LabelledBox(7139, 8487, L"Automatic Excel record", 220, 84, 100);
  b.Push(7073, L"Spreadsheet Settings...", 330, 81, 96);

  // Task shortcuts.
  b.Group(7128, L"", 212, 103, 208, 136);
  b.LabelledBox(7142, 8488, L"Task Shortcut", 218, 112, 70);
  // The three arrays run in parallel, one element per task slot, and their length matches
  // m_TaskCopies. Rows step by 17, from y 128 to 196, which leaves room for the button at 218.
  const int radios[5] = {7292, 7293, 7294, 7295, 7296};
  const int edits[5] = {7123, 7129, 7130, 7140, 7141};
  const int boxes[5] = {8421, 8422, 8423, 8424, 8425};
  for (int t = 0; t < 5; ++t) {
    const short y = (short)(128 + 17 * t);
    b.Radio(radios[t], L"", 222, y, 10, t == 0);
    b.Edit(edits[t], 236, (short)(y - 1), 150);
    b.Box(boxes[t], L"", 394, y, 10);
  }
  b.Push(8364, L"Advanced Setting", 222, 218, 80);

  // Summary screens, rows in screen order.
  b.Group(7124, L" WF summary screens ", 424, 102, 207, 136);
  // Screen order as row numbers of kWF; row 5 is left out and placed by hand further down. Labels
  // are indexed by table row, not screen position: the fourth line on screen is row 9, Near
  // Vision, at y 113 + 39 = 152.
  const int wfOrder[9] = {0, 1, 2, 9, 3, 6, 8, 4, 7};
  const wchar_t* const wfLabels[10] = {L"Points", L"VFA", L"Compare", nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, L"Near Vision"};
  for (int r = 0; r < 9; ++r) Row(b, kWF[wfOrder[r]], wfLabels[wfOrder[r]], 430, (short)(113 + 13 * r), r == 0);
  b.Static(8492, L" Note :Maxium selection is 7", 430, 226, 110);
  b.Static(8498, L"0", 545, 226, 20);

  b.Group(7125, L" CT summary screens ", 212, 242, 208, 161);
  const wchar_t* const ctLabels[3] = {L"Rings", L"OD / OS", L"Compare"};
  for (int r = 0; r < 8; ++r) Row(b, kCT[r], r < 3 ? ctLabels[r] : nullptr, 218, (short)(254 + 13 * r), r == 0);
  b.Static(8495, L" Note :Maxium selection is 7", 218, 362, 110);
  b.Static(8490, L"0", 333, 362, 20);

  b.Group(7126, L" WF && CT summary screens ", 424, 241, 207, 162);
  // This must stay a permutation of 0 to 10: a number given twice would create one row's controls
  // twice and leave another row without any.
  const int wfctOrder[11] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 10, 8};
  const wchar_t* const wfctLabels[11] = {nullptr, nullptr, nullptr, L"OU Overview", L"IOL Selection", L"Orlith - MD",
                                         L"Orlith - PT", nullptr, nullptr, nullptr, L"Toric Check"};
  for (int r = 0; r < 11; ++r)
    Row(b, kWFCT[wfctOrder[r]], wfctLabels[wfctOrder[r]], 430, (short)(252 + 13 * r), r == 0);
  b.Static(8496, L"Note :Maxium selection is 7", 430, 392, 110);
  b.Static(8499, L"0", 545, 392, 20);

  // The WF row that this dialog keeps out of sight, below the lists.
  b.Radio(7284, L"", 11, 410, 10, true);
  b.Edit(7112, 24, 409, 80);
  b.Box(8431, L"", 108, 410, 10);

  // Ids 3, 5 and 6 equal the Windows values IDABORT, IDIGNORE and IDYES, but here they are
  // ordinary command buttons.
  b.Push(3, L"Default", 212, 409, 50);
  b.Push(5, L"Backup", 268, 409, 50);
  b.Push(6, L"Load", 324, 409, 50);
  b.Push(IDOK, L"OK", 520, 409, 50, 14, BS_DEFPUSHBUTTON);
  b.Push(IDCANCEL, L"Cancel", 578, 409, 50);
  return b;
}

}  // namespace

const DialogTemplate& SettingsMarlixTemplate()
{
  static TemplateBuilder builder = BuildTemplate();
  static const DialogTemplate dialog = builder.Make(438, L"Settings", 8, 638, 428);
  return dialog;
}

// The base class holds kLayout by reference, so the table must outlive the dialog; its place at
// namespace scope ensures that.
CSettingsMarlixDlg::CSettingsMarlixDlg(CWnd* parent) : CSettingsDlgBase(SettingsMarlixTemplate(), kLayout, parent) {}
