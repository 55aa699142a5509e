/*
 * Numeric helpers, trigonometric lookup tables and character checks on typed numbers. The tables
 * are built once, and the four global references bind to that one block during static
 * initialisation, so code that may run earlier has to call GetTrigTables itself. The text checks
 * look at characters only and convert nothing.
 */
#include "foundation/Helpers.h"

#include <cmath>

namespace {

const double kRadiansPerDegree = 0.017453292519943295;
const int kVersionMajor = 6, kVersionMinor = 2, kVersionBuild = 1;
const int kBuildYear = 2019, kBuildMonth = 1, kBuildDay = 22;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

const TrigTables& GetTrigTables()
{
  // The block is never freed, so the references stay valid during program exit too.
  static const TrigTables* tables = [] {
    auto* t = new TrigTables;
    for (int k = 0; k < 360; ++k) {
      t->cosDeg[k] = std::cos(k * kRadiansPerDegree);
      t->sinDeg[k] = std::sin(k * kRadiansPerDegree);
    }
    for (int a = 0; a < 360; ++a)
      for (int r = 0; r < 800; ++r) {
        // Halves round up; r = 100 at 30 degrees gives x = 87 (from 86.6) and y = 50.
        t->polarGridX[r][a] = (int)std::floor(t->cosDeg[a] * r + 0.5);
        t->polarGridY[r][a] = (int)std::floor(t->sinDeg[a] * r + 0.5);
      }
    return t;
  }();
  return *tables;
}

const double (&g_CosDeg)[360] = GetTrigTables().cosDeg;
const double (&g_SinDeg)[360] = GetTrigTables().sinDeg;
const int (&g_PolarGridX)[800][360] = GetTrigTables().polarGridX;
const int (&g_PolarGridY)[800][360] = GetTrigTables().polarGridY;

double RoundToStep(double x, double step) { return (double)(int)std::floor(x / step + 0.5) * step; }

double RoundToEighth(double x)
{
  const int k = (int)std::floor(8.0 * x + 0.5);
  // x = 0.9 gives k = 7, and 87.5 is cut to 87, so 0.87 comes back; -0.9 gives -0.87.
  return (double)(int)(k * 0.125 * 100.0) * 0.01;
}

double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

double PolarAngle(double y, double x)
{
  if (x != 0.0) {
    // atan covers only the right half-plane, hence the added turns: y = -1, x = -1 gives pi/4 +
    // pi.
    double a = std::atan(y / x);
    if (x < 0.0)
      a += M_PI;
    else if (y < 0.0)
      a += 2.0 * M_PI;
    return a;
  }
  if (y == 0.0) return 0.0;
  return y < 0.0 ? 1.5 * M_PI : 0.5 * M_PI;
}

double Factorial(int n)
{
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

void GetVersionString(CString& text)
{
  text.Format(L"%u.%u.%u %04u-%02u-%02u", kVersionMajor, kVersionMinor, kVersionBuild, kBuildYear,
              kBuildMonth, kBuildDay);
}

BOOL IsNumberString(const CString& text)
{
  const int n = text.GetLength();
  if (n == 0) return FALSE;
  const wchar_t last = text[n - 1];
  if (IsDigit(last)) return TRUE;
  // A closing point passes if it is the first one: "12." does, "1.2." does not.
  if (last == L'.') return text.Left(n - 1).Find(L'.') < 0;
  return n == 1 && last == L'-';
}

BOOL EndsWithDigit(const CString& text)
{
  const int n = text.GetLength();
  return n > 0 && IsDigit(text[n - 1]);
}

int IsInvalidDecimal(const CString& text)
{
  const int n = text.GetLength();
  int points = 0;
  for (int i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (c == L'.')
      ++points;
    else if (!IsDigit(c) && !(i == 0 && c == L'-'))
      return 1;
  }
  // Empty text has no invalid character and gives 0.
  return points > 1 ? 1 : 0;
}

int IsInvalidInteger(const CString& text)
{
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (!IsDigit(c) && !(i == 0 && c == L'-')) return 1;
  }
  return 0;
}
