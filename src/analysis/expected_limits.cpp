// The counts' quantiles are found in two steps.  First a bound: for any t,
// P(I <= N) = E[Q(N + 1, b)] <= P(b <= t) + Q(N + 1, t), as Q(N + 1, b) falls
// with b; with t some 12 Poisson sds above N the second term is below
// 1e-30, and when the sum stays below the top level the top count exceeds N.
// That costs the prior's distribution function at one point, whatever the
// background.  Past it the prior's mass lies below about t, and every count
// searched is below a bound of the same order, at most N + 1.
#include "analysis/expected_limits.hpp"

#include <algorithm>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/background_counts.hpp"
#include "analysis/credible_limits.hpp"
#include "analysis/quadrature_rules.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

namespace {

constexpr double top_level = expected_quantiles.back();

// Beyond 40 standard deviations a normal density is below e^-800: no prior
// mass that a double can hold lies there.
constexpr double normal_reach = 40.0;

double standard_normal_density(double z) {
  return std::exp(-z * z / 2.0) * 0.39894228040143267794;
}

// P(Z > z) for a standard normal Z.
double normal_upper_tail(double z) {
  return boost::math::erfc(z / std::sqrt(2.0), exact::math_policy()) / 2.0;
}

// The z with P(Z > z) = q, 0 < q < 1.
double normal_upper_quantile(double q) {
  return std::sqrt(2.0) * boost::math::erfc_inv(2.0 * q, exact::math_policy());
}

// Q(a, x).  Below x = 1 with a >= 20, P(a, x) <= x^a / Gamma(a + 1) /
// (1 - x / (a + 1)) < 5e-19, so Q is 1 to the double's last bit; Boost's
// gamma_q overflows inside there for large a (a = 1e4 at x = 1e-10).
double upper_gamma_ratio(double a, double x) {
  if (x < 1.0 && a >= 20.0) return 1.0;
  return boost::math::gamma_q(a, x, exact::math_policy());
}

// E[Q(n + 1, b)] over a normal (truncated at 0) or log-normal prior, in the
// prior's standard score z.  Q(n + 1, b) falls from 1 to 0 around b = n + 1,
// over some sqrt(n + 1) in b, which may be a tiny part of the prior's range:
// the quadrature is split at that step and at 3, 10 and 40 of its widths on
// either side, each piece by tanh-sinh.
double mixed_poisson_cdf(const prior& b, std::int64_t n) {
  const double a = double(n) + 1.0;
  double lo = -normal_reach;
  double step = 0.0;
  double width = 1.0;
  std::function<double(double)> x_of;
  if (b.shape == prior_shape::normal) {
    lo = std::max(-b.mean / b.sd, -normal_reach);
    step = (a - b.mean) / b.sd;
    width = std::sqrt(a) / b.sd;
    x_of = [&b](double z) { return b.mean + b.sd * z; };
  } else {
    const double s2 = std::log1p((b.sd / b.mean) * (b.sd / b.mean));
    const double sigma = std::sqrt(s2);
    const double mu = std::log(b.mean) - s2 / 2.0;
    step = (std::log(a) - mu) / sigma;
    width = 1.0 / (sigma * std::sqrt(a));
    x_of = [mu, sigma](double z) { return std::exp(mu + sigma * z); };
  }
  auto f = [&](double z) {
    const double x = x_of(z);
    return x <= 0.0 ? standard_normal_density(z)
                    : standard_normal_density(z) * upper_gamma_ratio(a, x);
  };
  std::vector<double> ends{lo, normal_reach};
  for (const double k : {-40.0, -10.0, -3.0, 0.0, 3.0, 10.0, 40.0}) {
    const double z = step + k * width;
    if (z > lo && z < normal_reach) ends.push_back(z);
  }
  std::sort(ends.begin(), ends.end());
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    if (ends[i + 1] > ends[i]) {
      sum += interval_rule().integrate(f, ends[i], ends[i + 1], quadrature_tolerance);
    }
  }
  return b.shape == prior_shape::normal ? sum / normal_upper_tail(-b.mean / b.sd) : sum;
}

// A prior whose variance is below 2^-60 of the Poisson's (sd^2 <= 2^-60 b)
// changes the count's law by less than that, relative: the count is
// Poisson(b) to the double's precision, and a gamma shape (b/sd)^2 that
// would overflow, or a log-normal sigma that would underflow, never arises.
background_prior for_counts(const background_prior& b) {
  if (b.from_sideband || b.estimate.sd == 0.0) return b;
  const prior& p = b.estimate;
  if (p.sd * p.sd <= 0x1p-60 * p.mean) {
    background_prior known = b;
    known.estimate = {p.mean, 0.0, prior_shape::gamma};
    return known;
  }
  return b;
}

// A gamma prior's shape and rate (a sideband's: Noff + 1 and tau).
struct gamma_parameters {
  double k, r;
};

