// Each law is built from its largest term within 0 .. Nm (the mode, or Nm when
// the mode lies beyond), set to 1, outwards by the ratio of consecutive terms:
// every term is then at most 1 and the ones that underflow are below 2^-1074
// of a term that is kept, so nothing the sums need is lost.  A ratio is one
// rounding, so after m steps a term carries at most m ulp of relative error
// (about 1e-11 at Nm = 1e5), and usually sqrt(m).
#include "analysis/background_counts.hpp"

#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/quadrature_rules.hpp"

namespace analysis {

namespace {

constexpr double half_log_two_pi = 0.91893853320467274178;

// Terms from the largest one at i0 outwards: term[i + 1] = term[i] * up(i),
// term[i - 1] = term[i] / up(i - 1).
template <class Ratio>
std::vector<double> terms_from_mode(std::size_t size, std::size_t i0, Ratio up) {
  std::vector<double> term(size, 0.0);
  term[i0] = 1.0;
  for (std::size_t i = i0 + 1; i < size; ++i) term[i] = term[i - 1] * up(i - 1);
  for (std::size_t i = i0; i > 0; --i) term[i - 1] = term[i] / up(i - 1);
  return term;
}

std::size_t mode_within(double mode, std::int64_t Nm) {
  if (!(mode > 0.0)) return 0;
  return std::size_t(std::min(std::floor(mode), double(Nm)));
}

count_law normalised(std::vector<double> pmf) {
  count_law law;
  law.cdf.resize(pmf.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < pmf.size(); ++i) {
    sum += pmf[i];
    law.cdf[i] = sum;
  }
  for (std::size_t i = 0; i < pmf.size(); ++i) {
    pmf[i] /= sum;
    law.cdf[i] /= sum;
  }
  law.cdf.back() = 1.0;
  law.pmf = std::move(pmf);
  return law;
}

std::vector<double> poisson_terms(double b, std::int64_t Nm) {
  const std::size_t size = std::size_t(Nm) + 1;
  if (b == 0.0) {
    std::vector<double> term(size, 0.0);
    term[0] = 1.0;
    return term;
  }
  return terms_from_mode(size, mode_within(b, Nm),
                         [b](std::size_t i) { return b / double(i + 1); });
}

// Negative binomial: the Poisson count mixed over Gamma(k, rate r).
std::vector<double> negative_binomial_terms(double k, double r, std::int64_t Nm) {
  const double theta = 1.0 / (1.0 + r);
  const double mode = k > 1.0 ? (k - 1.0) / r : 0.0;
  return terms_from_mode(std::size_t(Nm) + 1, mode_within(mode, Nm), [k, theta](std::size_t i) {
    return (double(i) + k) * theta / double(i + 1);
  });
}

// The integral of exp(g(x* + w t) - g(x*)) dt over t, g concave with its
// maximum at x* and curvature about -1/w^2: the rules see a peak of unit
// width at 0 whatever the scale of x*.
template <class Difference>
double peak_integral(Difference delta_g, double w, double lower_t) {
  // Far out the exponent's terms overflow (and may meet as inf - inf): the
  // integrand is 0 there.
  auto h = [&](double t) {
    const double exponent = delta_g(w * t);
    return exponent > -745.0 ? std::exp(exponent) : 0.0;
  };
  double sum = half_line_rule().integrate(h, 0.0, std::numeric_limits<double>::infinity(),
                                          quadrature_tolerance);
  if (lower_t == -std::numeric_limits<double>::infinity()) {
    sum += half_line_rule().integrate(h, -std::numeric_limits<double>::infinity(), 0.0,
                                      quadrature_tolerance);
  } else if (lower_t < 0.0) {
    sum += interval_rule().integrate(h, lower_t, 0.0, quadrature_tolerance);
  }
  return w * sum;
}

// Normal prior truncated at 0: log of the integral over b >= 0 of
// N(b; mu, sigma) e^-b b^m / m!, divided by Phi(mu / sigma).  The exponent
//   g(b) = -(b - mu)^2 / (2 sigma^2) - b + m log b
// is concave, with its maximum at the positive root of
//   b^2 - (mu - sigma^2) b - m sigma^2 = 0.
double log_mixed_poisson_normal(double mu, double sigma, std::int64_t m) {
  const double s2 = sigma * sigma;
  const double d = mu - s2;
  const double mm = double(m);
  double peak = 0.0;
  if (m == 0) {
    peak = std::max(d, 0.0);
  } else {
    const double root = std::sqrt(d * d + 4.0 * mm * s2);
    peak = d >= 0.0 ? (d + root) / 2.0 : 2.0 * mm * s2 / (root - d);
  }
  double width = sigma;
  if (peak > 0.0) {
    width = 1.0 / std::sqrt(1.0 / s2 + mm / (peak * peak));
  } else if (d < 0.0) {
    width = std::min(sigma, s2 / -d);  // the slope at 0 is d / sigma^2
  }
  // g(peak + x) - g(peak), without the cancellation of two large values.
  auto delta_g = [=](double x) {
    if (peak + x < 0.0) return -std::numeric_limits<double>::infinity();
    const double log_term = m == 0 ? 0.0 : mm * std::log1p(x / peak);
    return -(2.0 * (peak - mu) * x + x * x) / (2.0 * s2) - x + log_term;
  };
  const double g_peak = -(peak - mu) * (peak - mu) / (2.0 * s2) - peak +
                        (m == 0 ? 0.0 : mm * std::log(peak)) - boost::math::lgamma(mm + 1.0);
  // Below the peak g'' = -1/sigma^2 - m/b^2 <= -1/width^2, so beyond 40
  // widths the integrand is below e^-800 of its peak: nothing a double holds.
  const double integral = peak_integral(delta_g, width, std::max(-peak / width, -40.0));
  const double log_truncation = std::log(boost::math::erfc(-mu / (sigma * std::sqrt(2.0))) / 2.0);
  return g_peak + std::log(integral) - half_log_two_pi - std::log(sigma) - log_truncation;
}

// Log-normal prior, in u = log b: the log-normal density times db = e^u du
// is the normal density of u, so the exponent
//   g(u) = -(u - mu)^2 / (2 sigma^2) - e^u + m u
// is concave, with its maximum where (mu - u) / sigma^2 + m = e^u.
double log_mixed_poisson_lognormal(double mu, double sigma, std::int64_t m) {
  const double s2 = sigma * sigma;
  const double mm = double(m);
  auto slope = [=](double u) {
    return std::make_pair((mu - u) / s2 + mm - std::exp(u), -1.0 / s2 - std::exp(u));
  };
  // The slope falls from +inf to -inf.  Its root u* lies between mu and
  // log m: above mu, e^u* = m - (u* - mu)/sigma^2 < m; below it, e^u* > m.
  // For m = 0, mu - u* = sigma^2 e^u* < sigma^2 e^mu.
  double lo = std::min(mu, std::log(mm + 1.0)) - 1.0 - (m == 0 ? s2 * std::exp(mu) : 0.0);
  double hi = std::max(mu, std::log(mm + 1.0)) + 1.0;
  const double peak =
      boost::math::tools::newton_raphson_iterate(slope, (lo + hi) / 2.0, lo, hi, 52);
  const double e_peak = std::exp(peak);
  const double width = 1.0 / std::sqrt(1.0 / s2 + e_peak);
  auto delta_g = [=](double x) {
    return -(2.0 * (peak - mu) * x + x * x) / (2.0 * s2) - e_peak * std::expm1(x) + mm * x;
  };
  const double g_peak =
      -(peak - mu) * (peak - mu) / (2.0 * s2) - e_peak + mm * peak - boost::math::lgamma(mm + 1.0);
  const double integral = peak_integral(delta_g, width, -std::numeric_limits<double>::infinity());
  return g_peak + std::log(integral) - half_log_two_pi - std::log(sigma);
}

}  // namespace

double log_mixed_poisson(const prior& b, std::int64_t m) {
  if (b.shape == prior_shape::normal) return log_mixed_poisson_normal(b.mean, b.sd, m);
  const double s2 = std::log1p((b.sd / b.mean) * (b.sd / b.mean));
  return log_mixed_poisson_lognormal(std::log(b.mean) - s2 / 2.0, std::sqrt(s2), m);
}

count_law background_count_law(const background_prior& b, std::int64_t Nm) {
  if (b.from_sideband) {
    return normalised(negative_binomial_terms(double(b.Noff) + 1.0, b.tau, Nm));
  }
  const prior& p = b.estimate;
  if (p.sd == 0.0) return normalised(poisson_terms(p.mean, Nm));
  if (p.shape == prior_shape::gamma) {
    const double k = (p.mean / p.sd) * (p.mean / p.sd);
    return normalised(negative_binomial_terms(k, k / p.mean, Nm));
  }
  std::vector<double> log_pmf(std::size_t(Nm) + 1);
  for (std::int64_t m = 0; m <= Nm; ++m) log_pmf[std::size_t(m)] = log_mixed_poisson(p, m);
  const double top = *std::max_element(log_pmf.begin(), log_pmf.end());
  for (double& value : log_pmf) value = std::exp(value - top);
  return normalised(std::move(log_pmf));
}

}  // namespace analysis
