// The sums run from J's largest term within 0 .. reach outwards, by the ratio
// of consecutive terms.  For the Poisson law, and the negative binomial of
// shape r >= 1, that ratio falls as j grows: once it is rho < 1 going out, the
// terms left are below a geometric series, and the law they multiply is at
// most 1 (the background law is divided by its value at Nm, its largest
// cumulative value), so the rest of the sum is at most term * rho / (1 - rho).
// A sum stops when that bound is below 2^-60 of the sum so far.  Terms past
// the reach multiply a law below 1e-60 and weights summing to at most 1.
#include "analysis/posterior.hpp"

#include <algorithm>
#include <boost/math/constants/constants.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/chebyshev.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/chebyshev_points.hpp"
#include "analysis/negative_binomial_law.hpp"

namespace analysis {

namespace {

// The flat parts' bounds in Boost's double evaluation: as good as they need
// be, and it leaves the long double ones used by the sums' first terms to
// themselves (shared, the compiler stops inlining them: 20 % slower sums).
using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

constexpr double negligible_share = 0x1p-60;
// The background law below this is left out of every sum.
constexpr double negligible_law = 1e-60;
// e^-x stays a normal double below this x.
constexpr double min_exp_start = 700.0;
constexpr double quadrature_tolerance = 1e-12;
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
// log H is interpolated piecewise within this, a relative error of H a few
// times that of the sums themselves (each term's ratio rounds: some 1e-14
// over hundreds of terms), on at most max_pieces pieces.  Where the tail's
// sum T is near 1, its complement 1 - T decides the lower ends: a piece
// reaching |log T| < 1 is held within max(series_tolerance * least |log T|,
// noise), the noise being 4 ulps times the square root of the number of terms
// in a sum there (about 2 * 12 sd of J's law): 7e-15 for 60 terms, 1e-13 for
// 7000, 7e-11 and 1e-9 of a complement of 1e-4.
constexpr double series_tolerance = 2e-13;
// Sums of fewer terms cost less than a series and the building of it.
constexpr std::size_t series_reach = 32;
constexpr std::size_t max_pieces = 64;

double standard_normal_cdf(double z) {
  return boost::math::erfc(-z * boost::math::constants::one_div_root_two<double>()) / 2.0;
}

// The integral of the standard normal density times f over [a, b], in two
// halves: over the whole +-12, 61 points for each half meet the tolerance
// where the whole needs a split anyway.
template <class F>
double normal_expectation(F f, double a = -normal_reach, double b = normal_reach) {
  if (!(a < b)) return 0.0;
  auto g = [&](double z) { return std::exp(-z * z / 2.0) * 0.39894228040143267794 * f(z); };
  using rule = boost::math::quadrature::gauss_kronrod<double, 61>;
  const double mid = a + (b - a) / 2.0;
  return rule::integrate(g, a, mid, quadrature_depth, quadrature_tolerance) +
         rule::integrate(g, mid, b, quadrature_depth, quadrature_tolerance);
}

// Sum over j = 0 .. last of w_j law[K - j], from w_j0 = w0, w_{j+1} = w_j up(j).
// `ratios_fall`: up(j) falls as j grows, so both directions may stop early.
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

// The gamma prior's shape (mean / sd)^2.
double ratio_shape(const prior& p) {
  return (p.mean / p.sd) * (p.mean / p.sd);
}

std::size_t mode_within(double mode, std::size_t K) {
  if (!(mode > 0.0)) return 0;
  return std::size_t(std::min(std::floor(mode), double(K)));
}

}  // namespace

posterior::posterior(const model& m) : posterior(m, background_count_law(m.b, m.Nm)) {}

posterior::posterior(const model& m, count_law counts)
    : Nm_(m.Nm), counts_(std::move(counts)), eff_(m.eff) {
  const auto first_counted =
      std::lower_bound(counts_.cdf.begin(), counts_.cdf.end(), negligible_law);
  reach_ = std::size_t(counts_.cdf.end() - first_counted) - 1;
  // An efficiency whose (sd / mean)^2 is below the least normal double moves
  // the posterior by a relative (sd / mean)^2 times moments of the count,
  // far below rounding: it is its mean, where the gamma's shape and rate and
  // the log-normal's sigma would overflow or vanish.
  const double ratio = eff_.sd / eff_.mean;
  if (ratio * ratio < std::numeric_limits<double>::min() ||
      (eff_.shape == prior_shape::gamma && !std::isfinite(ratio_shape(eff_) / eff_.mean))) {
    eff_.sd = 0.0;
  }
  if (eff_.sd > 0.0 && eff_.shape == prior_shape::gamma) {
    a_ = ratio_shape(eff_);
    c_ = a_ / eff_.mean;
  } else if (eff_.sd > 0.0) {
    const double s2 = std::log1p((eff_.sd / eff_.mean) * (eff_.sd / eff_.mean));
    sigma_ = std::sqrt(s2);
    mu_ = std::log(eff_.mean) - s2 / 2.0;
    bound_log_normal_ranges();
    if (reach_ >= series_reach) tail_series_ = interpolated(counts_.cdf, x_lo_, x_hi_, true);
    // Where the tail's sum falls to scale_level: far nearer the limits than the
    // bound below when the background lies far above Nm.
    double lo = x_lo_;
    double hi = x_hi_;
    for (int step = 0; step < end_steps; ++step) {
      const double mid = std::sqrt(lo * hi);
      (tail_sum(mid) <= scale_level ? hi : lo) = mid;
    }
    scale_ = hi / eff_.mean;
    return;
  }
  scale_ = (double(Nm_) + 1.0 + 3.0 * std::sqrt(double(Nm_) + 1.0)) / eff_.mean;
}

double posterior::poisson_sum(const std::vector<double>& law, double x) const {
  const std::size_t K = law.size() - 1;
  if (x == 0.0) return law[K];
  auto up = [x](std::size_t j) { return x / double(j + 1); };
  // Where e^-x is a normal double, the terms may start from j = 0: they rise
  // to the mode and fall after it, so none is lost to underflow before it
  // could matter, and the start costs one exponential.
  if (x < min_exp_start) return convolved(law, reach_, 0, std::exp(-x), up, true);
  const std::size_t j0 = mode_within(x, reach_);
  return convolved(law, reach_, j0, boost::math::gamma_p_derivative(double(j0) + 1.0, x), up, true);
}

double posterior::negative_binomial_sum(const std::vector<double>& law, double r, double S) const {
  const std::size_t K = law.size() - 1;
  if (S == 0.0) return law[K];
  const negative_binomial_odds odds = odds_of(S);
  const double s = odds.s;
  const double p = std::isfinite(s) ? s / (1.0 + s) : 1.0;  // 1 - q
  const std::size_t j0 = mode_within(r > 1.0 ? (r - 1.0) * s : 0.0, reach_);
  return convolved(
      law, reach_, j0, negative_binomial_pmf(r, odds, j0),
      [r, p](std::size_t j) { return (double(j) + r) * p / double(j + 1); }, r >= 1.0);
}

negative_binomial_odds posterior::odds_of(double S) const {
  const double s = S / c_;
  // Past the largest double (a signal near it over a rate below 1) only
  // log(1 + s) is needed, for q^r.
  return {s, std::isfinite(s) ? std::log1p(s) : std::log(S) - std::log(c_)};
}

// T(x) = poisson_sum(cdf, x) falls from 1 at x = 0.  Above x_hi_ it is at
// most T(x_hi_) <= flat_share.  Below x_lo_, 1 - T(x) is at most
// U(x) = sum over j <= reach of Poisson(j | x) (1 - cdf[Nm - j]) + P(J > reach),
// which rises with x, and U(x_lo_) <= flat_share; U(x) <= P(J > 0) <= x puts
// x_lo_ at least at flat_share.  The density's sum D = -T' is at most T (the
// pmf is at most the cdf) above x_hi_, and below x_lo_ - 1 e^x D(x) (a series
// in x of positive terms) rises, so D(x) (1 - 1/e) <= integral of D over
// [x, x + 1] <= 1 - T(x_lo_): D(x) <= 1.6 flat_share.
void posterior::bound_log_normal_ranges() {
  const std::size_t K = counts_.pmf.size() - 1;
  complement_.assign(K + 1, 0.0);
  for (std::size_t m = K; m > 0; --m) complement_[m - 1] = complement_[m] + counts_.pmf[m];
  auto T = [&](double x) { return poisson_sum(counts_.cdf, x) + negligible_law; };
  // P(J > reach) <= x^(reach + 1) / (reach + 1)!, taken below x = 1 where
  // Boost's gamma_p overflows inside for a large reach.
  const double n = double(reach_) + 1.0;
  // No background count can fall below Nm when there is no background: the
  // complement is 0 throughout, a sum that never stops early.
  const bool complement_vanishes = complement_.front() == 0.0;
  auto U = [&](double x) {
    return (complement_vanishes ? 0.0 : poisson_sum(complement_, x)) +
           (x < 1.0 ? std::exp(n * std::log(x) - boost::math::lgamma(n + 1.0, in_double()))
                    : boost::math::gamma_p(n, x, in_double()));
  };
  // T(x) <= P(J <= reach) + negligible_law at any x.
  double hi = boost::math::gamma_q_inv(n, flat_share / 2.0, in_double());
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

double posterior::log_series::operator()(double x) const {
  const std::size_t piece =
      std::size_t(std::upper_bound(ends.begin() + 1, ends.end() - 1, x) - ends.begin()) - 1;
  const double lo = ends[piece];
  const double half = (ends[piece + 1] - lo) / 2.0;
  const double t = std::clamp((x - lo - half) / half, -1.0, 1.0);
  return std::exp(boost::math::chebyshev_clenshaw_recurrence(c.data() + piece * series_terms,
                                                             lengths[piece], t));
}

// Each piece is interpolated at the 33 points cos(pi j / 32); the series
// through the even ones must meet the odd ones within series_tolerance, else
// the piece is halved.
posterior::log_series posterior::interpolated(const std::vector<double>& law, double lo, double hi,
                                              bool near_one_matters) const {
  constexpr std::size_t N = series_terms - 1;
  static_assert(N == chebyshev_points_max);
  log_series series{{lo}, {}, {}};
  std::vector<double> pending{hi};  // ends of the pieces still to do, last first
  std::vector<double> f(N + 1);
  std::vector<double> c(N / 2 + 1);
  while (!pending.empty()) {
    const double a = series.ends.back();
    const double b = pending.back();
    const double half = (b - a) / 2.0;
    for (std::size_t j = 0; j <= N; ++j) {
      f[j] = std::log(poisson_sum(law, std::clamp(a + half + half * chebyshev_cosine(j), a, b)));
    }
    chebyshev_coefficients(f.data(), N / 2, 2, c.data());
    double least = 1.0;
    for (const double v : f) least = std::min(least, std::fabs(v));
    // x itself rounds by an ulp, which moves log H by x (log H)': as much
    // again is allowed, the steepest slope between neighbouring points times
    // the largest x, 2 ulps of each.
    double slope = 0.0;
    for (std::size_t j = 0; j < N; ++j) {
      slope =
          std::max(slope, std::fabs(f[j + 1] - f[j]) /
                              (half * std::fabs(chebyshev_cosine(j) - chebyshev_cosine(j + 1))));
    }
    const double terms =
        std::min(double(reach_) + 1.0, (b < min_exp_start ? b : 0.0) + 24.0 * std::sqrt(b) + 24.0);
    const double noise = 4.0 * std::numeric_limits<double>::epsilon() * std::sqrt(terms);
    const double tolerance =
        (near_one_matters ? std::max(series_tolerance * least, noise) : series_tolerance) +
        2.0 * std::numeric_limits<double>::epsilon() * slope * b;
    bool met = true;
    for (std::size_t j = 1; j < N; j += 2) {
      const double error = std::fabs(
          boost::math::chebyshev_clenshaw_recurrence(c.data(), c.size(), chebyshev_cosine(j)) -
          f[j]);
      // Non-finite values (a sum lost to underflow) fail the test too.
      met = met && error <= tolerance;
    }
    if (met) {
      std::vector<double> fine(N + 1);
      chebyshev_coefficients(f.data(), N, 1, fine.data());
      // The last terms, left out, move the series by at most their sum.
      std::size_t length = fine.size();
      for (double dropped = 0.0; length > 2; --length) {
        dropped += std::fabs(fine[length - 1]);
        if (dropped > tolerance / 4.0) break;
      }
      series.lengths.push_back(length);
      series.c.insert(series.c.end(), fine.begin(), fine.end());
      series.ends.push_back(b);
      pending.pop_back();
    } else if (series.ends.size() + pending.size() < max_pieces) {
      pending.push_back(a + half);
    } else {
      return {};
    }
  }
  return series;
}

double posterior::tail_sum(double x) const {
  return tail_series_.empty() ? poisson_sum(counts_.cdf, x) : tail_series_(x);
}

const posterior::log_series& posterior::density_series() const {
  std::call_once(density_built_, [this] {
    if (reach_ >= series_reach) {
      density_series_ = interpolated(counts_.pmf, density_lo_, x_hi_, false);
    }
  });
  return density_series_;
}

double posterior::density_sum(double x) const {
  const log_series& series = density_series();
  return series.empty() ? poisson_sum(counts_.pmf, x) : series(x);
}

void posterior::refuse_beyond_range() const {
  const double largest = std::numeric_limits<double>::max();
  char text[320];
  if (eff_.sd > 0.0 && eff_.shape == prior_shape::gamma) {
    std::snprintf(text, sizeof text,
                  "effect_limit: the limit lies beyond the largest double, %.3g: the posterior's "
                  "tail is still %.3g there, as a gamma efficiency with eff_sd/eff = %.9g (shape "
                  "(eff/eff_sd)^2 = 1 + %.3g) makes it fall only as s^-%.3g",
                  largest, tail(largest), eff_.sd / eff_.mean, a_ - 1.0, a_ - 1.0);
  } else {
    std::snprintf(text, sizeof text,
                  "effect_limit: the limit lies beyond the largest double, %.3g: the posterior's "
                  "tail is still %.3g there",
                  largest, tail(largest));
  }
  throw std::domain_error(text);
}

double posterior::tail(double S) const {
  if (S == 0.0) return 1.0;
  if (std::isinf(S)) refuse_beyond_range();
  if (eff_.sd == 0.0) return poisson_sum(counts_.cdf, eff_.mean * S);
  if (eff_.shape == prior_shape::gamma) return negative_binomial_sum(counts_.cdf, a_ - 1.0, S);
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

double posterior::density(double S) const {
  if (std::isinf(S)) return 0.0;
  if (eff_.sd == 0.0) return eff_.mean * poisson_sum(counts_.pmf, eff_.mean * S);
  if (eff_.shape == prior_shape::gamma) {
    return (a_ - 1.0) / c_ * negative_binomial_sum(counts_.pmf, a_, S);
  }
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
