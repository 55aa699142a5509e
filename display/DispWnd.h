// The base of every child display of a summary screen: the labels drawn around its picture,
// the standard buttons, the 3-D orientation turned by dragging, and the messages to its screen.
#pragma once

#include "display/MemWnd.h"
#include "platform/image/ImageResource.h"

#include <functional>
#include <vector>

class CBtn;
class CPsf;
class CZernikeSurface;
struct CMapSettings;

// The display buttons' pictures (generated from display/resources at build time).
void RegisterDisplayPictures();

// 1 while the wavefront display runner was last called with index 2: smaller bottom-right lines.
extern int g_WFDisplayIndex2;

enum : UINT { IDC_ZONE_LARGER = 3046, IDC_ZONE_SMALLER = 3047, IDC_DETAILS = 361, IDC_CORRECTION = 332 };

// The picture of a button of this size set (1 small, 0 large) for a screen width: the entry for
// any other width, for 1600 pixels or for 1920 pixels of ids (small other/1600/1920, large ...).
int ButtonPictureId(const int (&ids)[6], int smallButtons, int screenWidth);

class CDispWnd : public CMemWnd {
public:
  CDispWnd(const RECT& rect, CWnd* parent);
  ~CDispWnd() override;
  // The side of the grid a computed picture (a letter) took; 0 for the others.
  virtual int PictureGrid() const { return 0; }
  // A new surface for a window that stays: its values computed again as its creator computes
  // them from the surface and record (a picture computed beforehand taken over), its windows
  // and buttons kept, nothing repainted. False, with nothing changed, where the window differs
  // from one its creator would build from this record (zoomed, turned, another meridian): the
  // caller then builds it afresh. A drag that steps a surface builds no windows.
  virtual bool Renew(const CZernikeSurface& /*surface*/, const CMapSettings& /*record*/, CPsf* /*computed*/) { return false; }

