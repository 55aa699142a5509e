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

// The MTF display of a sub-display: its MTF computed from the surface, the record's type, 3-D
// and normal-size flags, radial average and meridian, its meridian slider made when it shows
// one meridian flat. The caller owns it and sets its title and label lines.
using MtfDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record);
inline MtfDisplayCreator g_MtfDisplayCreator = nullptr;

inline CDispWnd* CreateMtfDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                             const CMapSettings& record)
{
  return g_MtfDisplayCreator ? g_MtfDisplayCreator(rect, parent, surface, record) : nullptr;
}

// The RMS display of a sub-display: the RMS of a copy of the surface, the record's type, 3-D
// and normal-size flags, compact form and table mode, its zoom buttons made. The caller owns it
// and sets its title and label lines.
using RmsDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record);
inline RmsDisplayCreator g_RmsDisplayCreator = nullptr;

inline CDispWnd* CreateRmsDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                             const CMapSettings& record)
{
  return g_RmsDisplayCreator ? g_RmsDisplayCreator(rect, parent, surface, record) : nullptr;
}
