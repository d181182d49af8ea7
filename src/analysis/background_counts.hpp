// The law of the background count: I ~ Poisson(b) with b drawn from its
// prior (the prior predictive of the background alone).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/model.hpp"

namespace analysis {

/// P(I = m) and P(I <= m) for m = 0 .. Nm, each divided by P(I <= Nm): the
/// posterior needs them only up to one common factor, which keeps them in the
/// double range however far Nm lies in the count's tail.  cdf[Nm] is 1.
struct count_law {
  std::vector<double> pmf;
  std::vector<double> cdf;
};

/// The count law for the background `b` up to Nm.  Known, gamma and sideband
/// backgrounds by the ratio of consecutive Poisson or negative-binomial
/// terms; normal ones by the recurrence of the truncated normal's moments;
/// log-normal ones by the saddle point of each count, with the integral
/// around it interpolated between quadratures and checked against them.
count_law background_count_law(const background_prior& b, std::int64_t Nm);

/// Cuts `law`, a law up to a larger count, to the law up to Nm, whose cdf[Nm]
/// is not far below 1 (a quantile of the count, not deep in its lower tail):
/// its first Nm + 1 terms divided by cdf[Nm], in place.  The terms left out
/// of `law` below 2^-1022 of its largest stay negligible beside cdf[Nm].
void cut_counts(count_law& law, std::int64_t Nm);

/// log P(I = m) for a normal (truncated at 0) or log-normal prior with sd > 0,
/// by quadrature over b around the integrand's mode: the laws' independent
/// check.  Exact to a few ulp of its own size, so far in the count's tail
/// (log P near -1e5) to some 1e-10 absolute.
double log_mixed_poisson(const prior& b, std::int64_t m);

}  // namespace analysis
