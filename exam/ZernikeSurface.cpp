/*
 * Holds the shared Zernike tables and the surface operations built on them. BuildTables fills the
 * tables once; PointTables then gives the radial and angular parts at a point, from which Evaluate
 * sums a surface and the fits set up their equations. Stored coefficients depend on the radius
 * m_r, so two surfaces can be added term by term once RescaleToRadius has brought them to the same
 * disc. GetCoefficient converts to microns for the grades, the RMS and the text file, and
 * LoadFromTextFile converts back.
 */
#include "exam/ZernikeSurface.h"

#include "foundation/Helpers.h"
#include "foundation/MatrixAlgebra.h"
#include "platform/base/Assert.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

const CString g_ZernikeTermNames[ZERNIKE_TERMS] = {
  L"Piston",
  L"Tilt", L"Tilt",
  L"Astigmatism", L"Defocus", L"Astigmatism",
  L"Trefoil", L"Coma", L"Coma", L"Trefoil",
  L"Tetrafoil", L"Astigmatism", L"Spherical", L"Astigmatism", L"Tetrafoil",
  L"Pentafoil", L"Trefoil", L"Coma", L"Coma", L"Trefoil", L"Pentafoil",
  L"Hexafoil", L"Tetrafoil", L"Astigmatism", L"Spherical", L"Astigmatism", L"Tetrafoil", L"Hexafoil",
  L"Heptafoil", L"Pentafoil", L"Trefoil", L"Coma", L"Coma", L"Trefoil", L"Pentafoil", L"Heptafoil",
  L"Octafoil", L"Hexafoil", L"Tetrafoil", L"Astigmatism", L"Spherical", L"Astigmatism", L"Tetrafoil", L"Hexafoil", L"Octafoil",
};

namespace {

// Walks the orders n and, in each, m from −n to n in steps of 2, which gives the single index j
// without a formula: order 2 yields j = 3, 4, 5 for m = −2, 0, 2.
ZernikeTables* BuildTables()
{
  auto* t = new ZernikeTables;
  int j = 0;
  for (int n = 0; n <= ZERNIKE_MAX_ORDER; ++n) {
    for (int m = -n; m <= n; m += 2, ++j) {
      t->n[j] = n;
      t->m[j] = m;
      // A term with m = 0 has no angular factor to average, hence the missing 2: √3 for n = 2, m =
      // 0, but √6 for n = 2, m = ±2.
      t->norm[j] = m == 0 ? std::sqrt(n + 1.0) : std::sqrt(2.0 * (n + 1));
      for (double& k : t->radial[j]) k = 0.0;
      const int am = std::abs(m);
      for (int s = 0; s <= (n - am) / 2; ++s) {
        const double sign = s % 2 ? -1.0 : 1.0;
        // For n = 4, m = 0 the three passes give 24 / (1 · 2 · 2) = 6, then −6 / (1 · 1 · 1) = −6,
        // then 2 / (2 · 1 · 1) = 1, that is 6ρ⁴ − 6ρ² + 1.
        t->radial[j][n - 2 * s] = sign * Factorial(n - s) /
            (Factorial(s) * Factorial((n + am) / 2 - s) * Factorial((n - am) / 2 - s));
      }
    }
  }

  t->toPowerSeries.Create(ZERNIKE_TERMS, ZERNIKE_TERMS);
  // Row i stands for ρ^n[i] with the angular function of m[i], column k for term k. Column 12 (n =
  // 4, m = 0) thus has 1 in row 0, −6 in row 4 and 6 in row 12; terms of different m never mix.
  for (int i = 0; i < ZERNIKE_TERMS; ++i)
    for (int k = 0; k < ZERNIKE_TERMS; ++k)
      t->toPowerSeries(i, k) = t->m[i] == t->m[k] ? t->radial[k][t->n[i]] : 0.0;
  // Upper triangular with the leading radial coefficients on the diagonal: always invertible.
  VERIFY(InvertMatrix(t->toPowerSeries, t->toZernike));
  return t;
}

// Powers of ρ and the angular functions at one point, shared by evaluation and the fits.
struct PointTables {
  double rho;
  double power[ZERNIKE_MAX_ORDER + 1];
  double cosine[ZERNIKE_MAX_ORDER + 1];
  double sine[ZERNIKE_MAX_ORDER + 1];

