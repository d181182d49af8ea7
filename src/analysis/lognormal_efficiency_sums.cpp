#include "analysis/lognormal_efficiency_sums.hpp"

#include <algorithm>
#include <boost/math/constants/constants.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

#include "analysis/convolved_sum.hpp"
#include "analysis/poisson_convolution.hpp"
#include "analysis/quadrature_rules.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

namespace {

// The flat parts' bounds in Boost's double evaluation: as good as they need
// be, and it leaves the long double ones used by the sums' first terms to
// themselves (shared, the compiler stops inlining them: 20 % slower sums).
using in_double = exact::math_policy_in_double;

constexpr unsigned quadrature_depth = 15;
// log eps is normal: beyond 12 standard deviations lies a mass of 4e-33, and
// the integrands are at most 1 while every tail solved for is at least 1e-4.
constexpr double normal_reach = 12.0;
// Where the tail's sum is within this of 1 or of 0 it is taken as 1 or 0: the
// tail and the density then move by at most 2e-25, against tails of at least
// 5e-5 and densities of the same order over the posterior's scale.
constexpr double flat_share = 1e-25;
// Steps of the bisections for the flat parts' ends, in log x over at most
// 150: ends within a factor e^0.003 of the least ones.
constexpr int end_steps = 16;
// The tail's sum at the posterior's scale (about its value at the bound on the
// scale used without a log-normal efficiency, for no background).
constexpr double scale_level = 1e-3;
// Sums of fewer terms cost less than a series and the building of it.
constexpr std::size_t series_reach = 32;

double standard_normal_cdf(double z) {
  return boost::math::erfc(-z * boost::math::constants::one_div_root_two<double>(),
                           exact::math_policy()) /
         2.0;
}

// The integral of the standard normal density times f over [a, b], in two
// halves: over the whole +-12, 61 points for each half meet the tolerance
// where the whole needs a split anyway.
template <class F>
double normal_expectation(F f, double a = -normal_reach, double b = normal_reach) {
  if (!(a < b)) return 0.0;
  auto g = [&](double z) { return std::exp(-z * z / 2.0) * 0.39894228040143267794 * f(z); };
  using rule = boost::math::quadrature::gauss_kronrod<double, 61, exact::math_policy>;
  const double mid = a + (b - a) / 2.0;
  return rule::integrate(g, a, mid, quadrature_depth, quadrature_tolerance) +
         rule::integrate(g, mid, b, quadrature_depth, quadrature_tolerance);
}

}  // namespace

lognormal_efficiency_sums::lognormal_efficiency_sums(const count_law& counts, std::size_t reach,
                                                     const prior& eff)
    : counts_(counts), reach_(reach) {
  const double s2 = std::log1p((eff.sd / eff.mean) * (eff.sd / eff.mean));
  sigma_ = std::sqrt(s2);
  mu_ = std::log(eff.mean) - s2 / 2.0;
  bound_ranges();
  if (reach_ >= series_reach) tail_series_ = interpolated(counts_.cdf, reach_, x_lo_, x_hi_, true);
  // Where the tail's sum falls to scale_level: far nearer the limits than the
  // bound used without a log-normal efficiency when the background lies far
  // above Nm.
  double lo = x_lo_;
  double hi = x_hi_;
  for (int step = 0; step < end_steps; ++step) {
    const double mid = std::sqrt(lo * hi);
    (tail_sum(mid) <= scale_level ? hi : lo) = mid;
  }
  scale_ = hi / eff.mean;
}

