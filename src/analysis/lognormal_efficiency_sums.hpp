// The posterior's sums over a log-normal efficiency: a quadrature over the
// efficiency of the Poisson convolution, interpolated once per posterior.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "analysis/background_counts.hpp"
#include "analysis/log_series.hpp"
#include "analysis/model.hpp"

namespace analysis {

/// The expectations over z = (log eps - mu) / sigma of the sums H(x) at
/// x = eps S (poisson_sum of the cdf for the tail, of the pmf for the
/// density): H is a fixed function of x for one posterior, so log H is
/// interpolated once, and the quadrature covers only the x range where the
/// tail's sum is neither 1 nor 0.  Holds `counts` by reference: it must
/// outlive the sums.  Thread-safe: the density's series is built once, at
/// its first use.
class lognormal_efficiency_sums {
 public:
  /// For eff.sd > 0 with (sd / mean)^2 a normal double.
  lognormal_efficiency_sums(const count_law& counts, std::size_t reach, const prior& eff);

  /// E[Q(n, b + eps S) / eps] / E[Q(n, b) / eps], for finite S > 0 (see
  /// posterior).
  double tail(double S) const;
  /// E[Poisson(Nm | b + eps S)] / E[Q(n, b) / eps], for finite S >= 0.
  double density(double S) const;
  /// A signal of the posterior's scale: where the tail's sum at the
  /// efficiency's mean falls to 1e-3.
  double scale() const { return scale_; }

 private:
  void bound_ranges();
  double tail_sum(double x) const;
  double density_sum(double x) const;
  const log_series& density_series() const;

  const count_law& counts_;
  std::size_t reach_;
  double mu_;  // parameters of log eps
  double sigma_;
  double scale_ = 1.0;
  // Below x_lo_ the tail's sum is 1 and above x_hi_ it is 0 within
  // flat_share; the density's sum is negligible outside [density_lo_, x_hi_].
  std::vector<double> complement_;  // 1 - cdf, from the pmf
  double x_lo_ = 0.0;
  double x_hi_ = 0.0;
  double density_lo_ = 0.0;
  log_series tail_series_;
  mutable std::once_flag density_built_;
  mutable log_series density_series_;
};

}  // namespace analysis