  PointTables(double rhoValue, double angle) : rho(rhoValue)
  {
    power[0] = 1.0;
    cosine[0] = 1.0;
    sine[0] = 0.0;
    const double c1 = std::cos(angle), s1 = std::sin(angle);
    // The angle-addition formulas derive each multiple from the one before, so one cosine and one
    // sine call serve all terms.
    for (int k = 1; k <= ZERNIKE_MAX_ORDER; ++k) {
      power[k] = power[k - 1] * rho;
      cosine[k] = cosine[k - 1] * c1 - sine[k - 1] * s1;
      sine[k] = sine[k - 1] * c1 + cosine[k - 1] * s1;
    }
  }

  // Θ_j and its derivative with respect to the angle.
  void Angular(int j, double& theta, double& dTheta) const
  {
    const int m = g_ZernikeM[j];
    if (m >= 0) {
      theta = cosine[m];
      dTheta = -m * sine[m];
    } else {
      theta = sine[-m];
      // m is negative here, so −m is the positive frequency: m = −2 gives sin 2θ and the
      // derivative 2 cos 2θ.
      dTheta = -m * cosine[-m];
    }
  }

  // R_j, R′_j and R″_j with respect to ρ.
  void Radial(int j, double& value, double& first, double& second) const
  {
    value = first = second = 0.0;
    const int n = g_ZernikeN[j];
    for (int k = std::abs(g_ZernikeM[j]); k <= n; k += 2) {
      const double a = g_ZernikeRadial[j][k];
      value += a * power[k];
      // The guards keep the index from going below 0. What they skip is zero anyway: a constant
      // has no slope, and a linear part has no second derivative.
      if (k >= 1) first += k * a * power[k - 1];
      if (k >= 2) second += k * (k - 1) * a * power[k - 2];
    }
  }
};

// The x and y slopes contributed by term j with a unit stored coefficient.
void TermSlopes(int j, const PointTables& t, double cosA, double sinA, double& sx, double& sy)
{
  if (t.rho == 0.0) {
    // The gradient at the centre comes from the linear parts of the m = ±1 terms.
    sx = g_ZernikeM[j] == 1 ? g_ZernikeRadial[j][1] : 0.0;
    sy = g_ZernikeM[j] == -1 ? g_ZernikeRadial[j][1] : 0.0;
    return;
  }
  double value, first, second, theta, dTheta;
  t.Radial(j, value, first, second);
  t.Angular(j, theta, dTheta);
  const double d = first * theta;
  const double g = value * dTheta;
  // Turns the radial and angular derivatives into x and y slopes. The factor R in front of the
  // surface cancels the 1 / R from ρ = r / R, so the radius does not appear. The division is why ρ
  // = 0 is handled above.
  sx = cosA * d - sinA * g / t.rho;
  sy = sinA * d + cosA * g / t.rho;
}

// At least 2 terms, because piston is not fitted and one unknown must remain. At most the number
// of terms up to the order: 9 · 10 / 2 = 45 for order 8, which also keeps j inside the tables.
bool ValidTermCount(int order, int terms)
{
  if (!ASSERT_CHECK(order >= 0 && order <= ZERNIKE_MAX_ORDER)) return false;
  return ASSERT_CHECK(terms >= 2 && terms <= (order + 1) * (order + 2) / 2);
}

// "%i" as the C library reads it (decimal, 0x hexadecimal, 0 octal), locale-free.
bool ReadInt(const char*& p, const char* end, long& out)
{
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f')) ++p;
  if (p >= end) return false;
  // strtol needs a terminated string, and the copy ends at end. Base 0 takes a leading zero as
  // octal, so term numbers should be padded with blanks, as SaveToTextFile does.
  const std::string piece(p, end);
  char* stop = nullptr;
  out = std::strtol(piece.c_str(), &stop, 0);
  if (stop == piece.c_str()) return false;
  p += stop - piece.c_str();
  return true;
}

// "%lf" without a locale: a comma-decimal user locale must not change the file format.
bool ReadDouble(const char*& p, const char* end, double& out)
{
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f')) ++p;
  bool negative = false;
  // from_chars accepts no leading plus, so the sign is taken off by hand.
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  double value = 0.0;
  const auto result = std::from_chars(p, end, value);
  if (result.ec != std::errc()) return false;
  p = result.ptr;
  out = negative ? -value : value;
  return true;
}

}  // namespace

