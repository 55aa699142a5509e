// Windows painted from a memory picture of their own size, and the program's own messages.
#pragma once

#include "device/AcquisitionMessages.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/DC.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CBasicImage;
class CMFont;
class DicomPatientRecord;
template <class T>
class Matrix;

enum : UINT {
  WM_CHILD_LBUTTONDOWN = WM_APP + 0x103, WM_CHILD_RBUTTONDOWN = WM_APP + 0x104,
  WM_CHILD_RBUTTONUP = WM_APP + 0x105, WM_MAP_CURSOR = WM_APP + 0x106,
  WM_VIEW_ROTATED = WM_APP + 0x107, WM_SCALE_MIDDLE_SET = WM_APP + 0x108,
  WM_SCALE_STEP_SET = WM_APP + 0x109, WM_ZOOM_CHANGED = WM_APP + 0x110,
  WM_SLIDER_MOVING = WM_APP + 0x111, WM_PLAN_CHANGED = WM_APP + 0x112,
  WM_ZONE_DECREASE = WM_APP + 0x113, WM_ZONE_INCREASE = WM_APP + 0x114,
  WM_TOGGLE_PLAN_VIEW = WM_APP + 0x115, WM_OPEN_IRIS_VIEW = WM_APP + 0x201,
  WM_CLOSE_IRIS_VIEW = WM_APP + 0x202, WM_CORRECTION_CYCLE = WM_APP + 0x203,
  WM_SHOW_OTHER_EXAM = WM_APP + 0x204, WM_SLIDER_RELEASED = WM_APP + 0x205,
  WM_OKULIX = WM_APP + 0x206, WM_TOGGLE_DETAILS = WM_APP + 0x207,
  WM_SEGMENT_SELECTED = WM_APP + 0x209,
};

// 1 only while a picture is being printed: repaints choose print colours.
extern int g_Printing;
// 1 from the first screen save of the run on: summary screens then draw their print-only panels.
extern int g_ScreenshotTaken;

// A memory device context over a 24-bit bottom-up picture that callers may write directly.
class CMDC : public CDC {
public:
  CMDC() = default;
  BOOL Create(int width, int height);
  int m_w = 0;
  int m_h = 0;
  BYTE* m_RGBData = nullptr;
  int Stride() const { return CBitmap::Stride(m_w); }

  void BlendPixel(int x, int y, int red, int green, int blue, int alpha);
  void DrawLine(int x1, int y1, int x2, int y2, int width, COLORREF color);
  void DrawDottedHLine(int x1, int x2, int y, COLORREF color);
  void DrawDottedVLine(int x, int y1, int y2, COLORREF color);
  void DrawRect(const RECT& rect, COLORREF outline, COLORREF fill);
  void DrawCircle(int x, int y, int r, int width, COLORREF outline, COLORREF fill);
  void DrawEllipse(int x, int y, int rx, int ry, int width, COLORREF outline, COLORREF fill);
  void DrawArc(int x, int y, int r, int width, int startAngle, int endAngle, COLORREF color);
  void DrawTriangle(POINT a, POINT b, POINT c, COLORREF outline, COLORREF fill);
  void DrawTextAligned(const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background);
  void DrawRotatedText(const CString& text, int x, int y, int angle, int height, int weight, const CString& face, COLORREF color);
  // Labels over a photograph or the live video: a one-pixel ring in the contrasting colour
  // (black round a light text, white round a dark one) keeps them readable on any picture.
  void DrawOutlinedTextAligned(const CString& text, const RECT& rect, CFont* font, COLORREF color, int align);
  void DrawOutlinedRotatedText(const CString& text, int x, int y, int angle, int height, int weight, const CString& face,
                               COLORREF color);
  // A label over the picture (a photograph, a map): on a background of its own when it has one
  // (background not -1), else with its ring.
  void DrawLabelAligned(const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background);
  static COLORREF OutlineColor(COLORREF color);
  // Blends the image in with its alpha plane; (x, y) is its top-left, centre or bottom-right
  // corner by the alignments 0, 1, other. Disabled artwork is drawn in light grey.
  void DrawImage(const CBasicImage& image, int x, int y, int hAlign, int vAlign, BOOL enabled);

