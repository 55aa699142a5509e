/*
 * Supplies the tables that make the shared task dialog the combined edition's: the rows with their
 * control ids and positions, the orders in which they are walked, and the places of the
 * surrounding controls. The constructor hands the base class a dialog template built from these
 * tables together with the layout itself, so the controls created and the rows walked come from
 * the same data. The order tables refer to rows by their index in the row table.
 */
#include "settingsui/TaskSettinigMarlixDlg.h"

namespace {

constexpr TaskRow Row(int code, int box, int label, int order, short x, short y, short orderX, short orderY,
                      const wchar_t* text)
{
  return {code, box, label, order, x, y, orderX, orderY, text};
}

// User rows: boxes at y 241 and 258, their order labels beside them as on the other lines.
constexpr TaskRow User(int n)
{
  // Four columns, two lines: n = 5 gives code 25, box 8062, label 8406 and order 8435 at x 220, y
  // 258. n must stay below 8, since box 8065 and order 8438 belong to other rows.
  const short xs[4] = {95, 220, 346, 476};
  const short orders[4] = {183, 306, 442, 567};
  const short y = n < 4 ? 241 : 258;
  return {20 + n, 8057 + n, 8401 + n, 8430 + n, xs[n % 4], y, orders[n % 4], (short)(y + 1), nullptr};
}

// A row's position is its index in the tables below, so inserting or moving one means renumbering
// both.
const TaskRow kRows[32] = {
    Row(3, 8369, 8382, 8411, 95, 62, 183, 64, L"Refraction Analysis"),
    Row(4, 8370, 8383, 8414, 220, 63, 306, 64, L"Aberration Analysis"),
    Row(7, 8371, 8384, 8415, 346, 63, 442, 64, L"VFA"),
    Row(14, 8372, 8385, 8416, 476, 63, 568, 64, L"WF Visual Acuity"),
    Row(15, 8373, 8386, 8417, 95, 80, 183, 81, L"WF/RMS"),
    Row(11, 8374, 8387, 8418, 95, 192, 184, 192, L"Angle K/A"),
    Row(13, 8380, 8388, 8419, 220, 80, 306, 80, L"WF Compare"),
    Row(16, 8375, 8389, 8420, 95, 110, 183, 111, L"CT OD/OS"),
    Row(6, 8376, 8390, 8421, 220, 110, 306, 111, L"CT Summary"),
    Row(8, 8377, 8391, 8422, 346, 110, 442, 111, L"Keratometry"),
    Row(17, 8378, 8392, 8423, 476, 110, 567, 111, L"3D Z-Elevation"),
    Row(9, 8379, 8393, 8424, 95, 157, 183, 159, L"Dorvy Analysis"),
    Row(18, 8053, 8394, 8425, 220, 158, 306, 159, L"WF/CT Summary"),
    Row(5, 8054, 8395, 8426, 346, 158, 442, 159, L" M T F"),
    Row(2, 8055, 8396, 8427, 476, 158, 567, 159, L"OU Overview"),
    Row(10, 8052, 8397, 8428, 95, 174, 183, 176, L" IOL Selection Analysis"),
    Row(12, 8056, 8398, 8429, 95, 218, 183, 219, L"Toric Planner"),
    User(0), User(1), User(2), User(3), User(4), User(5), User(6), User(7),
    Row(19, 8409, 8410, 8438, 95, 128, 183, 129, L"CT Compare"),
    Row(28, 8065, 8412, 8439, 346, 175, 442, 176, L" Orlith - MD"),
    Row(29, 8066, 8413, 8440, 220, 175, 306, 176, L"  Astigmatism Source"),
    Row(30, 8067, 8441, 8442, 476, 175, 568, 176, L" Orlith - PT"),
    Row(31, 8068, 8443, 8444, 346, 80, 443, 81, L" Depth of Focus"),
    Row(32, 8069, 8445, 8446, 220, 192, 307, 193, L" Toric Check"),
    Row(33, 8070, 8447, 8448, 476, 80, 568, 81, L" Near Vision"),
};

// Holds every row index once; 31 (Near Vision) follows 6 (WF Compare) although it is last in the
// table.
const int kNumbering[] = {0,  1,  2,  3,  4,  5,  6,  31, 7,  8,  9,  10, 25, 11, 12, 13,
                          14, 15, 26, 27, 28, 29, 30, 16, 17, 18, 19, 20, 21, 22, 23, 24};
// Leaves out 17 to 24, the user-defined rows, whose labels are name edits.
const int kClicks[] = {0, 1, 2, 3, 4, 5, 6, 31, 7, 8, 9, 10, 25, 11, 12, 13, 14, 15, 26, 28, 30, 27, 29, 16};

// The base class keeps a reference to this, so it must outlive every dialog.
const TaskDlgLayout kLayout{kRows, 32, kNumbering, 32, kClicks, 24, -1, 1};

const TaskDlgPlaces kPlaces{
    40,
    {15, 46, 599, 197},
    {62, 110, 157, 218, 241},
    {{87, 56, 518, 43}, {87, 103, 518, 43}, {87, 151, 518, 54}, {87, 210, 518, 25}},
    280, 337, 238,
    624, 301,
};

}  // namespace

const DialogTemplate& TaskSettinigMarlixTemplate()
{
  // Static because the template points into the builder's item vector; adding items later could
  // leave that pointer dangling.
  static TemplateBuilder builder = BuildTaskTemplate(kLayout, kPlaces);
  static const DialogTemplate dialog = builder.Make(445, L"CC Task Custom Settings", 8, kPlaces.width, kPlaces.height);
  return dialog;
}

CTaskSettinigMarlixDlg::CTaskSettinigMarlixDlg(CWnd* parent, const CTask& task, int taskIndex)
    : CTaskSettinigDlg(TaskSettinigMarlixTemplate(), kLayout, parent, task, taskIndex)
{
}
