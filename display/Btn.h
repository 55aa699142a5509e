// The push button of every window: a themed or plain frame, an optional image and a caption
// word-wrapped into up to 8 centred lines; a tool tip after the pointer rests on it; a click
// posted to the parent as WM_COMMAND.
#pragma once

#include "display/MemWnd.h"
#include "exam/BasicImage.h"
#include "platform/image/ImageResource.h"

#include <vector>

class CTipWnd;

class CBtn : public CWnd {
public:
  CBtn();
  ~CBtn() override;

  CMDC m_MemDC;
  double m_ImageOffset = 0.0;
  double m_TextWidth = 1.0;
  int m_Enabled = 1;
  int m_Down = 0;
  int m_Pressed = 0;
  int m_Tracking = 0;
  CString m_Text;
  CString m_Tip;
  COLORREF m_TextColor = 0;
  int m_Themed = 1;
  COLORREF m_BkColor;
  COLORREF m_FrameColor = (COLORREF)-1;
  int m_FontHeight = 14;
  int m_FontWeight = 400;
  CString m_FontName = L"Arial";
  CBasicImage m_Image;
  CTipWnd* m_pTip = nullptr;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void Repaint();
  void SetTip(const CString& text) { m_Tip = text; }
  void SetImage(int resourceId);
  // The picture of that number in module's own table (a window's own library), whichever other
  // library uses the number too; the image stays as it was when module has none.
  void SetImage(int resourceId, ImageResourceModule module);
  void ShowTip();

  void OnPaint() override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnMouseHover(UINT flags, CPoint point) override;

private:
  void CloseTip();
  void NoteOverParent();
};

// A caption broken into at most 8 lines that fit width, measured in dc's selected font; a
// word that does not fit alone is broken inside.
std::vector<CString> WrapCaption(CDC& dc, const CString& text, int width);
// The lines centred one under the other over t, each on one line (background -1: transparent).
void DrawCaptionLines(CDC& dc, const std::vector<CString>& lines, const RECT& t, CFont* font, COLORREF color, COLORREF background);
// The largest font height, from height down, at which text wrapped to width gives lines that
// DrawCaptionLines keeps apart in rows of a box of boxHeight; lines gets that wrapping.
int FitCaptionHeight(CDC& dc, const CString& text, int width, int boxHeight, int height, std::vector<CString>& lines);
