// The posterior of the signal s for one measurement, as its upper tail and
// its density, from which every limit and interval is solved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "analysis/background_counts.hpp"
#include "analysis/model.hpp"
#include "analysis/negative_binomial_law.hpp"

namespace analysis {

/// The signal's posterior under a flat prior on s >= 0.  With n = Nm + 1 and
/// Q the regularised upper incomplete gamma function,
///   tail(S)    = E[Q(n, b + eps S) / eps] / E[Q(n, b) / eps]   (1 - C(S)),
///   density(S) = E[Poisson(Nm | b + eps S)] / E[Q(n, b) / eps]  (-tail'(S)).
/// Writing Q(n, b + x) = P(I + J <= Nm) for independent counts I ~ Poisson(b)
/// and J ~ Poisson(x), each is a sum over j of J's law times the background
/// count's law at Nm - j.  Over a gamma efficiency (shape a, rate c) J's law
/// weighted by 1/eps is (c / (a - 1)) NegativeBinomial(a - 1, c / (c + S)),
/// and unweighted NegativeBinomial(a, c / (c + S)): both in closed form,
/// started at their mode by Loader's form, which holds as a grows without
/// bound.  Near a = 1 the tail falls only as S^(1 - a): a limit beyond the
/// largest double is refused (std::domain_error) when the search reaches it.
/// A log-normal efficiency is integrated by quadrature over z = (log eps -
/// mu) / sigma of the sums H(x) above at x = eps S: H is a fixed function of
/// x for one posterior, so log H is interpolated once, and the quadrature
/// covers only the x range where the tail's sum is neither 1 nor 0.
class posterior {
 public:
  explicit posterior(const model& m);
  /// The same with the background count law up to m.Nm given, as
  /// background_count_law(m.b, m.Nm) or leading_counts give it.
  posterior(const model& m, count_law counts);

  /// The count law back, the posterior spent: its storage serves the next.
  count_law take_counts() && { return std::move(counts_); }

  /// 1 - C(S), for S >= 0: 1 at 0, falling to 0.  At S = infinity, where the
  /// search for a limit arrives only when the limit lies beyond the largest
  /// double, it throws std::domain_error with the tail's value there.
  double tail(double S) const;
  /// The posterior density at S >= 0 (0 at infinity).
  double density(double S) const;
  /// A signal of the posterior's scale, where the search for a limit starts.
  double scale() const { return scale_; }

 private:
  // Sum over j of J's law (Poisson of mean x, or the negative binomial
  // NB(r, q)) times law[Nm - j].
  double poisson_sum(const std::vector<double>& law, double x) const;
  double negative_binomial_sum(const std::vector<double>& law, double r, double S) const;
  negative_binomial_odds odds_of(double S) const;
  [[noreturn]] void refuse_beyond_range() const;

  /// H on [ends.front(), ends.back()] as exp of a Chebyshev series of
  /// series_terms terms on each piece [ends[i], ends[i + 1]]; no pieces where
  /// the interpolation failed.
  static constexpr std::size_t series_terms = 33;  // chebyshev_points_max + 1
  struct log_series {
    std::vector<double> ends;
    std::vector<double> c;             // series_terms per piece
    std::vector<std::size_t> lengths;  // of each piece's series, its last terms negligible
    bool empty() const { return c.empty(); }
    double operator()(double x) const;
  };
  void bound_log_normal_ranges();
  log_series interpolated(const std::vector<double>& law, double lo, double hi,
                          bool near_one_matters) const;
  double tail_sum(double x) const;
  double density_sum(double x) const;
  const log_series& density_series() const;

  std::int64_t Nm_;
  count_law counts_;
  std::size_t reach_ = 0;  // terms j > reach_ of every sum are negligible
  prior eff_;
  double a_ = 0.0;  // gamma efficiency: shape and rate
  double c_ = 0.0;
  double mu_ = 0.0;  // log-normal efficiency: parameters of log eps
  double sigma_ = 0.0;
  double scale_ = 1.0;
  // Log-normal efficiency: below x_lo_ the tail's sum is 1 and above x_hi_ it
  // is 0 within flat_share; the density's sum is negligible outside
  // [density_lo_, x_hi_].
  std::vector<double> complement_;  // 1 - cdf, from the pmf
  double x_lo_ = 0.0;
  double x_hi_ = 0.0;
  double density_lo_ = 0.0;
  log_series tail_series_;
  mutable std::once_flag density_built_;
  mutable log_series density_series_;
};

}  // namespace analysis
