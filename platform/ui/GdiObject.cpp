/*
 * Records the properties of pens and brushes as plain values for drawing code to read, and hands
 * out the shared stock objects.
 */
#include "platform/ui/GdiObject.h"

#include "platform/ui/Font.h"

// Returns whether the object was created, so a second call gives FALSE; a pen or brush keeps its
// last colour.
BOOL CGdiObject::DeleteObject()
{
  BOOL was = m_created;
  m_created = false;
  return was;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
  m_style = style;
  m_width = width;
  m_color = color;
  m_created = true;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
  m_color = color;
  m_hatch = -1;
  m_null = false;
  m_created = true;
  return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
  // Must come first, because it resets the hatch to -1.
  CreateSolidBrush(color);
  m_hatch = hatch;
  return TRUE;
}

CGdiObject* GetStockObject(int index)
{
  static CBrush white(RGB(255, 255, 255)), ltgray(RGB(192, 192, 192)), gray(RGB(128, 128, 128)),
      dkgray(RGB(64, 64, 64)), black(RGB(0, 0, 0));
  static CBrush nullBrush(0);
  // Set after construction, because CreateSolidBrush in the constructor clears it.
  nullBrush.m_null = true;
  static CPen whitePen(PS_SOLID, 1, RGB(255, 255, 255)), blackPen(PS_SOLID, 1, 0), nullPen(PS_NULL, 0, 0);
  // Allocated once and never deleted, so no font destructor runs at program exit.
  static CFont* guiFont = [] {
    auto* f = new CFont;
    f->CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
    return f;
  }();
  static CFont* systemFont = [] {
    auto* f = new CFont;
    f->CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"System");
    return f;
  }();
  // The returned objects are owned here; callers must not delete them.
  switch (index) {
  case WHITE_BRUSH: return &white;
  case LTGRAY_BRUSH: return &ltgray;
  case GRAY_BRUSH: return &gray;
  case DKGRAY_BRUSH: return &dkgray;
  case BLACK_BRUSH: return &black;
  case NULL_BRUSH: return &nullBrush;
  case WHITE_PEN: return &whitePen;
  case BLACK_PEN: return &blackPen;
  case NULL_PEN: return &nullPen;
  case SYSTEM_FONT: return systemFont;
  case DEFAULT_GUI_FONT: return guiFont;
  default: return nullptr;
  }
}
