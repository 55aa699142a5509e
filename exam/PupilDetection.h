// The dark-blob tools shared by the pupil detection and the live alignment analysis: the
// histogram threshold and the procedures on a detection grid (a Matrix of int, row i, column j).
// Grid cell values: 0 bright or outside, 1 dark, 2 chosen blob, 3 traced boundary.
#pragma once

#include "exam/EyeImage.h"

// Smooths the counts h of red values over an area into histogram (256 values; *histogramMax its
// largest) and returns the first lowest point of it between the dark level d and the mean m.
int HistogramThreshold(const int h[256], int mean, int dark, double histogram[256],
                       double* histogramMax);

// Marks the largest cleaned 8-connected blob of 1-cells with 2 and returns its size (0: none).
int KeepLargestBlob(Matrix<int>& mask);
// Gives the cell (x, y) and every 1-cell 8-connected to it the value label; returns the count.
int FloodFillLabel(Matrix<int>& mask, int x, int y, int label);
// Fills every row, then every column, from its first 2 to its last 2.
void FillBlobSpans(Matrix<int>& mask);
// Replaces list by the boundary cells of the 2-region in tracing order and marks them 3.
void TraceBlobContour(List<CNode>& list, Matrix<int>& mask);
