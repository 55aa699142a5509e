/*
 * Lays out an exam picker, fills its rows and previews the exam under the pointer. The dialog is
 * sized first, because the list rectangles and column widths are worked out from the returned
 * measures. Each row's item data holds an index into theDatabase.m_examHeaders, which HeaderOfRow
 * turns back into a header for the preview. The header array in theDatabase is shared state: rows
 * have to be rebuilt when it changes.
 */
#include "database/ExamPickerLayout.h"

#include "database/Database.h"
#include "database/EyeImageBrowsing.h"
#include "display/MFont.h"
#include "exam/CTExam.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"

#include <memory>

ExamPickerLayout LayOutExamPicker(CDialog& dialog)
{
  ExamPickerLayout l;
  l.W = GetSystemMetrics(SM_CXSCREEN);
  l.H = GetSystemMetrics(SM_CYSCREEN);
  CRect window, client;
  dialog.GetWindowRect(&window);
  dialog.GetClientRect(&client);
  // Frame and caption take this much from the outer size; MoveWindow takes outer sizes while the
  // controls are placed in client coordinates.
  const int nw = window.Width() - client.Width(), nh = window.Height() - client.Height();
  l.m = RoundToInt(l.W * 0.005);
  l.bw = RoundToInt(l.W * 0.065);
  l.bh = RoundToInt(l.H * 0.033);
  l.dw = RoundToInt(l.W * 0.7);
  l.dh = RoundToInt(l.H * 0.8);
  dialog.MoveWindow((l.W - l.dw) / 2, (l.H - l.dh) / 2, l.dw, l.dh);
  l.listScreenLeft = l.m + (l.W - l.dw) / 2;
  l.lw = l.dw - nw - 2 * l.m;
  // On a 1920 × 1080 screen m is 10, bh 36 and dh 864, so the lists get 864 - 30 - 36 = 798 pixels
  // less the frame height.
  l.la = l.dh - 3 * l.m - l.bh - nh;
  const int y = l.dh - (l.bh + l.m + nh);
  // The buttons sit one margin apart around the middle: with dw 1344, bw 125 and m 10, Cancel
  // spans 542 to 667 and OK starts at 677.
  if (CWnd* cancel = dialog.GetDlgItem(IDCANCEL))
    cancel->MoveWindow(RoundToInt(l.dw / 2.0 - (l.bw + l.m / 2.0)), y, l.bw, l.bh);
  if (CWnd* ok = dialog.GetDlgItem(IDOK)) ok->MoveWindow(RoundToInt(l.m / 2.0 + l.dw / 2.0), y, l.bw, l.bh);
  return l;
}

void CreateExamList(CXPListCtrl& list, DWORD style, const RECT& rect, CWnd* parent, UINT id, CMFont* font)
{
  // List and header are handed the pointer itself, so the font must outlive them.
  list.m_pFont = font;
  list.m_Header.m_pFont = font;
  list.Create(0x50808409 | style, rect, parent, id);
  list.SetFont(font);
  // Hot tracking reports the row under the pointer for the preview; the long hover time keeps
  // it from selecting rows.
  list.SetExtendedStyle((DWORD)LVS_EX_GRIDLINES | (DWORD)LVS_EX_TRACKSELECT);
  list.SetHoverTime(400000);
}

int ColumnWidth(CMFont* font, const wchar_t* sample)
{
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const int width = dc.GetTextExtent(sample).cx + 3;
  // GDI wants the original font back in the context before the context is destroyed.
  if (old) dc.SelectObject(old);
  return width;
}

void SetExamRowTexts(CXPListCtrl& list, int row, const CExamHeader& h, const CString& mark,
                     std::initializer_list<CString> rest)
{
  CString text;
  text.Format(L"%i", h.listIndex);
  list.SetItemText(row, 0, text + mark);
  list.SetItemText(row, 1, FormatDate(h.year, h.month, h.day));
  text.Format(L"%02i:%02i:%02i", h.hour, h.minute, h.second);
  list.SetItemText(row, 2, text);
  list.SetItemText(row, 3, h.GetVersionText());
  list.SetItemText(row, 4, h.GetModeText());
  const CClinic* clinic = theDatabase.FindClinic(h.clinicId);
  list.SetItemText(row, 5, clinic ? DecodeNonLatinName(clinic->name) : CString());
  const CPhysician* physician = theDatabase.FindPhysician(h.physicianId);
  list.SetItemText(row, 6, physician ? physician->GetShownName() : CString());
  const COperator* op = theDatabase.FindOperator(h.operatorId);
  list.SetItemText(row, 7, op ? op->GetShownName() : CString());
  list.SetItemText(row, 8, h.GetPreopText());
  text.Format(L"%i", h.seriesNumber);
  list.SetItemText(row, 9, text);
  // The columns must be created in this same order, with the caller's own columns starting at 10.
  int column = 10;
  for (const CString& t : rest) list.SetItemText(row, column++, t);
}

bool PartnerOfOneEye(const CExamHeader& exam, const GUID& linked)
{
  const Matrix<CExamHeader>& headers = theDatabase.m_examHeaders;
  for (int i = 0; i < headers.rows; ++i)
    if (headers[i].examId == linked) return headers[i].IsOD() == exam.IsOD();
  return true;
}

CString ScanText(double diameterUm)
{
  CString text;
  text.Format(L"%.2f mm", diameterUm * 0.001);
  return text;
}

void CreateExamPreview(CImgInfoWnd& preview, CWnd* parent)
{
  preview.Create(CRect(0, 0, kPreviewWidth, kPreviewHeight), parent);
  preview.ShowWindow(SW_SHOW);
  preview.ShowWindow(SW_HIDE);
}

void ShowExamPreview(CImgInfoWnd& preview, const CExamHeader& header, int x, int y)
{
  std::unique_ptr<CExam> exam;
  if (header.type == 1) {
    auto wf = std::make_unique<CWFExam>();
    if (theDatabase.LoadWFExam(header.examId, *wf)) exam = std::move(wf);
  } else {
    auto ct = std::make_unique<CCTExam>();
    if (theDatabase.LoadCTExam(header.examId, *ct)) exam = std::move(ct);
  }
  // The pointer is set only after a successful load, so this one test covers both exam types.
  if (!exam) {
    preview.ShowWindow(SW_HIDE);
    return;
  }
  preview.MoveWindow(x, y, kPreviewWidth, kPreviewHeight);
  if (!exam->m_eyeImage.HasPixels()) {
    preview.ShowWindow(SW_HIDE);
    return;
  }
  DrawEyeThumbnail(preview, exam->m_eyeImage);
}

const CExamHeader* HeaderOfRow(const CListCtrl& list, int row)
{
  if (row < 0 || row >= list.GetItemCount()) return nullptr;
  const DWORD_PTR index = list.GetItemData(row);
  // The unsigned comparison also rejects an item data of -1. The result points into the database's
  // array and holds only while that array is unchanged.
  if (index >= (DWORD_PTR)theDatabase.m_examHeaders.GetCount()) return nullptr;
  return &theDatabase.m_examHeaders[(int)index];
}

bool EyeFits(int examEye, int offeredEye)
{
  if (offeredEye == 5) return true;
  const bool right = examEye == 1 || examEye == 4, left = examEye == 2 || examEye == 3;
  return ((offeredEye == 1 || offeredEye == 4) && right) || ((offeredEye == 2 || offeredEye == 3) && left);
}