const ZernikeTables& GetZernikeTables()
{
  // The static initialiser runs once even when threads race for it. The tables are never deleted,
  // so they stay valid while other statics are destroyed at exit.
  static const ZernikeTables* tables = BuildTables();
  return *tables;
}

// These references are bound during static initialisation. An initialiser in another source file
// may run earlier and should call GetZernikeTables() instead.
const int (&g_ZernikeN)[ZERNIKE_TERMS] = GetZernikeTables().n;
const int (&g_ZernikeM)[ZERNIKE_TERMS] = GetZernikeTables().m;
const double (&g_ZernikeNorm)[ZERNIKE_TERMS] = GetZernikeTables().norm;
const double (&g_ZernikeRadial)[ZERNIKE_TERMS][ZERNIKE_MAX_ORDER + 1] = GetZernikeTables().radial;
const Matrix<double>& g_ZernikeToPowerSeries = GetZernikeTables().toPowerSeries;
const Matrix<double>& g_PowerSeriesToZernike = GetZernikeTables().toZernike;

CZernikeSurface::CZernikeSurface() = default;

void CZernikeSurface::Reset()
{
  m_r = 0.0;
  for (double& c : m_c) c = 0.0;
}

int CZernikeSurface::Evaluate(double r, double angle, double* value, double* dx, double* dy,
                              double* dr, double* dangle, double* localRadius) const
{
  if (m_r <= 0.0) return 0;
  const PointTables t(r / m_r, angle);
  // V is the height divided by R, U the radial slope, H the angular derivative divided by R, and S
  // the second radial derivative multiplied by R.
  double V = 0.0, U = 0.0, H = 0.0, S = 0.0;
  double centreX = 0.0, centreY = 0.0;
  for (int j = 0; j < ZERNIKE_TERMS; ++j) {
    const double c = m_c[j];
    if (c == 0.0) continue;
    double R, R1, R2, theta, dTheta;
    t.Radial(j, R, R1, R2);
    t.Angular(j, theta, dTheta);
    V += c * R * theta;
    U += c * R1 * theta;
    H += c * R * dTheta;
    S += c * R2 * theta;
    if (g_ZernikeM[j] == 1) centreX += c * g_ZernikeRadial[j][1];
    if (g_ZernikeM[j] == -1) centreY += c * g_ZernikeRadial[j][1];
  }
  if (value) *value = m_r * V;
  if (dr) *dr = U;
  if (dangle) *dangle = H;
  if (dx || dy) {
    // At the centre H / ρ would be 0 / 0. There the gradient is the sum of the linear coefficients
    // of the m = ±1 terms, since ρ cos θ and ρ sin θ are x / R and y / R.
    double gx = centreX, gy = centreY;
    if (t.rho != 0.0) {
      gx = t.cosine[1] * U - t.sine[1] * H / t.rho;
      gy = t.sine[1] * U + t.cosine[1] * H / t.rho;
    }
    if (dx) *dx = gx;
    if (dy) *dy = gy;
  }
  if (localRadius) {
    // Radius of curvature of the radial profile, (1 + W′²)^(3/2) / W″. As W″ is S / R, the radius
    // moves to the numerator: U = 0, S = 0.5 and R = 3000 give 6000. The sign follows S.
    const double q = 1.0 + U * U;
    *localRadius = S == 0.0 ? SURFACE_INFINITE_RADIUS : std::sqrt(q * q * q) * m_r / S;
  }
  return 1;
}

