// How the screens build the detail displays: the creators, and their registration at start-up
// on the summary screens' hook.
#pragma once

#include "platform/base/Types.h"

class CDOFCWnd;
class CDOFWnd;
class CEEFWnd;
class CLtrWnd;
class CMTFWnd;
class CPsf;
class CPSFWnd;
class CRMSWnd;
class CRSDWnd;
class CSignalWnd;
class CWFExam;
class CWnd;
class CZernikeSurface;
struct CMapSettings;
template <class T>
class Matrix;

// Type 12, "Point Spread Function": the PSF of the surface, centred as the record asks.
CPSFWnd* CreatePsfDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                          int showR50, CPsf* psf = nullptr);
// Type 13, "Encircled Energy Function": the encircled energy of the surface's PSF.
CEEFWnd* CreateEncircledEnergyDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface,
                                       const CMapSettings& record);
// Type 14, "Letter": the record's letter, size and turn seen through the surface; the index
// scale shows for an index of 0 to 10 (-1: none). A letter image computed beforehand from the
// same surface and record is taken over instead of computing it again.
CLtrWnd* CreateLetterDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record,
                             double indexValue, CPsf* letter = nullptr);
// Type 4, "Retinal Spot Diagram", on a copy of the exam's fitted surface.
CRSDWnd* CreateSpotDiagram(const RECT& rect, CWnd* parent, CWFExam& exam, const CMapSettings& record);
// Type 3, the X ("Horizontal Point Profile") or Y ("Vertical Point Profile") reading of the
// current point, at the full scale of the exam's largest peak.
CSignalWnd* CreateSignalPlot(const RECT& rect, CWnd* parent, CWFExam& exam, const CMapSettings& record, int horizontal);
// Type 61, "Through-focus VSOTFa": the through-focus curve of the exam's whole surface, computed
// into curveX and curveY only while they are empty (the caller keeps them for its screen).
CDOFWnd* CreateDofDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& examSurface, const CMapSettings& record,
                          Matrix<double>& curveX, Matrix<double>& curveY);
// The same display of a curve already computed (the screen keeps it for its life).
CDOFWnd* CreateDofDisplayOfCurve(const RECT& rect, CWnd* parent, const Matrix<double>& defocus,
                                 const Matrix<double>& values, const CMapSettings& record);
// Type 62, "Through-focus VSOTFa Comparison": the curves of two exams' whole surfaces, each
// placed at its exam's spherical equivalent (sphere plus half the cylinder, D).
CDOFCWnd* CreateDofComparisonDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surfaceA,
                                     const CZernikeSurface& surfaceB, double seA, double seB);
// The same display of two curves already computed (the screen keeps them for its life).
CDOFCWnd* CreateDofComparisonOfCurves(const RECT& rect, CWnd* parent, const Matrix<double>& defocusA,
                                      const Matrix<double>& valuesA, const Matrix<double>& defocusB,
                                      const Matrix<double>& valuesB, double seA, double seB);

// Type 15, "Modulation Transfer Function": the MTF of the surface along the record's meridian
// (with its slider), as the radial average, or as the 3-D surface.
CMTFWnd* CreateMtfDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record);
// Types 16 and 36, "Root Mean Square": a copy of the surface; the table (the record's
// separate-terms flag) with its details button, or the panels, or the 3-D columns; compact as
// the record's details-hidden flag says; zoom buttons at the start range of 3 µm.
CRMSWnd* CreateRmsDisplay(const RECT& rect, CWnd* parent, const CZernikeSurface& surface, const CMapSettings& record);

// Installs the creators that the summary screens reach through their hooks, and the mask dialog.
void RegisterDetailDisplays();
