// Sampling of MTF maps shared by the MTF display and the lens-index code.
#pragma once

#include "platform/base/Types.h"

class CMtf;

// Bilinear MTF value at the horizontal and vertical frequencies (cycles per degree); FALSE with
// value untouched when the cells needed are not all inside the map.
BOOL SampleMtf(const CMtf& mtf, double fx, double fy, double& value);
// Mean of SampleMtf at radius f over the meridians 0..179°; FALSE with value 0 as soon as one
// sample falls outside the map.
BOOL RadialAverageMtf(const CMtf& mtf, double f, double& value);
