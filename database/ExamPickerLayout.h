// What the two exam pickers share: the layout on the screen, the lists, the columns and the
// row texts of an exam header, and the eye-image preview beside the "#" column.
#pragma once

#include "display/ImgInfoWnd.h"
#include "display/XPListCtrl.h"
#include "platform/ui/Dialog.h"

class CExamHeader;
class CMFont;

struct ExamPickerLayout {
  int W = 0, H = 0;  // screen
  int m = 0, bw = 0, bh = 0, dw = 0, dh = 0;
  int lw = 0, la = 0;  // list width, list area height
  int listScreenLeft = 0;
};

// Sizes and centres the dialog for the screen and places its OK and Cancel buttons.
ExamPickerLayout LayOutExamPicker(CDialog& dialog);
// An owner-drawn exam list with the pickers' look; style adds to the base style 0x50808409.
void CreateExamList(CXPListCtrl& list, DWORD style, const RECT& rect, CWnd* parent, UINT id, CMFont* font);
// The width of the sample text in the font, plus 3 pixels.
int ColumnWidth(CMFont* font, const wchar_t* sample);
// Fills the cells of a row from the header: "#" with its mark, date, time, version, mode,
// clinic, physician, operator, pre/post, series, then the texts that follow in order.
void SetExamRowTexts(CXPListCtrl& list, int row, const CExamHeader& header, const CString& mark,
                     std::initializer_list<CString> rest);
// The pair mark of an exam linked to linked: a partner of the other eye among the patient's
// headers is no pair (true when the partner is not among them).
bool PartnerOfOneEye(const CExamHeader& exam, const GUID& linked);
// "%.2f mm" of a diameter in µm.
CString ScanText(double diameterUm);
// 312 × 234 pixels, made shown once and hidden again.
void CreateExamPreview(CImgInfoWnd& preview, CWnd* parent);
constexpr int kPreviewWidth = 312;
constexpr int kPreviewHeight = 234;
// Loads the exam of the header (wavefront or topography) and shows its eye image at (x, y) of
// the dialog's client area; hides the preview when it cannot be loaded or has no picture.
void ShowExamPreview(CImgInfoWnd& preview, const CExamHeader& header, int x, int y);
// The header of a row by its item data, or null.
const CExamHeader* HeaderOfRow(const CListCtrl& list, int row);
// Whether an exam's eye code fits the eye the picker offers (1/4 right, 2/3 left, 5 either).
bool EyeFits(int examEye, int offeredEye);
