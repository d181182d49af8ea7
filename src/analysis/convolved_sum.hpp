// The sums the posterior is built from: a signal count J's law times the
// background count's law at Nm - j, over j.  They run from J's largest term
// within 0 .. reach outwards, by the ratio of consecutive terms.  For the
// Poisson law, and the negative binomial of shape r >= 1, that ratio falls as
// j grows: once it is rho < 1 going out, the terms left are below a geometric
// series, and the law they multiply is at most 1 (the background law is
// divided by its value at Nm, its largest cumulative value), so the rest of
// the sum is at most term * rho / (1 - rho).  A sum stops when that bound is
// below 2^-60 of the sum so far.  Terms past the reach multiply a law below
// 1e-60 and weights summing to at most 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "analysis/background_counts.hpp"

namespace analysis {

inline constexpr double negligible_share = 0x1p-60;
// The background law below this is left out of every sum.
inline constexpr double negligible_law = 1e-60;

/// The largest j whose term in a sum over `counts` is not negligible: Nm - j
/// the least count whose cdf reaches negligible_law.
inline std::size_t convolution_reach(const count_law& counts) {
  const auto first_counted = std::lower_bound(counts.cdf.begin(), counts.cdf.end(), negligible_law);
  return std::size_t(counts.cdf.end() - first_counted) - 1;
}

/// Sum over j = 0 .. last of w_j law[K - j], K = law.size() - 1, from
/// w_j0 = w0, w_{j+1} = w_j up(j).  `ratios_fall`: up(j) falls as j grows,
/// so both directions may stop early.
template <class Up>
double convolved(const std::vector<double>& law, std::size_t last, std::size_t j0, double w0, Up up,
                 bool ratios_fall) {
  const std::size_t K = law.size() - 1;
  if (!(w0 > 0.0)) return 0.0;
  double sum = w0 * law[K - j0];
  double w = w0;
  for (std::size_t j = j0; j < last; ++j) {
    const double rho = up(j);
    w *= rho;
    sum += w * law[K - j - 1];
    if (w == 0.0) break;
    if (ratios_fall && rho < 1.0 && w * rho <= negligible_share * (1.0 - rho) * sum) break;
  }
  w = w0;
  for (std::size_t j = j0; j > 0; --j) {
    const double rho = 1.0 / up(j - 1);
    w *= rho;
    sum += w * law[K - j + 1];
    if (w == 0.0) break;
    if (ratios_fall && rho < 1.0 && w * rho <= negligible_share * (1.0 - rho) * sum) break;
  }
  return sum;
}

}  // namespace analysis
