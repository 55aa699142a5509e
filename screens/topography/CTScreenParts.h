// What the topography summary screens share: their context menu, and for the screens that show
// two exams (both eyes, or a comparison) the panel details buttons and the default record.
#pragma once

#include "platform/base/Types.h"

class CCTExam;
class CSumWnd;
struct CMapSettings;

// The context menu of rec's display, up to and without "Return to default". The paired form
// (both-eye and comparison screens) offers no keratometry map, no iris imaging and no large
// window, and measures elevation against the user conicoid only. withoutInlay leaves the inlay
// zone out of the letter chart's zone submenu.
void AppendCTDisplayMenu(CSumWnd& screen, CMapSettings& rec, bool paired, int withoutInlay);

// The panel details commands (the same handler) and the buttons in the upper right corner of a
// panel, in the screen's button slot, by the compact flag (1 shows the panels compact).
enum : UINT { ID_CT_PANEL_DETAILS = 363, ID_CT_PANEL_DETAILS2 = 366 };
void CreatePanelDetailsButton(CSumWnd& screen, int slot, const RECT& panel, int compact);
void ShowPanelDetailsFlag(CSumWnd& screen, int slot, int compact);
// The panel of exam in rect: compact, or detailed with every line.
void DrawCTPanel(CSumWnd& screen, CCTExam* exam, const RECT& rect, int compact);

// The smaller corneal wavefront radius of the exams given, 5000 µm without either.
double SmallerCornealRadius(const CCTExam* a, const CCTExam* b);
// The compact flag of the panels (record 0's) flipped, the screen and both buttons drawn again.
void FlipPanelDetails(CSumWnd& screen);
// The screen drawn again and shown, with the arrow cursor back.
void RefreshCTScreen(CSumWnd& screen);

// The record of a paired screen's column written to, and tested for, its default display type.
void WritePairedDefault(CMapSettings& rec, int type);
bool IsPairedDefault(CMapSettings& rec, int type);
