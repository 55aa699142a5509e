// Maps and zone values of a wavefront: heights in µm, refraction (local power) in dioptres.
// Map cells that hold no value are 1e9, as everywhere in the maps.
#pragma once

#include "exam/ZernikeSurface.h"
#include "foundation/Map.h"

class CWFExam;

// Square maps at the given step (µm) over the surface's disc, at most 5000 µm across each half.
void CreateWavefrontMap(CSquareMap& map, const CZernikeSurface& surface, double step);
void CreateWavefrontMapWithoutCenter(CSquareMap& map, const CZernikeSurface& surface, double step);
void CreateRefractionMap(CSquareMap& map, const CZernikeSurface& surface, double step);
void CreateRefractionMapWithoutCenter(CSquareMap& map, const CZernikeSurface& surface,
                                      double step);

// Polar maps, rings every 100 µm.
void CreatePolarWavefrontMap(CPolarMap& map, const CZernikeSurface& surface);
void CreatePolarWavefrontMapWithoutCenter(CPolarMap& map, const CZernikeSurface& surface);
void CreatePolarRefractionMap(CPolarMap& map, const CZernikeSurface& surface);
void CreatePolarRefractionMapWithoutCenter(CPolarMap& map, const CZernikeSurface& surface);

// Opacity of the nearest scan point of the shot; the map is left alone for an exam that was
// never fitted.
void CreateOpacityMap(CWFExam& exam, double step, CSquareMap& map, int shot);

// Refraction at the point (r > 0, angle in radians), tilt at the centre removed; 1e9 when the
// surface cannot be evaluated there.
double ComputeRefractionAt(const CZernikeSurface& surface, double r, double angle);

// Refraction at r of the rotationally symmetric part; 1e9 for an empty surface.
double ComputeAnnularRefraction(const CZernikeSurface& surface, double r);
// Refraction of the zone of radius r from its defocus terms; 1e9 for an empty surface.
double ComputeZonalRefraction(const CZernikeSurface& surface, double r);
// Mean refraction over a disc sampled every 50 µm; 1e9 when no sample lies on the surface.
double ComputeSpotRefraction(const CZernikeSurface& surface, double radius, double x0, double y0);
// Lowest and highest refraction over the surface sampled every 50 µm, with their positions.
void FindRefractionExtremes(const CZernikeSurface& surface, double& lowest, double& lowestX,
                            double& lowestY, double& highest, double& highestX,
                            double& highestY);
