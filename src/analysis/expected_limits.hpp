// The expected upper limits: the limit's quantiles over counts drawn from the
// background alone.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/model.hpp"

namespace analysis {

/// The quantiles of the expected limit, bands -2 .. 2.
inline constexpr std::array<double, 5> expected_quantiles = {0.02275, 0.1587, 0.5, 0.8413, 0.97725};

/// One expected limit: the count at the quantile and its upper limit.
struct expected_point {
  std::int64_t Nm = 0;
  double limit = 0.0;
};

/// The smallest count n with P(I <= n) >= p for the background count I (its
/// prior predictive), 0 < p < 1.
std::int64_t background_count_quantile(const background_prior& b, double p);

/// P(I <= n) for the background count.
double background_count_cdf(const background_prior& b, std::int64_t n);

/// The upper limits at `confidence` at each of expected_quantiles of the
/// count: the limit rises with the count, so its quantile is the limit at the
/// count's quantile.
std::array<expected_point, 5> expected_limits(const background_prior& b, const prior& eff,
                                              double confidence);

}  // namespace analysis
