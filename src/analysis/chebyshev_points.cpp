/*
 * Chebyshev coefficients of a function sampled at the N + 1 points cos(pi j / N), with every
 * cosine read from one table of multiples of pi / chebyshev_points_max, built once on first use
 * and shared by all calls.
 */
#include "analysis/chebyshev_points.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace analysis {

namespace {

constexpr std::size_t cosine_count = 2 * chebyshev_points_max;

// cos(pi m / max) repeats every 2 * max, so these entries cover a whole period.
std::array<double, cosine_count> cosines() {
  std::array<double, cosine_count> c{};
  for (std::size_t m = 0; m < c.size(); ++m) {
    c[m] = std::cos(std::numbers::pi * double(m) / double(chebyshev_points_max));
  }
  return c;
}

}  // namespace

double chebyshev_cosine(std::size_t m) {
  static const std::array<double, cosine_count> table = cosines();
  return table[m % cosine_count];
}

void chebyshev_coefficients(const double* f, std::size_t N, std::size_t stride, double* c) {
  const std::size_t step = chebyshev_points_max / N;
  const double first = f[0];
  const double last = f[N * stride];
  for (std::size_t k = 0; k <= N; ++k) {
    // The two end samples weigh half, and cos(pi k) = (-1)^k gives the last one its sign.
    double sum = (first + (k % 2 == 0 ? last : -last)) / 2.0;
    for (std::size_t j = 1; j < N; ++j) {
      // cos(pi j k / N) is reduced by its period 2N and scaled by step; this lands on the right
      // entry only when N divides chebyshev_points_max.
      sum += f[j * stride] * chebyshev_cosine((j * k) % (2 * N) * step);
    }
    c[k] = 2.0 * sum / double(N);
  }
  c[N] /= 2.0;
}

}  // namespace analysis
