#include "analysis/expected_limits.hpp"

#include <algorithm>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

#include "analysis/credible_limits.hpp"
#include "analysis/quadrature_rules.hpp"

namespace analysis {

namespace {

// Beyond 40 standard deviations a normal density is below e^-800: no prior
// mass that a double can hold lies there.
constexpr double normal_reach = 40.0;

double standard_normal_density(double z) {
  return std::exp(-z * z / 2.0) * 0.39894228040143267794;
}

// Q(a, x).  Below x = 1 with a >= 20, P(a, x) <= x^a / Gamma(a + 1) /
// (1 - x / (a + 1)) < 5e-19, so Q is 1 to the double's last bit; Boost's
// gamma_q overflows inside there for large a (a = 1e4 at x = 1e-10).
double upper_gamma_ratio(double a, double x) {
  if (x < 1.0 && a >= 20.0) return 1.0;
  return boost::math::gamma_q(a, x);
}

// E[Q(n + 1, b)] over a normal (truncated at 0) or log-normal prior, in the
// prior's standard score z.
double mixed_poisson_cdf(const prior& b, std::int64_t n) {
  const double a = double(n) + 1.0;
  const double inf = std::numeric_limits<double>::infinity();
  if (b.shape == prior_shape::normal) {
    auto f = [&](double z) {
      const double x = b.mean + b.sd * z;
      return x <= 0.0 ? standard_normal_density(z)
                      : standard_normal_density(z) * upper_gamma_ratio(a, x);
    };
    const double z0 = std::max(-b.mean / b.sd, -normal_reach);
    double sum = half_line_rule().integrate(f, std::max(z0, 0.0), inf, quadrature_tolerance);
    if (z0 < 0.0) sum += interval_rule().integrate(f, z0, 0.0, quadrature_tolerance);
    return sum / (boost::math::erfc(-b.mean / (b.sd * std::sqrt(2.0))) / 2.0);
  }
  const double s2 = std::log1p((b.sd / b.mean) * (b.sd / b.mean));
  const double sigma = std::sqrt(s2);
  const double mu = std::log(b.mean) - s2 / 2.0;
  auto f = [&](double z) {
    const double x = std::exp(mu + sigma * z);
    return standard_normal_density(z) * (std::isfinite(x) ? upper_gamma_ratio(a, x) : 0.0);
  };
  return half_line_rule().integrate(f, 0.0, inf, quadrature_tolerance) +
         half_line_rule().integrate(f, -inf, 0.0, quadrature_tolerance);
}

}  // namespace

double background_count_cdf(const background_prior& b, std::int64_t n) {
  if (n < 0) return 0.0;
  if (b.from_sideband) {
    const double k = double(b.Noff) + 1.0;
    return boost::math::cdf(
        boost::math::negative_binomial_distribution<double>(k, b.tau / (1.0 + b.tau)), double(n));
  }
  const prior& p = b.estimate;
  if (p.sd == 0.0) return p.mean == 0.0 ? 1.0 : upper_gamma_ratio(double(n) + 1.0, p.mean);
  if (p.shape == prior_shape::gamma) {
    const double k = (p.mean / p.sd) * (p.mean / p.sd);
    const double r = k / p.mean;
    return boost::math::cdf(boost::math::negative_binomial_distribution<double>(k, r / (1.0 + r)),
                            double(n));
  }
  return mixed_poisson_cdf(p, n);
}

std::int64_t background_count_quantile(const background_prior& b, double p) {
  // A bracket cdf(lo) < p <= cdf(hi) from a guess at the mean, then bisection.
  double mean = b.from_sideband ? (double(b.Noff) + 1.0) / b.tau : b.estimate.mean;
  std::int64_t hi = std::int64_t(std::floor(mean));
  std::int64_t lo = -1;
  while (background_count_cdf(b, hi) < p) {
    lo = hi;
    hi = 2 * hi + 1;
  }
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (background_count_cdf(b, mid) < p) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

std::array<expected_point, 5> expected_limits(const background_prior& b, const prior& eff,
                                              double confidence) {
  std::array<expected_point, 5> points{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int64_t n = background_count_quantile(b, expected_quantiles[i]);
    // Neighbouring quantiles often fall on one count.
    if (i > 0 && points[i - 1].Nm == n) {
      points[i] = points[i - 1];
      continue;
    }
    points[i] = {n, upper_limit(model{n, b, eff}, confidence)};
  }
  return points;
}

}  // namespace analysis
