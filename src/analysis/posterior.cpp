/*
 * Evaluates the signal posterior's tail and density in one of three ways, chosen once in the
 * constructor: a Poisson convolution at the efficiency's mean for a known efficiency, or the gamma
 * or log-normal efficiency sums built on the stored count law. The constructor also sets the scale
 * where limit searches start. tail and density dispatch on which sums exist, and an infinite
 * signal makes tail throw.
 */
#include "analysis/posterior.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/convolved_sum.hpp"
#include "analysis/poisson_convolution.hpp"

namespace analysis {

posterior::posterior(const model& m) : posterior(m, background_count_law(m.b, m.Nm)) {}

// reach_ reads counts_ after the move, which the member order (counts_ before reach_) allows.
posterior::posterior(const model& m, count_law counts)
    : Nm_(m.Nm), counts_(std::move(counts)), reach_(convolution_reach(counts_)), eff_(m.eff) {
  // An efficiency whose (sd / mean)^2 is below the least normal double moves
  // the posterior by a relative (sd / mean)^2 times moments of the count,
  // far below rounding: it is its mean, where the gamma's shape and rate and
  // the log-normal's sigma would overflow or vanish.
  const double ratio = eff_.sd / eff_.mean;
  // A gamma shape that overflows relative to the mean also falls back to a known efficiency.
  if (ratio * ratio < std::numeric_limits<double>::min() ||
      (eff_.shape == prior_shape::gamma &&
       !std::isfinite(gamma_efficiency_sums::shape_of(eff_) / eff_.mean))) {
    eff_.sd = 0.0;
  }
  if (eff_.sd > 0.0 && eff_.shape == prior_shape::gamma) {
    sums_.emplace<gamma_efficiency_sums>(counts_, reach_, eff_);
  } else if (eff_.sd > 0.0) {
    scale_ = sums_.emplace<lognormal_efficiency_sums>(counts_, reach_, eff_).scale();
    // The log-normal sums supply their own scale, so the generic one below is skipped.
    return;
  }
  // The count plus three standard deviations, over the mean efficiency: Nm = 3, eff = 0.5 gives (4
  // + 3 * 2) / 0.5 = 20.
  scale_ = (double(Nm_) + 1.0 + 3.0 * std::sqrt(double(Nm_) + 1.0)) / eff_.mean;
}

void posterior::refuse_beyond_range() const {
  const double largest = std::numeric_limits<double>::max();
  char text[320];
  // A gamma efficiency's message adds its shape, since the tail then falls only as s^-(a - 1).
  if (const auto* gamma = std::get_if<gamma_efficiency_sums>(&sums_)) {
    const double a = gamma->shape();
    std::snprintf(text, sizeof text,
                  "effect_limit: the limit lies beyond the largest double, %.3g: the posterior's "
                  "tail is still %.3g there, as a gamma efficiency with eff_sd/eff = %.9g (shape "
                  "(eff/eff_sd)^2 = 1 + %.3g) makes it fall only as s^-%.3g",
                  largest, tail(largest), eff_.sd / eff_.mean, a - 1.0, a - 1.0);
  } else {
    std::snprintf(text, sizeof text,
                  "effect_limit: the limit lies beyond the largest double, %.3g: the posterior's "
                  "tail is still %.3g there",
                  largest, tail(largest));
  }
  throw std::domain_error(text);
}

double posterior::tail(double S) const {
  // At 0 the tail is exactly 1, without evaluating any sum.
  if (S == 0.0) return 1.0;
  if (std::isinf(S)) refuse_beyond_range();
  if (const auto* gamma = std::get_if<gamma_efficiency_sums>(&sums_)) return gamma->tail(S);
  if (const auto* lognormal = std::get_if<lognormal_efficiency_sums>(&sums_)) {
    return lognormal->tail(S);
  }
  return poisson_sum(counts_.cdf, reach_, eff_.mean * S);
}

double posterior::density(double S) const {
  if (std::isinf(S)) return 0.0;
  if (const auto* gamma = std::get_if<gamma_efficiency_sums>(&sums_)) return gamma->density(S);
  if (const auto* lognormal = std::get_if<lognormal_efficiency_sums>(&sums_)) {
    return lognormal->density(S);
  }
  // The tail's argument is eff * S, so its derivative in S carries the factor eff_.mean.
  return eff_.mean * poisson_sum(counts_.pmf, reach_, eff_.mean * S);
}

}  // namespace analysis
