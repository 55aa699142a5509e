// Type sizes of the drawing code's fonts. A positive font height is the cell, which holds the
// type and its leading; a negative one is the type itself.
#pragma once

#include "platform/base/String.h"

#include <vector>

// The type a font of that height draws in, in pixels.
int TypeSizeOf(int height, const CString& face = L"Arial");
// The least (positive) height whose type is typeSize pixels at least.
int HeightOfTypeSize(int typeSize, const CString& face = L"Arial");
// The least type the screens read at, and the height that draws it.
constexpr int kLeastTypeSize = 11;
int LeastTypeHeight();

// FitTextHeight, its answers kept: a repaint asks the same of the same texts again and again (a
// drag repaints its cells at every step), and each answer measures the texts at every height.
int KeptFitTextHeight(int height, int weight, const CString& face, const std::vector<CString>& texts, int width, int minimum = 6);
