#include "foundation/MatrixAlgebra.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

Matrix<double> Make(int rows, int cols, std::vector<double> values)
{
  Matrix<double> m;
  m.Create(rows, cols, values.data());
  return m;
}

void ExpectMatrix(const Matrix<double>& m, int rows, int cols, const std::vector<double>& values,
                  double tolerance = 1e-12)
{
  ASSERT_EQ(m.rows, rows);
  ASSERT_EQ(m.cols, cols);
  for (int i = 0; i < rows * cols; ++i) EXPECT_NEAR(m[i], values[i], tolerance) << "element " << i;
}

TEST(MatrixAlgebra, TransposeAndMultiply)
{
  const Matrix<double> a = Make(2, 3, {1, 2, 3, 4, 5, 6});
  Matrix<double> t;
  TransposeMatrix(a, t);
  ExpectMatrix(t, 3, 2, {1, 4, 2, 5, 3, 6});

  Matrix<double> p;
  ASSERT_EQ(MultiplyMatrices(a, t, p), 1);
  ExpectMatrix(p, 2, 2, {14, 32, 32, 77});

  // Mismatched inner sizes leave the previous output as it was.
  EXPECT_EQ(MultiplyMatrices(a, a, p), 0);
  ExpectMatrix(p, 2, 2, {14, 32, 32, 77});
}

TEST(MatrixAlgebra, InverseCases)
{
  struct Case {
    const char* what;
    int rows, cols;
    std::vector<double> a;
    int result;
    std::vector<double> inverse;
  } cases[] = {
      {"row exchange", 2, 2, {0, 1, 1, 0}, 1, {0, 1, 1, 0}},
      {"singular", 2, 2, {1, 2, 2, 4}, 0, {}},
      {"not square", 2, 3, {1, 2, 3, 4, 5, 6}, 0, {}},
      {"general", 3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0}, 1, {-24, 18, 5, 20, -15, -4, -5, 4, 1}},
      {"zero pivot further down", 3, 3, {0, 0, 1, 0, 1, 0, 1, 0, 0}, 1, {0, 0, 1, 0, 1, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix<double> a = Make(c.rows, c.cols, c.a);
    Matrix<double> out = Make(1, 1, {42});
    EXPECT_EQ(InvertMatrix(a, out), c.result);
    if (c.result)
      ExpectMatrix(out, c.rows, c.cols, c.inverse);
    else
      ExpectMatrix(out, 1, 1, {42});
  }
}

TEST(MatrixAlgebra, InverseOfALargeWellConditionedMatrixRecoversTheIdentity)
{
  const int n = 120;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> u(-1, 1);
  Matrix<double> a;
  ASSERT_EQ(a.Create(n, n), 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = u(random) + (i == j ? n : 0);
  Matrix<double> inv, product;
  ASSERT_EQ(InvertMatrix(a, inv), 1);
  ASSERT_EQ(MultiplyMatrices(a, inv, product), 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) ASSERT_NEAR(product(i, j), i == j ? 1.0 : 0.0, 1e-12);
}

TEST(MatrixAlgebra, LeastSquares)
{
  Matrix<double> x = Make(1, 1, {-7});
  ASSERT_EQ(SolveLeastSquares(Make(3, 1, {1, 1, 1}), x, Make(3, 1, {1, 2, 3})), 1);
  ExpectMatrix(x, 1, 1, {2});

  // A line through four points: y = 1 + 2t exactly.
  ASSERT_EQ(SolveLeastSquares(Make(4, 2, {1, 0, 1, 1, 1, 2, 1, 3}), x, Make(4, 1, {1, 3, 5, 7})), 1);
  ExpectMatrix(x, 2, 1, {1, 2}, 1e-12);

  // Two identical columns: the normal matrix is singular and x keeps its value.
  EXPECT_EQ(SolveLeastSquares(Make(3, 2, {1, 1, 2, 2, 3, 3}), x, Make(3, 1, {1, 2, 3})), 0);
  ExpectMatrix(x, 2, 1, {1, 2}, 1e-12);
}

// The solver skips storing At and (At A)^-1 At but must give what the plain product chain
// gives, bit for bit: fits of stored exams are compared against their saved results.
TEST(MatrixAlgebra, LeastSquaresEqualsTheProductChain)
{
  std::mt19937 random(41);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int shapes[][3] = {{3, 1, 1}, {7, 3, 2}, {360, 2, 1}, {2000, 44, 1}, {500, 20, 3}};
  for (const auto& shape : shapes) {
    const int m = shape[0], k = shape[1], c = shape[2];
    std::vector<double> av((size_t)m * k), bv((size_t)m * c);
    for (double& v : av) v = value(random);
    for (double& v : bv) v = value(random);
    const Matrix<double> a = Make(m, k, av), b = Make(m, c, bv);
    Matrix<double> at, normal, inverse, p, expected, x;
    TransposeMatrix(a, at);
    ASSERT_EQ(MultiplyMatrices(at, a, normal), 1);
    ASSERT_EQ(InvertMatrix(normal, inverse), 1);
    ASSERT_EQ(MultiplyMatrices(inverse, at, p), 1);
    ASSERT_EQ(MultiplyMatrices(p, b, expected), 1);
    ASSERT_EQ(SolveLeastSquares(a, x, b), 1) << m << "x" << k;
    ASSERT_EQ(x.rows, k);
    ASSERT_EQ(x.cols, c);
    for (int i = 0; i < k * c; ++i) EXPECT_EQ(x[i], expected[i]) << m << "x" << k << " " << i;
  }
  // A right side of another height is refused and x kept.
  Matrix<double> x = Make(1, 1, {5});
  EXPECT_EQ(SolveLeastSquares(Make(3, 1, {1, 2, 3}), x, Make(2, 1, {1, 2})), 0);
  ExpectMatrix(x, 1, 1, {5});
}

TEST(MatrixAlgebra, Zoom)
{
  std::vector<double> v(25);
  for (int i = 0; i < 25; ++i) v[i] = i * i * 0.5 + i;
  const Matrix<double> s = Make(5, 5, v);
  Matrix<double> out;
  ZoomMatrix(s, out, 1.0);
  ExpectMatrix(out, 5, 5, v, 0);

  // z = 2 about the centre (2, 2): cell (n, i) reads source ((n - 2) / 2 + 2, (i - 2) / 2 + 2).
  ZoomMatrix(s, out, 2.0);
  EXPECT_EQ(out(2, 2), s(2, 2));
  EXPECT_EQ(out(0, 0), s(1, 1));
  EXPECT_EQ(out(4, 4), s(3, 3));
  const double left = s(1, 2) + (s(2, 2) - s(1, 2)) * 0.5;
  const double right = s(1, 3) + (s(2, 3) - s(1, 3)) * 0.5;
  EXPECT_DOUBLE_EQ(out(1, 3), left + (right - left) * 0.5);

  // z = 0.5 shrinks: the outer cells read beyond the source and become 0.
  ZoomMatrix(s, out, 0.5);
  EXPECT_EQ(out(2, 2), s(2, 2));
  EXPECT_EQ(out(1, 1), s(0, 0));
  EXPECT_EQ(out(0, 0), 0.0);
  EXPECT_EQ(out(4, 2), 0.0);
}

}  // namespace
