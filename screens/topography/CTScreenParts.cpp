#include "screens/topography/CTScreenParts.h"

#include "display/Btn.h"
#include "exam/CTExam.h"
#include "display/DispWnd.h"
#include "screens/summary/SumWnd.h"
#include "screens/summary/ToggleDetails.h"

#include <algorithm>

void AppendCTDisplayMenu(CSumWnd& screen, CMapSettings& rec, bool paired, int withoutInlay)
{
  if (!screen.m_pMenu) return;
  CXPMenu& menu = *screen.m_pMenu;
  const int t = rec.type;
  const bool colourMap = t >= MAP_AXIAL && t <= MAP_CORNEA_WAVEFRONT;
  struct TypeItem {
    UINT id;
    int type;
    const wchar_t* text;
  };
  static const TypeItem kTypes[] = {{5070, 30, L"Eye Image"},      {5071, 31, L"Axial Map"},
                                    {5072, 32, L"Local ROC Map"},  {5073, 33, L"Refractive Map"},
                                    {5074, 34, L"Z Elevation Map"}, {5075, 35, L"Wavefront Map"},
                                    {5076, 36, L"Root Mean Square"}, {5081, 51, L"Keratometry Map"},
                                    {5059, 14, L"Visual Acuity Chart"}};
  for (const TypeItem& item : kTypes)
    if (!paired || item.type != 51) menu.AppendItem(item.id, t == item.type, 0, item.text, L"");
  if (!paired) menu.AppendItem(307, 0, 0, L"Brenn Iris Imaging", L"");
  menu.AppendMenu(MF_SEPARATOR);
  if (colourMap || (t == MAP_CORNEA_RMS && rec.splitView == 1)) {
    menu.AppendItem(5099, 0, rec.view3d, L"3D", L"");
    if (paired) menu.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_ACUITY) {
    screen.AddZoneMenu(withoutInlay);
    screen.AddAberrationMenu();
    menu.AppendMenu(MF_SEPARATOR);
    screen.AddLetterMenu();
    if (!paired) menu.AppendMenu(MF_SEPARATOR);
  }
  if (!paired) {
    menu.AppendItem(5100, 0, rec.normalSize == 0, L"Large window", L"");
    if (t != MAP_ACUITY && t != 51 && t != 52) menu.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_AXIAL || t == MAP_LOCAL_ROC) {
    menu.AppendItem(5160, rec.unitsMm == 0, 0, L"Diopters", L"");
    menu.AppendItem(5161, rec.unitsMm == 1, 0, L"Millimeters", L"");
    menu.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_CORNEA_WAVEFRONT || t == MAP_CORNEA_RMS) {
    screen.AddZoneMenu(1);
    screen.AddAberrationMenu();
    menu.AppendMenu(MF_SEPARATOR);
  }
  if (t == MAP_CT_EYE_IMAGE) {
    menu.AppendItem(5131, 0, rec.showRings, L"Show rings", L"");
    menu.AppendItem(5127, 0, rec.showPupil, L"Show pupil", L"");
    menu.AppendItem(5132, 0, rec.showLimbus, L"Show limbus", L"");
  } else if (colourMap) {
    if (rec.view3d) {
      menu.AppendItem(5125, 0, rec.showSolid, L"Show solid surface", L"");
      menu.AppendItem(5126, 0, rec.showMesh, L"Show wire mesh", L"");
    } else {
      menu.AppendItem(5134, 0, rec.showMap, L"Show map", L"");
      menu.AppendItem(5133, 0, rec.showNumbers, L"Show numbers", L"");
      menu.AppendItem(5124, 0, rec.showEyeImage, L"Show eye image", L"");
      menu.AppendItem(5127, 0, rec.showPupil, L"Show pupil", L"");
      menu.AppendItem(5132, 0, rec.showLimbus, L"Show limbus", L"");
      if (t == MAP_AXIAL) menu.AppendItem(5135, 0, rec.showKeratometry, L"Show keratometry", L"");
      menu.AppendItem(5159, 0, rec.translucent, L"Translucent map", L"");
    }
    if (t <= MAP_REFRACTIVE) {
      const CColorScale& s = rec.GetColorScale();
      if (CXPMenu* sub = menu.AppendSubMenu(L"Map middle value", L"")) {
        sub->AppendItem(5144, s.autoMiddle == 0, 0, L"Fixed...", L"");
        sub->AppendItem(5143, s.autoMiddle != 0, 0, L"Auto", L"");
      }
    }
    screen.AddMapStepMenu();
    screen.AddMapColorMenu();
    if (t == MAP_Z_ELEVATION) {
      menu.AppendMenu(MF_SEPARATOR);
      if (CXPMenu* sub = menu.AppendSubMenu(L"Reference surface", L"")) {
        if (paired) {
          // These screens measure against the user conicoid whatever the record holds.
          sub->AppendItem(5442, 1, 0, L"User defined conicoid...", L"");
        } else {
          sub->AppendItem(5440, rec.refSurface == 0, 0, L"Best fit sphere", L"");
          sub->AppendItem(5441, rec.refSurface == 1, 0, L"Best fit conicoid", L"");
          sub->AppendItem(5442, rec.refSurface == 2, 0, L"User defined conicoid...", L"");
        }
      }
    }
  } else if (t == MAP_CORNEA_RMS && !rec.view3d) {
    menu.AppendItem(5431, 0, rec.splitView == 0, L"Combined", L"");
  }
  if (t == MAP_CORNEA_WAVEFRONT || t == MAP_CORNEA_RMS) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendItem(5450, 0, 0, L"Save Zernike coefficients into file", L"");
  }
}

