// Refraction from the second-order terms of a wavefront.
#pragma once

#include "exam/ZernikeSurface.h"

// Sphere, cylinder and spherical equivalent in dioptres at a vertex distance (µm), and the axis
// in degrees 0..179; plus-cylinder notation when plusCylinder is nonzero. A surface without a
// disc (radius 0) has no refraction: every output is 0.
void ZernikeToRefraction(int vertexDistance, const CZernikeSurface& surface, int plusCylinder,
                         double& sphericalEquivalent, double& sphere, double& cylinder, int& axis);
