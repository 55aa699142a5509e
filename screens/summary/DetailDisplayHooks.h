// The detail displays that the summary screens build as children, reached through creators that
// the detail folder registers at start-up; the summary screens never link it. An unset creator
// builds nothing.
#pragma once

#include "platform/base/Types.h"

class CDispWnd;
class CWnd;
class CZernikeSurface;
struct CMapSettings;
template <class T>
class Matrix;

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

// The depth-of-focus display of a sub-display: the through-focus curve of the exam's own whole
// surface (neither zone nor mask of the record changes it), computed into curveX and curveY when
// they are still empty and kept there by the caller for the screen's life; the record's
// normal-size flag, its title and its switch button set. The caller owns it.
using DofDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& examSurface,
                                        const CMapSettings& record, Matrix<double>& curveX, Matrix<double>& curveY);
inline DofDisplayCreator g_DofDisplayCreator = nullptr;

inline CDispWnd* CreateDofDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& examSurface,
                                             const CMapSettings& record, Matrix<double>& curveX,
                                             Matrix<double>& curveY)
{
  return g_DofDisplayCreator ? g_DofDisplayCreator(rect, parent, examSurface, record, curveX, curveY) : nullptr;
}
