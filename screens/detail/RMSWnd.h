// How large the Zernike terms of a wavefront are, in microns: a table of the terms with a bar
// each (full or compact), panels of the main term groups with their RMS and a small map, or a
// 3-D chart of columns laid out like the Zernike pyramid. Two zoom buttons set the range in µm
// that scales every bar.
#pragma once

#include "display/DispWnd.h"
#include "exam/ZernikeSurface.h"

#include <vector>

class CBtn;

// The RMS panels' 15 map colours, and the step in µm of one colour at a range in µm; colour 7
// covers 0 to one step.
extern const COLORREF g_RmsMapPalette[15];
double RmsMapStep(int range);
// The text colour of a table row by the grade of its term or term pair at the surface radius:
// red, yellow (orange while printing) or the plain text colour.
COLORREF RmsRowColor(const CZernikeSurface& surface, int term);

// One cell of the panel picture: its term group's part of the surface (no piston, tilts or terms
// outside the group), the part's RMS in µm and the cell's two text lines.
struct RmsPanel {
  CZernikeSurface part;
  double rms = 0;
  CString name;  // " " and the group's name
  CString value;  // the RMS, signed for defocus and spherical, and the axis where there is one
};
RmsPanel MakeRmsPanel(const CZernikeSurface& surface, int maskType);

// The panel picture's nine cells for a surface in a window width: their texts and their groups'
// wavefront in µm at every pixel of a disc (NaN off the disc and where it has no value). The
// surface evaluations are the panels' computation; painting only colours them by the range.
struct RmsPanelCells {
  CZernikeSurface surface;  // what they were computed for
  int width = -1;
  int radius = 0;  // of the discs, in pixels
  std::vector<RmsPanel> panels;  // the cells row by row, the empty ones left out
  std::vector<std::vector<double>> discs;  // per panel, (2 radius + 1)² values row by row; none without a surface
};
RmsPanelCells ComputeRmsPanelCells(const CZernikeSurface& surface, int width);

class CRMSWnd : public CDispWnd {
public:
  CRMSWnd(const RECT& rect, CWnd* parent);
  ~CRMSWnd() override;

  CZernikeSurface surface;
  int tableMode = 0;  // 1 the table, 0 the panels
  int range = 3;  // µm, 1 or more
  int detailsHidden = 0;  // 1 the compact table
  CBtn* zoomInButton = nullptr;
  CBtn* zoomOutButton = nullptr;

  void CreateZoomButtons();
  void CreateSmallZoomButtons();
  // A range given by the screen (its start, or the paired display's), with the enabling rule.
  void SetRange(int value);
  void RepaintMemDC() override;
  bool Renew(const CZernikeSurface& surface, const CMapSettings& record, CPsf* computed) override;
  // The panels' cells of the present surface and width, computed when either changed.
  const RmsPanelCells& PanelCells();
  // The font height of the full (compact) table in this window: its rows' height, no taller
  // than lets every cell's text fit its column.
  int TableFontHeight(bool compact) const;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  RmsPanelCells cells;
  void DrawTable();
  void DrawPanels();
  void DrawColumns();
  // The bar of a term's value in a row (or header) from barLeft, barWidth pixels for range.
  void DrawBar(const CRect& row, int barLeft, double barWidth, double value);
  // The row's micron lines; with a font, the header's labels and lines.
  void DrawScale(const CRect& row, int barLeft, double barWidth, CFont* headerFont);
  void OnZoomIn();
  void OnZoomOut();
  void OnDetails();
};