// T(x) = poisson_sum(cdf, x) falls from 1 at x = 0.  Above x_hi_ it is at
// most T(x_hi_) <= flat_share.  Below x_lo_, 1 - T(x) is at most
// U(x) = sum over j <= reach of Poisson(j | x) (1 - cdf[Nm - j]) + P(J > reach),
// which rises with x, and U(x_lo_) <= flat_share; U(x) <= P(J > 0) <= x puts
// x_lo_ at least at flat_share.  The density's sum D = -T' is at most T (the
// pmf is at most the cdf) above x_hi_, and below x_lo_ - 1 e^x D(x) (a series
// in x of positive terms) rises, so D(x) (1 - 1/e) <= integral of D over
// [x, x + 1] <= 1 - T(x_lo_): D(x) <= 1.6 flat_share.
void lognormal_efficiency_sums::bound_ranges() {
  const std::size_t K = counts_.pmf.size() - 1;
  complement_.assign(K + 1, 0.0);
  for (std::size_t m = K; m > 0; --m) complement_[m - 1] = complement_[m] + counts_.pmf[m];
  auto T = [&](double x) { return poisson_sum(counts_.cdf, reach_, x) + negligible_law; };
  // P(J > reach) <= x^(reach + 1) / (reach + 1)!, taken below x = 1 where
  // Boost's gamma_p overflows inside for a large reach.
  const double n = double(reach_) + 1.0;
  // No background count can fall below Nm when there is no background: the
  // complement is 0 throughout, a sum that never stops early.
  const bool complement_vanishes = complement_.front() == 0.0;
  auto U = [&](double x) {
    return (complement_vanishes ? 0.0 : poisson_sum(complement_, reach_, x)) +
           (x < 1.0 ? std::exp(n * std::log(x) - boost::math::lgamma(n + 1.0, in_double()))
                    : boost::math::gamma_p(n, x, in_double()));
  };
  // T(x) <= P(J <= reach) + negligible_law at any x.
  double hi = exact::with_iteration_failures_rethrown(
      "boost::math::gamma_q_inv<%1%>(%1%, %1%)",
      [&] { return boost::math::gamma_q_inv(n, flat_share / 2.0, in_double()); });
  double lo = flat_share;
  for (int step = 0; step < end_steps; ++step) {
    const double mid = std::sqrt(lo * hi);
    (T(mid) <= flat_share ? hi : lo) = mid;
  }
  x_hi_ = hi;
  lo = flat_share;
  for (int step = 0; step < end_steps; ++step) {
    const double mid = std::sqrt(lo * hi);
    (U(mid) <= flat_share ? lo : hi) = mid;
  }
  x_lo_ = lo;
  density_lo_ = x_lo_ > 1.0 ? x_lo_ - 1.0 : 0.0;
}

double lognormal_efficiency_sums::tail_sum(double x) const {
  return tail_series_.empty() ? poisson_sum(counts_.cdf, reach_, x) : tail_series_(x);
}

const log_series& lognormal_efficiency_sums::density_series() const {
  std::call_once(density_built_, [this] {
    if (reach_ >= series_reach) {
      density_series_ = interpolated(counts_.pmf, reach_, density_lo_, x_hi_, false);
    }
  });
  return density_series_;
}

double lognormal_efficiency_sums::density_sum(double x) const {
  const log_series& series = density_series();
  return series.empty() ? poisson_sum(counts_.pmf, reach_, x) : series(x);
}

double lognormal_efficiency_sums::tail(double S) const {
  // E[T(eps S) / eps] / E[1 / eps]: the weight 1/eps shifts log eps's mean by
  // -sigma^2.  T is 1 below z_lo and 0 above z_hi.
  const double shifted = mu_ - sigma_ * sigma_;
  auto z_of = [&](double x) {
    return std::clamp((std::log(x / S) - shifted) / sigma_, -normal_reach, normal_reach);
  };
  const double z_lo = z_of(x_lo_);
  return standard_normal_cdf(z_lo) +
         normal_expectation([&](double z) { return tail_sum(std::exp(shifted + sigma_ * z) * S); },
                            z_lo, z_of(x_hi_));
}

double lognormal_efficiency_sums::density(double S) const {
  // 1 / E[1 / eps] = exp(mu - sigma^2 / 2).
  const double factor = std::exp(mu_ - sigma_ * sigma_ / 2.0);
  if (S == 0.0) return factor * counts_.pmf.back();
  auto z_of = [&](double x) {
    if (x == 0.0) return -normal_reach;
    return std::clamp((std::log(x / S) - mu_) / sigma_, -normal_reach, normal_reach);
  };
  return factor *
         normal_expectation([&](double z) { return density_sum(std::exp(mu_ + sigma_ * z) * S); },
                            z_of(density_lo_), z_of(x_hi_));
}

}  // namespace analysis
