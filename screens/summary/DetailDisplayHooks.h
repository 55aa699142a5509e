// The detail displays that the summary screens build as children, reached through creators that
// the detail folder registers at start-up; the summary screens never link it. An unset creator
// builds nothing.
#pragma once

#include "platform/base/Types.h"

class CDispWnd;
class CWnd;
class CPsf;
class CZernikeSurface;
struct CMapSettings;
template <class T>
class Matrix;

// The PSF display of a sub-display: its PSF computed from the surface with the record's
// centring, the record's type, 3-D and normal-size flags, the R50 circle shown or not, its zoom
// buttons made. The caller owns it and sets its title and label lines. A PSF the caller computed
// already (psf not null) is taken over instead.
using PsfDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record, int showR50, CPsf* psf);
inline PsfDisplayCreator g_PsfDisplayCreator = nullptr;

inline CDispWnd* CreatePsfDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                             const CMapSettings& record, int showR50, CPsf* psf = nullptr)
{
  return g_PsfDisplayCreator ? g_PsfDisplayCreator(rect, parent, surface, record, showR50, psf) : nullptr;
}

// The encircled energy display of the surface's PSF (type 13), centred as the record asks.
using EefDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record);
inline EefDisplayCreator g_EefDisplayCreator = nullptr;

// The letter display (type 14) with the record's letter, size and turn; indexValue -1 shows no
// lens-index scale. Its zoom buttons made. A letter picture the caller computed already (letter not
// null) is taken over instead.
using LetterDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                           const CMapSettings& record, double indexValue, CPsf* letter);
inline LetterDisplayCreator g_LetterDisplayCreator = nullptr;

// The MTF display (type 15): the MTF of the surface, the record's radial-average flag and
// meridian, the meridian slider when neither 3-D nor the radial average is asked for.
using MtfDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                        const CMapSettings& record);
inline MtfDisplayCreator g_MtfDisplayCreator = nullptr;

inline CDispWnd* CreateMtfDisplayThroughHook(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                             const CMapSettings& record)
{
  return g_MtfDisplayCreator ? g_MtfDisplayCreator(rect, parent, surface, record) : nullptr;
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
// Sets an RMS display's range and enables its "Zoom in" by the display's own rule.
using RmsRangeSetter = void (*)(CDispWnd* rms, int range);
inline RmsRangeSetter g_RmsRangeSetter = nullptr;

template <class T>
class Matrix;

// The depth-of-focus display (type 61) of a through-focus curve (defocus in D, values), with its
// absolute/relative button; the screen keeps the curve.
using DofDisplayCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const Matrix<double>& defocus,
                                        const Matrix<double>& values, const CMapSettings& record);
inline DofDisplayCreator g_DofDisplayCreator = nullptr;
// The depth-of-focus comparison display (type 62, "Through-focus VSOTFa Comparison") of two
// curves the screen keeps, each placed at its exam's spherical equivalent (D).
using DofComparisonCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, const Matrix<double>& defocusA,
                                           const Matrix<double>& valuesA, const Matrix<double>& defocusB,
                                           const Matrix<double>& valuesB, double seA, double seB);
inline DofComparisonCreator g_DofComparisonCreator = nullptr;
// Sets an RMS display's compact form (details hidden) and repaints nothing.
using RmsCompactSetter = void (*)(CDispWnd* rms, int compact);
inline RmsCompactSetter g_RmsCompactSetter = nullptr;

class CCTExam;
// The axial map of a topography exam on a wavefront screen, in the record's unit and colour
// scale; the topography folder fills it at start-up. Unset or without an exam, no child.
using AxialChildCreator = CDispWnd* (*)(const RECT& rect, CWnd* parent, CCTExam* exam, CMapSettings& record);
inline AxialChildCreator g_AxialChildCreator = nullptr;
