// Interpolation at the Chebyshev points cos(pi j / N): the coefficients of
// the series through values there, by a direct cosine sum (the transforms
// here have at most 33 points, where an FFT would gain nothing).
#pragma once

#include <cstddef>

namespace analysis {

/// Every N of the points divides this.
inline constexpr std::size_t chebyshev_points_max = 32;

/// cos(pi m / 32) for any m >= 0: the point j of N is
/// chebyshev_cosine(j * 32 / N), and the odd m lie between those of N = 32.
double chebyshev_cosine(std::size_t m);

/// c_0 .. c_N, as Boost's chebyshev_clenshaw_recurrence takes them (c_0
/// doubled), of the polynomial through f[j * stride] at cos(pi j / N),
/// j = 0 .. N, with N dividing chebyshev_points_max.
void chebyshev_coefficients(const double* f, std::size_t N, std::size_t stride, double* c);

}  // namespace analysis