gamma_parameters gamma_of(const background_prior& b) {
  if (b.from_sideband) return {double(b.Noff) + 1.0, b.tau};
  const double k = (b.estimate.mean / b.estimate.sd) * (b.estimate.mean / b.estimate.sd);
  return {k, k / b.estimate.mean};
}

bool is_gamma(const background_prior& b) {
  return b.from_sideband || (b.estimate.sd > 0.0 && b.estimate.shape == prior_shape::gamma);
}

// P(b <= t) under the prior.
double prior_cdf(const background_prior& b, double t) {
  if (is_gamma(b)) {
    const gamma_parameters g = gamma_of(b);
    return boost::math::gamma_p(g.k, g.r * t, exact::math_policy());
  }
  const prior& p = b.estimate;
  if (p.sd == 0.0) return p.mean <= t ? 1.0 : 0.0;
  if (p.shape == prior_shape::normal) {
    return 1.0 - normal_upper_tail((t - p.mean) / p.sd) / normal_upper_tail(-p.mean / p.sd);
  }
  const double s2 = std::log1p((p.sd / p.mean) * (p.sd / p.mean));
  const double mu = std::log(p.mean) - s2 / 2.0;
  return 1.0 - normal_upper_tail((std::log(t) - mu) / std::sqrt(s2));
}

// The prior's quantile at the level p, 1/2 <= p < 1.
double prior_quantile(const background_prior& b, double p) {
  if (is_gamma(b)) {
    const gamma_parameters g = gamma_of(b);
    return exact::with_iteration_failures_rethrown(
               "boost::math::gamma_p_inv<%1%>(%1%, %1%)",
               [&] { return boost::math::gamma_p_inv(g.k, p, exact::math_policy()); }) /
           g.r;
  }
  const prior& e = b.estimate;
  if (e.sd == 0.0) return e.mean;
  if (e.shape == prior_shape::normal) {
    // Truncated at 0: P(b > x) = P(Z > (x - m) / sd) / P(Z > -m / sd).
    return e.mean + e.sd * normal_upper_quantile((1.0 - p) * normal_upper_tail(-e.mean / e.sd));
  }
  const double s2 = std::log1p((e.sd / e.mean) * (e.sd / e.mean));
  const double mu = std::log(e.mean) - s2 / 2.0;
  return std::exp(mu + std::sqrt(s2) * normal_upper_quantile(1.0 - p));
}

[[noreturn]] void refuse_top_count(std::int64_t max_count) {
  throw std::domain_error("effect_limit: the background count's +2 sigma quantile exceeds " +
                          std::to_string(max_count) + ", the largest count of an analysis limit");
}

// A gamma prior's shape (b / sd)^2 and rate, or a log-normal one's sigma^2 =
// ln(1 + (sd / b)^2), leave the double range when sd lies some 1e150 times
// above b: no distribution function can be evaluated there.
void check_prior_in_range(const background_prior& b) {
  if (b.from_sideband || b.estimate.sd == 0.0 || b.estimate.shape == prior_shape::normal) return;
  const prior& p = b.estimate;
  const double ratio = p.mean / p.sd;
  const bool in_range = p.shape == prior_shape::gamma
                            ? ratio * ratio > 0.0 && ratio * ratio / p.mean > 0.0
                            : std::isfinite(std::log1p(1.0 / (ratio * ratio)));
  if (!in_range) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, p.sd / p.mean).ptr;
    throw std::domain_error(
        "effect_limit: a background prior with b_sd / b = " + std::string(text, end) +
        " has a shape beyond the double range: no expected limits");
  }
}

// Refuses when P(I <= max_count) is surely below the top level.
void check_top_count_bound(const background_prior& b, std::int64_t max_count) {
  const double n = double(max_count) + 1.0;
  const double t = n + 12.0 * std::sqrt(n) + 12.0;
  // A margin far above the rounding of either term: near the edge the search
  // decides.
  if (prior_cdf(b, t) + upper_gamma_ratio(n, t) < top_level - 1e-9) refuse_top_count(max_count);
}

// A count whose distribution function surely reaches the top level, at most
// cap: above the prior's quantile at 1 - (1 - top) / 4 by 10 Poisson sds,
// P(I <= n) >= P(b <= x) Q(n + 1, x) >= (1 - (1 - top) / 4)(1 - 1e-20).
std::int64_t count_reaching_the_top(const background_prior& b, std::int64_t cap) {
  const double x = prior_quantile(b, 1.0 - (1.0 - top_level) / 4.0);
  const double n = std::ceil(x + 10.0 * std::sqrt(x) + 10.0);
  return n < double(cap) ? std::int64_t(n) : cap;
}

