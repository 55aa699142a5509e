// Rounding, vector length and angle, factorial, the degree and polar-to-grid tables, the
// version string, the checks that keep numeric edit boxes numeric, and the shell helpers.
#pragma once

#include "foundation/FolderBrowser.h"
#include "foundation/GuidText.h"
#include "platform/base/String.h"

#include <cmath>

// Halves go up: 2.5 -> 3, -2.5 -> -2. Inline: the pictures round every point they place.
inline int RoundToInt(double x) { return (int)std::floor(x + 0.5); }
double RoundToStep(double x, double step);
// Nearest 1/8 D, cut (not rounded) to two decimals: 0.875 -> 0.87.
double RoundToEighth(double x);
double Hypot(double a, double b);
// Angle of the vector (x, y) in [0, 2 pi); y comes first.
double PolarAngle(double y, double x);
double Factorial(int n);

struct TrigTables {
  double cosDeg[360];
  double sinDeg[360];
  // [r][a]: integer offsets of radius r (0..799) at a degrees (0..359) from a centre.
  int polarGridX[800][360];
  int polarGridY[800][360];
};
// The degree and polar-grid tables, filled once on first use by whichever thread comes first.
const TrigTables& GetTrigTables();
// The tables under the names the computations use, bound to GetTrigTables().
extern const double (&g_CosDeg)[360];
extern const double (&g_SinDeg)[360];
extern const int (&g_PolarGridX)[800][360];
extern const int (&g_PolarGridY)[800][360];

void GetVersionString(CString& text);

BOOL IsNumberString(const CString& text);
BOOL EndsWithDigit(const CString& text);
int IsInvalidDecimal(const CString& text);
int IsInvalidInteger(const CString& text);

// Opens a text file with the desktop's text viewer and returns at once.
void OpenInNotepad(const CString& path);
// Copies a file or a folder with its contents into the folder to, merging with what is there,
// without questions or messages. TRUE when everything was copied.
BOOL ShellCopyFiles(const CString& from, const CString& to);
