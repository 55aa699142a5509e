// The detail displays that the summary screens build as children, reached through creators that
// the detail folder registers at start-up; the summary screens never link it. An unset creator
// builds nothing.
#pragma once

#include "platform/base/Types.h"

class CDispWnd;
class CWnd;
class CZernikeSurface;
struct CMapSettings;

// The PSF display of a sub-display: its PSF computed from the surface with the record's
// centring, the record's type, 3-D and normal-size flags, the R50 circle shown or not, its zoom
// buttons made. The caller owns it and sets its title and label lines.
using PsfDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record, int showR50);
inline PsfDisplayCreator g_PsfDisplayCreator = nullptr;

inline CDispWnd* CreatePsfDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                             const CMapSettings& record, int showR50)
{
  return g_PsfDisplayCreator ? g_PsfDisplayCreator(rect, parent, surface, record, showR50) : nullptr;
}

// The RMS display of a sub-display ("Root Mean Square"): a copy of the surface, table or panels
// and compact form from the record, the record's type, 3-D and normal-size flags, its details
// button in the table picture and its zoom buttons; it starts at a range of 1 µm with "Zoom in"
// disabled, as the summary screens start it. The caller owns it and sets the mask and zone lines.
using RmsDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record);
inline RmsDisplayCreator g_RmsDisplayCreator = nullptr;

inline CDispWnd* CreateRmsDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                             const CMapSettings& record)
{
  return g_RmsDisplayCreator ? g_RmsDisplayCreator(rect, parent, surface, record) : nullptr;
}
