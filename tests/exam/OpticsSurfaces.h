// Surfaces for the optics tests, given by normalised coefficients in µm.
#pragma once

#include "exam/ZernikeSurface.h"

#include <random>
#include <utility>
#include <vector>

namespace optics_test {

inline CZernikeSurface MakeSurface(double radius, const std::vector<std::pair<int, double>>& terms)
{
  CZernikeSurface s;
  s.m_r = radius;
  for (auto [j, a] : terms) s.m_c[j] = a * g_ZernikeNorm[j] / radius;
  return s;
}

// Terms 1..44 drawn from [-scale, scale] µm.
inline CZernikeSurface RandomSurface(double radius, unsigned seed, double scale)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coefficient(-scale, scale);
  std::vector<std::pair<int, double>> terms;
  for (int j = 1; j < ZERNIKE_TERMS; ++j) terms.push_back({j, coefficient(random)});
  return MakeSurface(radius, terms);
}

}  // namespace optics_test
