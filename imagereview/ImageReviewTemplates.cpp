/*
 * Lays out the controls of three dialogs as constant tables, one row per control with its text,
 * position, size and style, and joins each table to its row count in an exported template. Ids
 * recur across the tables, so code that works by id can serve several layouts, but an id may be
 * absent from one: the Rings rows exist in k128 alone. Row order matters too, because Windows
 * forms radio groups from the order of the controls, not from where they stand.
 */
#include "imagereview/ImageReviewTemplates.h"

#include "imagereview/ImageReviewDlg.h"

namespace {

// Windows clears the other auto radio buttons of a group when one is clicked. WS_DISABLED keeps
// the button deaf to mouse and keyboard until code enables it, so a new row in this style also
// needs that code.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_DISABLED;
// WS_GROUP opens a group that runs up to the next control with WS_GROUP. In k128 the pupil's
// Original row opens one, No Pupil, Auto and Manual join it, and the limbus's Original row ends
// it.
constexpr DWORD kRadioGroup = BS_AUTORADIOBUTTON | WS_GROUP | WS_DISABLED;
// The selectors start enabled; only the choices wait for their group.
constexpr DWORD kSelector = BS_AUTORADIOBUTTON;
// Only the Pupil row has this style. The selectors directly after it join its group, so picking
// Limbus clears Pupil without further code.
constexpr DWORD kSelectorGroup = BS_AUTORADIOBUTTON | WS_GROUP;
constexpr DWORD kShowBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// There is no WS_CAPTION and so no title bar, which is why the empty titles in the templates have
// no visible effect.
constexpr DWORD kDialogStyle = WS_POPUP | WS_SYSMENU | DS_MODALFRAME;
// Push buttons, radio buttons and check boxes are all of kind B; the style column alone tells them
// apart.
constexpr ControlKind B = ControlKind::Button;
constexpr ControlKind S = ControlKind::Static;
constexpr ControlKind E = ControlKind::Edit;

const wchar_t kRule[] =
    L"___________________________________________________________________________________________________________";
// Used by k317 alone, in a box 58 wide and 38 high. SS_LEFT wraps at word breaks, so a longer note
// may need a taller box.
const wchar_t kNote[] = L"Note: Use the Rings Display to manually edit the Limbus\" as in the attached LimbusEdit.png";

// Blocks repeat every 60: a selector at y 45, 105, 165 or 225, with its choices 15, 25, 35 and 45
// below, so Rings at 165 has choices at 180 to 210. WS_GROUP on the status row ends the last
// choice group. Its text is a placeholder that shows until code replaces it.
const DialogItem k128[] = {
    {IDOK, B, L"OK", 425, 5, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, B, L"Cancel", 425, 20, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_IR_PUPIL, B, L" Pupil", 425, 45, 33, 10, kSelectorGroup},
    {IDC_IR_LIMBUS, B, L" Limbus", 425, 105, 39, 10, kSelector},
    {IDC_IR_RINGS, B, L" Rings", 425, 165, 35, 10, kSelector},
    {IDC_IR_VERTEX, B, L" Vertex", 425, 225, 39, 10, kSelector},
    {IDC_IR_PUPIL_ORIGINAL, B, L" Original", 435, 60, 48, 10, kRadioGroup},
    {IDC_IR_NO_PUPIL, B, L" No Pupil", 435, 70, 48, 10, kRadio},
    {IDC_IR_PUPIL_AUTO, B, L" Auto", 435, 80, 48, 10, kRadio},
    {IDC_IR_PUPIL_MANUAL, B, L" Manual", 435, 90, 48, 10, kRadio},
    {IDC_IR_LIMBUS_ORIGINAL, B, L" Original", 435, 120, 52, 10, kRadioGroup},
    {IDC_IR_NO_LIMBUS, B, L" No Limbus", 435, 130, 52, 10, kRadio},
    {IDC_IR_LIMBUS_AUTO, B, L" Auto", 435, 140, 52, 10, kRadio},
    {IDC_IR_LIMBUS_MANUAL, B, L" Manual", 435, 150, 52, 10, kRadio},
    {IDC_IR_RINGS_ORIGINAL, B, L" Original", 435, 180, 48, 10, kRadioGroup},
    {IDC_IR_NO_RINGS, B, L" No Rings", 435, 190, 48, 10, kRadio},
    {IDC_IR_RINGS_AUTO, B, L" Auto", 435, 200, 48, 10, kRadio},
    {IDC_IR_RINGS_MANUAL, B, L" Manual", 435, 210, 48, 10, kRadio},
    {IDC_IR_VERTEX_ORIGINAL, B, L" Original", 435, 240, 52, 10, kRadioGroup},
    {IDC_IR_NO_VERTEX, B, L" No Vertex", 435, 250, 52, 10, kRadio},
    {IDC_IR_VERTEX_AUTO, B, L" Auto", 435, 260, 52, 10, kRadio},
    {IDC_IR_VERTEX_MANUAL, B, L" Manual", 435, 270, 52, 10, kRadio},
    {IDC_IR_STATUS, S, L"Static", 16, 229, 98, 8, SS_LEFT | WS_GROUP},
};

// Both rulers offer Original, No Ruler and Manual but no Auto. The five show boxes all stand at 0,
// 0 and would cover one another unless moved at run time. The last Disk row ends at 383 of the
// dialog's 390, so another row below it needs a taller template.
const DialogItem k316[] = {
    {IDOK, B, L"OK", 425, 5, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, B, L"Cancel", 425, 20, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_IR_PUPIL, B, L" Pupil", 425, 45, 33, 10, kSelectorGroup},
    {IDC_IR_LIMBUS, B, L" Limbus", 425, 105, 39, 10, kSelector},
    {IDC_IR_VERTEX, B, L" Vertex", 422, 168, 39, 10, kSelector},
    {IDC_IR_PUPIL_ORIGINAL, B, L" Original", 435, 60, 48, 10, kRadioGroup},
    {IDC_IR_NO_PUPIL, B, L" No Pupil", 435, 70, 48, 10, kRadio},
    {IDC_IR_PUPIL_AUTO, B, L" Auto", 435, 80, 48, 10, kRadio},
    {IDC_IR_PUPIL_MANUAL, B, L" Manual", 435, 90, 48, 10, kRadio},
    {IDC_IR_LIMBUS_ORIGINAL, B, L" Original", 435, 120, 52, 10, kRadioGroup},
    {IDC_IR_NO_LIMBUS, B, L" No Limbus", 435, 130, 52, 10, kRadio},
    {IDC_IR_LIMBUS_AUTO, B, L" Auto", 435, 140, 52, 10, kRadio},
    {IDC_IR_LIMBUS_MANUAL, B, L" Manual", 435, 150, 52, 10, kRadio},
    {IDC_IR_VERTEX_ORIGINAL, B, L" Original", 432, 183, 52, 10, kRadioGroup},
    {IDC_IR_NO_VERTEX, B, L" No Vertex", 432, 193, 52, 10, kRadio},
    {IDC_IR_VERTEX_AUTO, B, L" Auto", 432, 203, 52, 10, kRadio},
    {IDC_IR_VERTEX_MANUAL, B, L" Manual", 432, 213, 52, 10, kRadio},
    {IDC_IR_RADIAL_RULER, B, L" Radial Ruler", 421, 227, 55, 10, kSelector},
    {IDC_IR_RADIAL_ORIGINAL, B, L" Original", 432, 242, 48, 10, kRadioGroup},
    {IDC_IR_RADIAL_NO, B, L" No Ruler", 432, 253, 48, 10, kRadio},
    {IDC_IR_RADIAL_MANUAL, B, L" Manual", 433, 264, 48, 10, kRadio},
    {IDC_IR_LINEAR_RULER, B, L" Linear Ruler", 420, 278, 55, 10, kSelector},
    {IDC_IR_LINEAR_ORIGINAL, B, L" Original", 433, 290, 48, 10, kRadioGroup},
    {IDC_IR_LINEAR_NO, B, L" No Ruler", 433, 301, 48, 10, kRadio},
    {IDC_IR_LINEAR_MANUAL, B, L" Manual", 434, 313, 48, 10, kRadio},
    {IDC_IR_STATUS, S, L"Static", 14, 309, 255, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_SHOW_PUPIL, B, L" Show Pupil", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_LIMBUS, B, L" Show Limbus", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_VERTEX, B, L" Show Vertex", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_RADIAL, B, L" Show Radial Ruler", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_LINEAR, B, L" Show Linear Ruler", 0, 0, 80, 10, kShowBox},
    {IDC_IR_RULE, S, kRule, 14, 317, 249, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_DISK, B, L" Disk", 421, 326, 32, 10, kSelector},
    {IDC_IR_DISK_ORIGINAL, B, L" Original", 433, 339, 48, 10, kRadioGroup},
    {IDC_IR_DISK_NO, B, L" No Disk", 433, 351, 48, 10, kRadioGroup},
    {IDC_IR_DISK_AUTO, B, L" Auto", 432, 363, 48, 10, kRadioGroup},
    {IDC_IR_DISK_MANUAL, B, L" Manual", 433, 373, 48, 10, kRadioGroup},
};

// Pupil, limbus and vertex rows sit 5 higher than in k128, with the Rings space left empty. Rows
// are not in screen order: Disk at y 379 comes before Linear Ruler at 330, and sorting them by y
// would change the radio groups. The ranges 1 - 9mm and 0 - 8mm are label text only; the edit
// styles limit neither characters nor values.
const DialogItem k317[] = {
    {IDOK, B, L"OK", 425, 0, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, B, L"Cancel", 425, 15, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_IR_PUPIL, B, L" Pupil", 425, 40, 33, 10, kSelectorGroup},
    {IDC_IR_LIMBUS, B, L" Limbus", 425, 100, 39, 10, kSelector},
    {IDC_IR_VERTEX, B, L" Vertex", 425, 220, 39, 10, kSelector},
    {IDC_IR_PUPIL_ORIGINAL, B, L" Original", 435, 55, 48, 10, kRadioGroup},
    {IDC_IR_NO_PUPIL, B, L" No Pupil", 435, 65, 48, 10, kRadio},
    {IDC_IR_PUPIL_AUTO, B, L" Auto", 435, 75, 48, 10, kRadio},
    {IDC_IR_PUPIL_MANUAL, B, L" Manual", 435, 85, 48, 10, kRadio},
    {IDC_IR_LIMBUS_ORIGINAL, B, L" Original", 435, 115, 52, 10, kRadioGroup},
    {IDC_IR_NO_LIMBUS, B, L" No Limbus", 435, 125, 52, 10, kRadio},
    {IDC_IR_LIMBUS_AUTO, B, L" Auto", 435, 135, 52, 10, kRadio},
    {IDC_IR_LIMBUS_MANUAL, B, L" Manual", 435, 145, 52, 10, kRadio},
    {IDC_IR_VERTEX_ORIGINAL, B, L" Original", 435, 235, 52, 10, kRadioGroup},
    {IDC_IR_NO_VERTEX, B, L" No Vertex", 435, 245, 52, 10, kRadio},
    {IDC_IR_VERTEX_AUTO, B, L" Auto", 435, 255, 52, 10, kRadio},
    {IDC_IR_VERTEX_MANUAL, B, L" Manual", 435, 265, 52, 10, kRadio},
    {IDC_IR_RADIAL_RULER, B, L" Radial Ruler", 424, 279, 55, 10, kSelector},
    {IDC_IR_RADIAL_ORIGINAL, B, L" Original", 435, 294, 48, 10, kRadioGroup},
    {IDC_IR_RADIAL_NO, B, L" No Ruler", 435, 305, 48, 10, kRadio},
    {IDC_IR_RADIAL_MANUAL, B, L" Manual", 436, 316, 48, 10, kRadio},
    {IDC_IR_DISK, B, L" Disk", 424, 379, 32, 10, kSelector},
    {IDC_IR_DISK_ORIGINAL, B, L" Original", 436, 392, 48, 10, kRadioGroup},
    {IDC_IR_DISK_NO, B, L" No Disk", 436, 404, 48, 10, kRadioGroup},
    {IDC_IR_DISK_AUTO, B, L" Auto", 435, 416, 48, 10, kRadioGroup},
    {IDC_IR_DISK_MANUAL, B, L" Manual", 436, 426, 48, 10, kRadioGroup},
    {IDC_IR_LINEAR_RULER, B, L" Linear Ruler", 423, 330, 55, 10, kSelector},
    {IDC_IR_LINEAR_ORIGINAL, B, L" Original", 436, 342, 48, 10, kRadioGroup},
    {IDC_IR_LINEAR_NO, B, L" No Ruler", 436, 353, 48, 10, kRadio},
    {IDC_IR_LINEAR_MANUAL, B, L" Manual", 437, 365, 48, 10, kRadio},
    {IDC_IR_STATUS, S, L"Static", 15, 352, 107, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_SHOW_PUPIL, B, L" Show Pupil", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_LIMBUS, B, L" Show Limbus", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_VERTEX, B, L" Show Vertex", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_RADIAL, B, L" Show Radial Ruler", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_LINEAR, B, L" Show Linear Ruler", 0, 0, 80, 10, kShowBox},
    {IDC_IR_SHOW_DISK, B, L" Show Disk", 0, 0, 80, 10, kShowBox},
    {IDC_IR_DISK_LABEL, S, L"Set Disk: D = ", 0, 0, 62, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_DISK_UNIT, S, L"mm (1 - 9mm)", 0, 0, 55, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_DISK_SET, B, L"Set", 326, 365, 31, 10, BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_IR_RULE, S, kRule, 15, 376, 249, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_DISK_EDIT, E, L"", 0, 0, 30, 12, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_IR_INNER_LABEL, S, L"      Inner D = ", 0, 0, 62, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_INNER_UNIT, S, L"mm (0 - 8mm)", 0, 0, 55, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_INNER_EDIT, E, L"", 0, 0, 30, 12, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_IR_DISK_STATUS, S, L"Static", 0, 0, 107, 8, SS_LEFT | WS_GROUP},
    {IDC_IR_LIMBUS_NOTE, S, kNote, 317, 159, 58, 38, SS_LEFT | WS_GROUP},
};

// The count comes from the array's type, so k128 gives 23 and follows any added row. A pointer
// does not match the parameter and fails to compile.
template <size_t N>
constexpr int Count(const DialogItem (&)[N])
{
  return (int)N;
}

}  // namespace

// Table and count must name the same array: k128 with Count(k316) would compile and claim 37 rows
// where 23 exist. The extern declaration in the included header gives this const object external
// linkage; without it the name would be local to this source.
const DialogTemplate g_ImageReviewTemplate128 = {128, L"", L"Microsoft Sans Serif", 10, 498, 335, kDialogStyle,
                                                 k128, Count(k128)};
const DialogTemplate g_ImageReviewTemplate316 = {316, L"", L"Microsoft Sans Serif", 10, 500, 390, kDialogStyle,
                                                 k316, Count(k316)};
const DialogTemplate g_ImageReviewTemplate317 = {317, L"", L"Microsoft Sans Serif", 10, 656, 443, kDialogStyle,
                                                 k317, Count(k317)};
