// How the screens build the detail displays: the creators, and their registration at start-up
// on the summary screens' hook.
#pragma once

#include "platform/base/Types.h"

class CEEFWnd;
class CLtrWnd;
class CPSFWnd;
class CRMSWnd;
class CRSDWnd;
class CSignalWnd;
class CWFExam;
class CWnd;
class CZernikeSurface;
struct CMapSettings;

// Type 12, "Point Spread Function": the PSF of the surface, centred as the record asks.
CPSFWnd* CreatePsfDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                          int showR50);
// Type 13, "Encircled Energy Function": the encircled energy of the surface's PSF.
CEEFWnd* CreateEncircledEnergyDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                       const CMapSettings& record);
// Type 14, "Letter": the record's letter, size and turn seen through the surface; the index
// scale shows for an index of 0 to 10 (-1: none).
CLtrWnd* CreateLetterDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                             double indexValue);
// Type 4, "Retinal Spot Diagram", on a copy of the exam's fitted surface.
CRSDWnd* CreateSpotDiagram(const RECT& rect, CWnd* parent, CWFExam& exam, const CMapSettings& record);
// Type 3, the X ("Horizontal Point Profile") or Y ("Vertical Point Profile") reading of the
// current point, at the full scale of the exam's largest peak.
CSignalWnd* CreateSignalPlot(const RECT& rect, CWnd* parent, CWFExam& exam, const CMapSettings& record, int horizontal);
// Types 16 and 36, "Root Mean Square": a copy of the surface; the table (the record's
// separate-terms flag) with its details button, or the panels, or the 3-D columns; compact as
// the record's details-hidden flag says; zoom buttons at the start range of 3 µm.
CRMSWnd* CreateRmsDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record);

// Installs the creators that the summary screens reach through their hooks, and the mask dialog.
void RegisterDetailDisplays();