int CZernikeSurface::FitFromSlopes(int order, int count, const double* r, const double* angle,
                                   const double* slopeX, const double* slopeY, double* residual,
                                   double radius, int terms)
{
  m_r = radius;
  if (count < terms - 1) return 0;
  if (!ValidTermCount(order, terms)) return 0;
  if (!ASSERT_CHECK(radius > 0.0 && r && angle && slopeX && slopeY)) return 0;

  const int unknowns = terms - 1;
  Matrix<double> A, b, x;
  // Two equations a point: x slopes in rows 0 to count − 1, y slopes in the count rows after them.
  // Column j − 1 belongs to term j, because piston has no slope and would make a column of zeros.
  if (!A.Create(2 * count, unknowns) || !b.Create(2 * count, 1)) return 0;
  for (int i = 0; i < count; ++i) {
    const PointTables t(r[i] / radius, angle[i]);
    for (int j = 1; j < terms; ++j)
      TermSlopes(j, t, t.cosine[1], t.sine[1], A(i, j - 1), A(count + i, j - 1));
    b(i, 0) = slopeX[i];
    b(count + i, 0) = slopeY[i];
  }
  if (!SolveLeastSquares(A, x, b)) return 0;
  // Piston and the terms from terms upward keep their earlier values; call Reset first if they
  // should be zero.
  for (int j = 1; j < terms; ++j) m_c[j] = x(j - 1, 0);

  if (residual) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
      double dx = 0.0, dy = 0.0;
      Evaluate(r[i], angle[i], nullptr, &dx, &dy, nullptr, nullptr, nullptr);
      // The residual is the root of the summed squares over both slopes, not a mean, so it grows
      // with the number of points.
      sum += (dx - slopeX[i]) * (dx - slopeX[i]) + (dy - slopeY[i]) * (dy - slopeY[i]);
    }
    *residual = std::sqrt(sum);
  }
  return 1;
}

int CZernikeSurface::FitFromRadialSlopes(int count, const double* r, const double* angle,
                                         const double* slopeR, double radius, int terms)
{
  m_r = radius;
  if (count < terms - 1) return 0;
  if (!ValidTermCount(ZERNIKE_MAX_ORDER, terms)) return 0;
  if (!ASSERT_CHECK(radius > 0.0 && r && angle && slopeR)) return 0;

  const int unknowns = terms - 1;
  Matrix<double> A, b, x;
  if (!A.Create(count, unknowns) || !b.Create(count, 1)) return 0;
  for (int i = 0; i < count; ++i) {
    const PointTables t(r[i] / radius, angle[i]);
    for (int j = 1; j < terms; ++j) {
      double R, R1, R2, theta, dTheta;
      t.Radial(j, R, R1, R2);
      t.Angular(j, theta, dTheta);
      // A radial slope involves R′ · Θ alone, so nothing is divided by ρ and the centre needs no
      // special case.
      A(i, j - 1) = R1 * theta;
    }
    b(i, 0) = slopeR[i];
  }
  if (!SolveLeastSquares(A, x, b)) return 0;
  for (int j = 1; j < terms; ++j) m_c[j] = x(j - 1, 0);
  return 1;
}

void CZernikeSurface::RescaleToRadius(double radius)
{
  // An equal or larger radius changes nothing, so m_r may differ from the requested radius
  // afterwards.
  if (radius >= m_r) return;
  if (radius <= 0.0) {
    Reset();
    return;
  }
  Matrix<double> c, p, rescaled;
  if (!c.Create(ZERNIKE_TERMS, 1, m_c)) return;
  if (!ASSERT_CHECK(MultiplyMatrices(g_ZernikeToPowerSeries, c, p))) return;
  // The monomial ρ^n over the smaller disc, with the factor R in front, scales by t^(n − 1).
  const double t = radius / m_r;
  // At half the radius t is 0.5: the constant doubles, linear parts stay, and ρ² parts halve. The
  // constant must double because the factor R in front of it has halved.
  for (int i = 0; i < ZERNIKE_TERMS; ++i) p[i] *= std::pow(t, g_ZernikeN[i] - 1);
  if (!ASSERT_CHECK(MultiplyMatrices(g_PowerSeriesToZernike, p, rescaled))) return;
  for (int i = 0; i < ZERNIKE_TERMS; ++i) m_c[i] = rescaled[i];
  m_r = radius;
}

void CZernikeSurface::Combine(const CZernikeSurface& other, double sign)
{
  // The copy leaves other unchanged when it has to shrink, and lets a surface be combined with
  // itself. If this surface is the larger one it shrinks for good; an other of radius 0 resets it.
  CZernikeSurface copy(other);
  if (copy.m_r > m_r)
    copy.RescaleToRadius(m_r);
  else if (copy.m_r < m_r)
    RescaleToRadius(copy.m_r);
  for (int i = 0; i < ZERNIKE_TERMS; ++i) m_c[i] += sign * copy.m_c[i];
}

