/*
 * Evaluates the posterior's tail and density sums over a gamma efficiency. Each is one negative
 * binomial sum: over the count law's cdf with shape a - 1, or over its pmf with shape a. The sum
 * runs outward from the negative binomial's mode through the shared convolved helper.
 */
#include "analysis/gamma_efficiency_sums.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/convolved_sum.hpp"
#include "analysis/count_terms.hpp"

namespace analysis {

gamma_efficiency_sums::gamma_efficiency_sums(const count_law& counts, std::size_t reach,
                                             const prior& eff)
    : counts_(counts), reach_(reach), a_(shape_of(eff)), c_(a_ / eff.mean) {}

double gamma_efficiency_sums::tail(double S) const {
  return negative_binomial_sum(counts_.cdf, a_ - 1.0, S);
}

double gamma_efficiency_sums::density(double S) const {
  return (a_ - 1.0) / c_ * negative_binomial_sum(counts_.pmf, a_, S);
}

double gamma_efficiency_sums::negative_binomial_sum(const std::vector<double>& law, double r,
                                                    double S) const {
  const std::size_t K = law.size() - 1;
  // With S = 0 the negative binomial puts all its mass at j = 0, leaving only law[K].
  if (S == 0.0) return law[K];
  const negative_binomial_odds odds = odds_of(S);
  const double s = odds.s;
  const double p = std::isfinite(s) ? s / (1.0 + s) : 1.0;  // 1 - q
  // The mode of NB(r) is (r - 1) s, capped at reach; for r <= 1 it is 0.
  const std::size_t j0 = mode_within(r > 1.0 ? (r - 1.0) * s : 0.0, reach_);
  // Each term after the mode is the previous one times (j + r) p / (j + 1).
  return convolved(
      law, reach_, j0, negative_binomial_pmf(r, odds, j0),
      [r, p](std::size_t j) { return (double(j) + r) * p / double(j + 1); }, r >= 1.0);
}

negative_binomial_odds gamma_efficiency_sums::odds_of(double S) const {
  const double s = S / c_;
  // Past the largest double (a signal near it over a rate below 1) only
  // log(1 + s) is needed, for q^r.
  return {s, std::isfinite(s) ? std::log1p(s) : std::log(S) - std::log(c_)};
}

}  // namespace analysis