  // Kept here as well: a turned label is taken from those kept only where nothing clips the
  // picture and no one reads back its texts.
  using CDC::SelectObject;
  CGdiObject* SelectObject(CGdiObject* object);
  CGdiObject* SelectObject(CRgn* region);
  int SelectClipRgn(CRgn* region);
  void SetTextLog(std::vector<DCTextEntry>* log);
  bool MayUseKeptLabels() const;

private:
  CBitmap m_bitmap;
  bool m_Clipped = false;
  bool m_TextsLogged = false;
};

// Turned labels drawn over the same pixels at the same place give the same pixels: their
// results are kept (false draws every one afresh, for the tests that compare the two); gives
// the setting before.
bool KeepTurnedLabels(bool keep);

// The same drawing on any device context: a window's painting, an owner-drawn item.
void DrawLine(CDC& dc, int x1, int y1, int x2, int y2, int width, COLORREF color);
void DrawRect(CDC& dc, const RECT& rect, COLORREF outline, COLORREF fill);
void DrawCircle(CDC& dc, int x, int y, int r, int width, COLORREF outline, COLORREF fill);
// extraFormat joins DrawText flags such as DT_END_ELLIPSIS.
void DrawTextAligned(CDC& dc, const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background,
                     UINT extraFormat = 0);
// A name in its place: the font comes down from height to the least readable one (11 px), and
// what still does not fit ends in "…" rather than running under whatever lies beside it.
void DrawFittedTextAligned(CDC& dc, const CString& text, const RECT& rect, int height, int weight, const CString& face,
                           COLORREF color, int align, COLORREF background);
constexpr int kLeastNameHeight = 11;
// DrawTextAligned on a device-context handle, as paint handlers of dialogs have it.
void DrawTextAlignedHdc(HANDLE hdc, const CString& text, const RECT& rect, CMFont* font, COLORREF color, int align, COLORREF background);

// A region whose object goes with it.
class CMRgn : public CRgn {};

class CMemWnd : public CWnd {
public:
  CMemWnd();
  ~CMemWnd() override;
  virtual BOOL Create(const RECT& rect, CWnd* parent);
  virtual void RepaintMemDC() {}
  // True when RepaintMemDC draws into the window's own picture and nothing else (no window,
  // control or shared value), so that several such pictures may be drawn side by side.
  virtual bool PaintsApart() const { return false; }
  virtual void DrawOverlay() {}
  // The main window hands the wheel to whatever it shows; windows that zoom take it.
  virtual void HandleMouseWheel(UINT /*flags*/, short /*delta*/, int /*x*/, int /*y*/) {}
  void Repaint();
  void ClearBackground();
  void DrawFrame();
  void SaveBits();
  void RestoreBits();

  // The picture encoded as a file in memory: type 1 JPEG, 2 PNG; out becomes size × 1 bytes.
  bool EncodeImage(Matrix<unsigned char>& out, int type);
  // Asks where and in which format to save the picture, saves it and says how it went.
  void SaveScreen(DicomPatientRecord record);
  // The picture as a DICOM file, framed by black columns; FALSE when it was not written.
  BOOL SaveScreenAsDicom(const CString& path, const DicomPatientRecord& record);
  // Prints the picture in print colours on one landscape page of the chosen printer.
  void PrintScreen();
  // The picture as an image, in its own layout.
  void GetImage(CBasicImage& image) const;

  int m_w = 0;
  int m_h = 0;
  CMDC m_MemDC;
  int m_FrameStyle = 0;
  int m_LightSides[4] = {0, 0, 0, 0};  // left, top, right, bottom
  CMRgn m_Rgn;
  std::vector<BYTE> m_SavedBits;

  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
};

void SetArrowCursor();
// Angles in whole degrees to 0..359.
int ReduceAngle(int angle);