void CZernikeSurface::Add(const CZernikeSurface& other)
{
  Combine(other, 1.0);
}

void CZernikeSurface::Subtract(const CZernikeSurface& other)
{
  Combine(other, -1.0);
}

double CZernikeSurface::GetCoefficient(int i) const
{
  if (i < 0 || i >= ZERNIKE_TERMS) return 0.0;
  return m_c[i] * m_r / g_ZernikeNorm[i];
}

double CZernikeSurface::GetTotalRms() const
{
  double sum = 0.0;
  for (int i = 3; i < ZERNIKE_TERMS; ++i) {
    const double a = GetCoefficient(i);
    // The normalised terms are orthonormal over the disc, so the mean square of the shape is the
    // plain sum of the squared coefficients.
    sum += a * a;
  }
  return std::sqrt(sum);
}

int CZernikeSurface::GetTermPairGrade(int i, int j) const
{
  // The 0.0001 µm keeps a value printed as the threshold on the threshold's side.
  const double e = Hypot(GetCoefficient(i), GetCoefficient(j)) + 0.0001;
  double t1, t2, t3;
  // Limits rise with the pupil; m_r = 3000 is a diameter of 6 mm. A pair of 0.15 and 0.2 combines
  // to 0.25, which is grade 1 at radius 3000, grade 2 at 2250 and grade 3 at 2000.
  if (m_r >= 3000.0) {
    t1 = 0.25, t2 = 0.325, t3 = 0.4;
  } else if (m_r >= 2250.0) {
    t1 = 0.175, t2 = 0.25, t3 = 0.325;
  } else {
    t1 = 0.1, t2 = 0.175, t3 = 0.25;
  }
  if (e >= t3) return 3;
  if (e >= t2) return 2;
  if (e >= t1) return 1;
  return 0;
}

void CZernikeSurface::SaveToTextFile(const CString& path) const
{
  CStringA text;
  // Radius in µm to diameter in mm: 3000 becomes 6.00. LoadFromTextFile takes the first number of
  // this line as the diameter, so no digit may come before it.
  text.Format("Normalized Zernike coefficients in microns @ %.2lf mm\n\n", m_r * 0.002);
  for (int j = 0; j < ZERNIKE_TERMS; ++j) text.AppendFormat("%2i\t%3.10lf\n", j, GetCoefficient(j));
  if (!WriteWholeFile(path, text.GetString(), (size_t)text.GetLength())) return;
  OpenInNotepad(path);
}

int CZernikeSurface::LoadFromTextFile(const CString& path)
{
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  const std::string text(bytes.begin(), bytes.end());

  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    // A last line without a line break still counts.
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = stop + 1;
  }

  double diameter = 0.0;
  if (!lines.empty()) {
    const std::string header = lines[0].substr(0, 1023);
    const size_t digit = header.find_first_of("0123456789");
    if (digit != std::string::npos) {
      const char* p = header.c_str() + digit;
      if (!ReadDouble(p, header.c_str() + header.size(), diameter)) diameter = 0.0;
    }
  }
  // A header without a readable number leaves 0 and ends here too. The surface has not been
  // touched yet, so a rejected file leaves it as it was.
  if (!(diameter >= 2.0 && diameter <= 8.0)) {
    ErrorBox(L"Scan size is inappropriate", L"Error");
    return 0;
  }

  // Diameter in mm to radius in µm: 6.00 becomes 3000. It must be set before the loop, which
  // divides by it.
  m_r = diameter * 500.0;
  for (size_t k = 1; k < lines.size(); ++k) {
    const char* p = lines[k].c_str();
    const char* end = p + lines[k].size();
    long number = 0;
    // Blank lines and lines without a valid term number are skipped. Terms the file does not list
    // keep their values, and of a repeated term the last line counts.
    if (!ReadInt(p, end, number) || number < 0 || number >= ZERNIKE_TERMS) continue;
    double value = 0.0;
    if (!ReadDouble(p, end, value)) value = 0.0;
    // The inverse of GetCoefficient.
    m_c[number] = g_ZernikeNorm[number] * value / m_r;
  }
  return 1;
}