// The smallest n in [0, hi] with cdf(n) >= p, given cdf(hi) >= p.
template <class Cdf>
std::int64_t smallest_count_reaching(Cdf cdf, double p, std::int64_t hi) {
  std::int64_t lo = -1;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (cdf(mid) < p) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

// The quantiles of a known, gamma or sideband background by bisection on the
// closed form.
std::array<std::int64_t, 5> closed_form_quantiles(const background_prior& b,
                                                  std::int64_t max_count) {
  const std::int64_t cap = max_count + 1;
  std::int64_t hi = count_reaching_the_top(b, cap);
  auto cdf = [&](std::int64_t n) { return background_count_cdf(b, n); };
  while (cdf(hi) < top_level) {
    if (hi == cap) refuse_top_count(max_count);
    hi = std::min(2 * hi + 1, cap);
  }
  std::array<std::int64_t, 5> counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    counts[i] = smallest_count_reaching(cdf, expected_quantiles[i], hi);
  }
  if (counts.back() > max_count) refuse_top_count(max_count);
  return counts;
}

}  // namespace

double background_count_cdf(const background_prior& b0, std::int64_t n) {
  if (n < 0) return 0.0;
  const background_prior b = for_counts(b0);
  if (is_gamma(b)) {
    // The negative binomial NB(k, p), p = r / (1 + r): P(I <= n) = I_p(k, n + 1)
    // = 1 - I_q(n + 1, k), q = 1 / (1 + r); each of p and q is exact to an ulp
    // where the other would round to 1, so the smaller is the argument.
    const gamma_parameters g = gamma_of(b);
    if (g.r < 1.0)
      return boost::math::ibeta(g.k, double(n) + 1.0, g.r / (1.0 + g.r), exact::math_policy());
    return boost::math::ibetac(double(n) + 1.0, g.k, 1.0 / (1.0 + g.r), exact::math_policy());
  }
  const prior& p = b.estimate;
  if (p.sd == 0.0) return p.mean == 0.0 ? 1.0 : upper_gamma_ratio(double(n) + 1.0, p.mean);
  return mixed_poisson_cdf(p, n);
}

namespace {

// The quantiles, and for a normal or log-normal background the count law up
// to a count beyond the top one (empty otherwise).
struct count_quantiles {
  std::array<std::int64_t, 5> counts{};
  count_law law;
};

count_quantiles quantiles_of(const background_prior& b0, std::int64_t max_count) {
  const background_prior b = for_counts(b0);
  check_prior_in_range(b);
  check_top_count_bound(b, max_count);
  if (b.from_sideband || b.estimate.sd == 0.0 || b.estimate.shape == prior_shape::gamma) {
    return {closed_form_quantiles(b, max_count), {}};
  }
  // Normal and log-normal: the count law up to a count reaching the top
  // level, in one pass, its distribution function (relative to its last
  // value) anchored by one quadrature there.
  const std::int64_t cap = max_count + 1;
  std::int64_t hi = count_reaching_the_top(b, cap);
  double anchor = mixed_poisson_cdf(b.estimate, hi);
  while (anchor < top_level) {
    if (hi == cap) refuse_top_count(max_count);
    hi = std::min(2 * hi + 1, cap);
    anchor = mixed_poisson_cdf(b.estimate, hi);
  }
  count_quantiles result{{}, background_count_law(b, hi)};
  const std::vector<double>& cdf = result.law.cdf;
  for (std::size_t i = 0; i < result.counts.size(); ++i) {
    const double p = expected_quantiles[i];
    const auto found =
        std::partition_point(cdf.begin(), cdf.end(), [&](double c) { return c * anchor < p; });
    // The last value is the anchor itself, at least the top level.
    result.counts[i] = found == cdf.end() ? hi : std::int64_t(found - cdf.begin());
  }
  if (result.counts.back() > max_count) refuse_top_count(max_count);
  return result;
}

}  // namespace

std::array<std::int64_t, 5> background_count_quantiles(const background_prior& b,
                                                       std::int64_t max_count) {
  return quantiles_of(b, max_count).counts;
}

std::array<expected_point, 5> expected_limits(const background_prior& b, const prior& eff,
                                              double confidence, std::int64_t max_count) {
  count_quantiles quantiles = quantiles_of(b, max_count);
  std::array<expected_point, 5> points{};
  // From the top band down, so that the law found with the quantiles, cut
  // to each count in turn, serves every limit: one law, and no new storage
  // (fresh pages cost more than the sums here).
  for (std::size_t i = points.size(); i-- > 0;) {
    const std::int64_t n = quantiles.counts[i];
    // Neighbouring quantiles often fall on one count.
    if (i + 1 < points.size() && points[i + 1].Nm == n) {
      points[i] = points[i + 1];
      continue;
    }
    const model m{n, b, eff};
    if (quantiles.law.cdf.empty()) {
      points[i] = {n, upper_limit(m, confidence)};
    } else {
      cut_counts(quantiles.law, n);
      points[i] = {n, upper_limit(m, confidence, quantiles.law)};
    }
  }
  return points;
}

}  // namespace analysis
