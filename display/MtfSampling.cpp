#include "display/MtfSampling.h"

#include "exam/Mtf.h"

// The record already knows how to sample itself; these are the entry points the display code calls.
BOOL SampleMtf(const CMtf& mtf, double fx, double fy, double& value) { return mtf.Sample(fx, fy, value) ? TRUE : FALSE; }

BOOL RadialAverageMtf(const CMtf& mtf, double f, double& value) { return mtf.RadialAverage(f, value) ? TRUE : FALSE; }
