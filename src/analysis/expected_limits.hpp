// The expected upper limits: the limit's quantiles over counts drawn from the
// background alone.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/model.hpp"

namespace analysis {

/// The levels of the expected limit's bands -2 .. 2: the standard normal
/// distribution function at -2, -1, 0, 1, 2 (Phi(-2) = 0.0227501319...,
/// Phi(-1) = 0.158655253...), each the double nearest the exact value.
inline constexpr std::array<double, 5> expected_quantiles = {
    0.02275013194817921, 0.15865525393145705, 0.5, 0.8413447460685429, 0.9772498680518208};

/// One expected limit: the count at the quantile and its upper limit.
struct expected_point {
  std::int64_t Nm = 0;
  double limit = 0.0;
};

/// The counts at each of expected_quantiles for the background count I (its
/// prior predictive): for each level p the smallest n with P(I <= n) >= p.
/// Throws std::domain_error when the top one exceeds max_count (>= 0): first
/// from a bound on P(I <= max_count) by the prior's own distribution function
/// (a few special functions, whatever the background), so that any work
/// growing with the counts is bounded by max_count.
std::array<std::int64_t, 5> background_count_quantiles(const background_prior& b,
                                                       std::int64_t max_count);

/// P(I <= n) for the background count: closed forms for known, gamma and
/// sideband backgrounds, one quadrature over the prior for normal and
/// log-normal ones.
double background_count_cdf(const background_prior& b, std::int64_t n);

/// The upper limits at `confidence` at each of expected_quantiles of the
/// count: the limit rises with the count, so its quantile is the limit at the
/// count's quantile.  Throws as background_count_quantiles.
std::array<expected_point, 5> expected_limits(const background_prior& b, const prior& eff,
                                              double confidence, std::int64_t max_count);

}  // namespace analysis
