// Single-number indices of an eye for reports and screens.
#pragma once

#include "exam/ZernikeSurface.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CWFExam;
class CCTExam;

// The grade of an opacity map from the mean and the standard deviation (its size) of its
// cells: 0 .. 4 in steps of 0.5.
double OpacityGrade(double mean, double sd);
// 0 .. 4 in steps of 0.5 from the opacity map of the current shot, "%6.2f".
CString FormatOpacityGrade(CWFExam& exam);
// The Orlith index, 0 .. 10, "%2.2f"; "Scan size smaller than 2.5mm" for a small scan.
CString FormatOrlithIndex(CWFExam& wavefrontExam, CCTExam& topographyExam);
// The coma (terms 7 and 8, µm) of the index surface from the cornea's, the internal optics'
// and the whole eye's coma.
void ComputeResidualComa(double corneaA7, double corneaA8, double internalA7, double internalA8,
                         double totalA7, double totalA8, double& outA7, double& outA8);
// The surfaces of the Orlith index at its radius (at most 2500 µm): cornea and whole eye with
// their higher orders only, the internal optics between them, and the residual internal surface
// (the higher orders that neither the cornea nor the whole eye shows taken out) that the index
// rates.
void MakeOrlithSurfaces(const CZernikeSurface& cornealWavefront, const CZernikeSurface& totalWavefront,
                        CZernikeSurface& cornea, CZernikeSurface& total, CZernikeSurface& internal,
                        CZernikeSurface& residual);
// The index of a prepared surface over a pupil of that radius (µm), at most 10.
double ComputeOrlithIndexOfSurface(CZernikeSurface surface, double radius);
// The colour of an index band: 0 for an index of 10 (green) to 9 for 0 (red), held to 0 .. 9.
COLORREF OrlithBandColor(int band);