  int m_Type = 0;
  int m_Is3D = 0;
  int m_SmallButtons = 1;
  int m_LargeLabels = 0;
  double m_FontFactor = 0.05;
  CString m_Title[4];  // left, following, right-aligned, layout tag ("iol sel")
  CString m_TypeLines[5];
  COLORREF m_LabelColor = 0xFFFFFF;
  COLORREF m_LabelBkColor = (COLORREF)-1;
  double m_LabelFactor = 0.045;
  CString m_TopRight[2];
  COLORREF m_TopRightColor = 0xFFFFFF;
  COLORREF m_TopRightBkColor = (COLORREF)-1;
  double m_Factor2 = 0.045;
  CString m_BottomRight[6];
  COLORREF m_BottomRightColors[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  COLORREF m_BottomBkColor = (COLORREF)-1;
  CString m_Subtitle;
  COLORREF m_SubtitleColor = 0x00FFFF;
  COLORREF m_SubtitleBkColor = (COLORREF)-1;
  CString m_BottomLeft[11];
  COLORREF m_BottomLeftColors[11] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                     0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  int m_StackTypeLines = 1;
  // 1 where the screen writes the type lines on its own picture, over the cell (a small map whose
  // grid leaves them no room): the cell keeps them but draws none.
  int m_TypeLinesAbove = 0;
  // Set by the picture for this repaint: type lines that would run on one row over a label of it
  // stand one under the other instead.
  bool m_StackForLabels = false;
  bool TypeLinesStacked() const { return m_StackTypeLines || m_StackForLabels; }
  int m_RotZ = 0;
  int m_RotX = 0;
  CBtn* m_ZoneLargerButton = nullptr;
  CBtn* m_ZoneSmallerButton = nullptr;
  CBtn* m_DetailsButton = nullptr;
  CBtn* m_CorrectionButton = nullptr;
  int m_LabelIndent = 0;
  // Boxes of what the picture drew where the type lines run (a map's angle labels): a line
  // beside one is fitted to end before it. Filled for each picture, emptied by DrawLabels.
  std::vector<CRect> m_LabelKeepOut;
  // Where the letters of those labels lie, row by row, when the picture knows it better than
  // their boxes (a turned label leaves its box's corners empty): the title, the type lines and a
  // map's side words keep clear of these instead. Emptied by DrawLabels too.
  std::vector<CRect> m_LabelLetters;
  const std::vector<CRect>& CaptionKeepOut() const { return m_LabelLetters.empty() ? m_LabelKeepOut : m_LabelLetters; }
  // 1 where the labels lie over a photograph or a map (an eye window, the plan): they carry their
  // ring unless they have a background of their own. The lower-left lines always do.
  int m_LabelsOverPicture = 0;
  // Where the lower-left lines end, when the window's own bottom band holds buttons and a text of
  // its picture that those lines would cover; 0 ends them at the margin.
  int m_BottomLeftEnd = 0;
  CPoint m_LastMouse{1000000000, 1000000000};

  // Where the lower-left lines are drawn, each with a label's gap around it.
  std::vector<CRect> BottomLeftLines();
  // Where the letters of the title or the type lines stand at the least type they come down to:
  // a label of the picture in their rows beyond CaptionGap of blank stays, and the line ends
  // that gap before it (closer it would read on into the label).
  std::vector<CRect> CaptionLines(bool stacked);
  std::vector<CRect> CaptionLines() { return CaptionLines(TypeLinesStacked()); }
  // The blank before a label of that box: the label's height (an upright label's em), a quarter
  // of the line's font at least.
  static int CaptionGap(const CRect& label, int fontHeight);
  static constexpr int kLeastTypeLineHeight = 11;
  // The font of the lower-left lines.
  int BottomLeftFontHeight() const;

private:
  int BottomLeftBase() const;
  static int LabelGap(int fontHeight);
  // Calls row for each stacked type line, top down, with its row's top, height and font height,
  // until row returns false.
  void ForStackedRows(const std::function<bool(int i, int y, int rowH, int f)>& row) const;
  void LabelMargins(int& left, int& right, int& top) const;
  // The row height and font height of stacked type line i whose row starts at y.
  void StackedTypeRow(int i, int y, int& rowH, int& f) const;
  // The labels' unit height, the title's own height and its text, the type lines joined on one row.
  int LabelUnit() const;
  int TitleFontHeight() const;
  CString TitleLine() const;
  CString JoinedTypeLines() const;

public:

  void CreateZoneButtons();
  void CreateSmallZoneButtons();
  // Mask type 0, 4 or 9 (others: no picture, no tip); position 0 corner, 1 left of the zone
  // buttons, 2 above them.
  void CreateCorrectionButton(int maskType, int position);
  void CreateDetailsButton(int hide);
  void DrawLabels();
  // Where the text of stacked type line i ends below, as DrawLabels lays it out (0 when that
  // line is not drawn stacked): a picture's label placed under it keeps clear of it.
  int StackedTypeLineBottom(int i);

  // The 3-D drag and the last position; derived displays override it and call it.
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  // A left click: the screen makes this its active sub-display, then the click acts as a move
  // with the button held, so it takes effect at once.
  void ClickThenMove(UINT flags, CPoint point);

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The button side of this window: 5.8 % of its width, at least 25 pixels.
  int ButtonSide() const;
  // A button made as every display makes it: flat, black, picture, tip, cut out of the region.
  // The picture is pictures' own: other libraries give some of the numbers to other artwork.
  CBtn* MakeButton(UINT id, const RECT& rect, int pictureId, const CString& tip,
                   ImageResourceModule pictures = &RegisterDisplayPictures);
  // Where MakeButton put its buttons: texts of the picture keep clear of them.
  std::vector<CRect> m_ButtonRects;

private:
  void OnZoneLarger();
  void OnZoneSmaller();
  void OnCorrection();
};

// On the current GL context over wnd's picture: the angle labels 0, 30 .. 330 of a 3-D polar
// view just outside its unit circle, from Arial glyph outlines of 4.5 % of the window height
// (display lists 1 to 10, deleted after), in the grey level given.
void DrawGlAngleLabels(CDispWnd& wnd, float grey);
// The translucent grey unit circle at height 0 and, in the grey level given, 2-pixel ticks from
// radius 1.02 to 1.03 every tickStep degrees; blending is left at one/zero.
void DrawGlRimAndTicks(float grey, int tickStep);
