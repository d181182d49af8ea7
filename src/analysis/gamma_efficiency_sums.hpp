// The posterior's sums over a gamma efficiency, in closed form: the signal
// count's law mixed over the efficiency is a negative binomial.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/background_counts.hpp"
#include "analysis/model.hpp"
#include "analysis/negative_binomial_law.hpp"

namespace analysis {

/// Over a gamma efficiency (shape a = (mean / sd)^2 > 1, rate c = a / mean)
/// J's law weighted by 1/eps is (c / (a - 1)) NegativeBinomial(a - 1, c / (c
/// + S)), and unweighted NegativeBinomial(a, c / (c + S)), each started at its
/// mode by Loader's form, which holds as a grows without bound.  Near a = 1
/// the tail falls only as S^(1 - a).  Holds `counts` by reference: it must
/// outlive the sums.
class gamma_efficiency_sums {
 public:
  gamma_efficiency_sums(const count_law& counts, std::size_t reach, const prior& eff);

  /// E[Q(n, b + eps S) / eps] / E[Q(n, b) / eps] for S > 0 (see posterior).
  double tail(double S) const;
  /// E[Poisson(Nm | b + eps S)] / E[Q(n, b) / eps], for finite S >= 0.
  double density(double S) const;
  /// The shape a.
  double shape() const { return a_; }
  /// The shape (mean / sd)^2 of a gamma prior with sd > 0.
  static double shape_of(const prior& eff) { return (eff.mean / eff.sd) * (eff.mean / eff.sd); }

 private:
  // Sum over j of NB(r, c / (c + S)) at j times law[Nm - j].
  double negative_binomial_sum(const std::vector<double>& law, double r, double S) const;
  negative_binomial_odds odds_of(double S) const;

  const count_law& counts_;
  std::size_t reach_;
  double a_;
  double c_;
};

}  // namespace analysis
