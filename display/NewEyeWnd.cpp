#include "display/NewEyeWnd.h"

#include "foundation/Helpers.h"

CEyeWndCursor g_NewEyeWndCursor{0.0, 0.0};

CNewEyeWnd::CNewEyeWnd(const RECT& rect, CWnd* parent, int zoneRadius) : CEyeWnd(rect, parent)
{
  m_Zoned = 1;
  m_CursorOut = &g_NewEyeWndCursor;
  m_ZoneRadius = zoneRadius > 0 ? zoneRadius : 5000;
  m_ZoneZoom = 5000.0 / m_ZoneRadius;
  m_LabelIndent = ColorBandWidth(m_w, m_h);
  m_FieldH = 13000.0;
  m_FieldW = m_h > 0 ? (m_w - m_LabelIndent) * 13000.0 / m_h : 0.0;
  // One scale for both axes, so that the zone stays round: the height's.
  m_k = m_h / 13000.0 * m_ZoneZoom;
  m_cx = m_LabelIndent + (m_w - m_LabelIndent) / 2.0;
  m_cy = m_h / 2.0;
}