void CreatePanelDetailsButton(CSumWnd& screen, int slot, const RECT& panel, int compact)
{
  CBtn& b = screen.m_Buttons[slot];
  const CRect rect(panel.right - 25, panel.top + 5, panel.right - 5, panel.top + 25);
  b.Create(L"", L"", WS_CHILD, rect, &screen, ID_CT_PANEL_DETAILS);
  b.m_Themed = 0;
  b.m_BkColor = 0;
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  screen.m_Rgn.CombineRgn(&screen.m_Rgn, &cut, RGN_DIFF);
  ShowPanelDetailsFlag(screen, slot, compact);
  b.ShowWindow(SW_SHOW);
}

void ShowPanelDetailsFlag(CSumWnd& screen, int slot, int compact)
{
  CBtn& b = screen.m_Buttons[slot];
  if (!b.GetSafeHwnd()) return;
  b.SetTip(DetailsTip(compact));
  b.SetImage(DetailsPictureId(compact, 1));
  b.Repaint();
}

void DrawCTPanel(CSumWnd& screen, CCTExam* exam, const RECT& rect, int compact)
{
  if (!exam) return;
  static const int kEveryLine[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  if (compact == 1)
    screen.DrawCTInfoCompact(exam, rect);
  else
    screen.DrawCTInfoDetailed(exam, kEveryLine, rect);
}

double SmallerCornealRadius(const CCTExam* a, const CCTExam* b)
{
  if (a && b) return std::min(a->m_cornealWavefront.m_r, b->m_cornealWavefront.m_r);
  if (a || b) return (a ? a : b)->m_cornealWavefront.m_r;
  return 5000.0;
}

void FlipPanelDetails(CSumWnd& screen)
{
  if (!screen.m_pMapSettings) return;
  int& compact = screen.m_pMapSettings[0].hideDetails2;
  compact = compact == 1 ? 0 : 1;
  RefreshCTScreen(screen);
  for (int slot : {0, 1}) ShowPanelDetailsFlag(screen, slot, compact);
}

void RefreshCTScreen(CSumWnd& screen)
{
  screen.RepaintMemDC();
  screen.InvalidateRgn(&screen.m_Rgn, FALSE);
  screen.UpdateWindow();
  SetArrowCursor();
}

void WritePairedDefault(CMapSettings& r, int type)
{
  r.viewChoice = 0;
  r.type = type;
  r.view3d = 0;
  r.showSolid = r.showMesh = 1;
  r.unitsMm = 0;
  r.showMap = r.showEyeImage = 1;
  r.showNumbers = r.showPupil = r.showLimbus = r.showVertex = r.translucent = r.showKeratometry = 0;
  r.GetColorScale().step = 0.5;
  r.SetDefaultColors(1);
}

bool IsPairedDefault(CMapSettings& r, int type)
{
  return r.type == type && r.view3d == 0 && r.unitsMm == 0 && r.showMap == 1 && r.showEyeImage == 1 &&
         r.showNumbers == 0 && r.showPupil == 0 && r.showLimbus == 0 && r.showVertex == 0 && r.translucent == 0 &&
         r.showKeratometry == 0 && r.GetColorScale().step == 0.5 && r.IsDefaultPalette(1);
}
