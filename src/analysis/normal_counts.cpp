#include "analysis/normal_counts.hpp"

#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/count_terms.hpp"
#include "exact/log1pmx.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

namespace {

// Normal prior truncated at 0, for the count m: the exponent
//   g(b) = -(b - mu)^2 / (2 sigma^2) - b + m log b
// is concave, with its maximum at the positive root of
//   b^2 - (mu - sigma^2) b - m sigma^2 = 0.
struct normal_peak {
  double mu, s2, mm, peak, width;

  normal_peak(double mu_, double sigma, std::int64_t m)
      : mu(mu_), s2(sigma * sigma), mm(double(m)) {
    const double d = mu - s2;
    if (m == 0) {
      peak = std::max(d, 0.0);
    } else {
      const double root = std::sqrt(d * d + 4.0 * mm * s2);
      peak = d >= 0.0 ? (d + root) / 2.0 : 2.0 * mm * s2 / (root - d);
    }
    width = sigma;
    if (peak > 0.0) {
      width = 1.0 / std::sqrt(1.0 / s2 + mm / (peak * peak));
    } else if (d < 0.0) {
      width = std::min(sigma, s2 / -d);  // the slope at 0 is d / sigma^2
    }
  }
  // g(peak + x) - g(peak), without the cancellation of two large values.
  double delta_g(double x) const {
    if (peak + x < 0.0) return -std::numeric_limits<double>::infinity();
    const double log_term = mm == 0.0 ? 0.0 : mm * std::log1p(x / peak);
    return -(2.0 * (peak - mu) * x + x * x) / (2.0 * s2) - x + log_term;
  }
  // Below the peak g'' = -1/sigma^2 - m/b^2 <= -1/width^2, so beyond 40
  // widths the integrand is below e^-800 of its peak: nothing a double holds.
  double lower_t() const { return std::max(-peak / width, -40.0); }
};

// g(peak) - log m!.  For m >= 1 through eta = peak / m - 1, the positive root
// of m eta^2 + (2m - d) eta + (m - mu) = 0: the peak's equation gives
// (peak - mu) / sigma^2 = -eta / (1 + eta), and
//   m log peak - peak - log m! = m log1pmx(eta) + (m log m - m - log m!),
// so no large terms cancel.
double normal_peak_value(const normal_peak& p) {
  if (p.mm == 0.0) return -(p.peak - p.mu) * (p.peak - p.mu) / (2.0 * p.s2) - p.peak;
  const double m = p.mm;
  const double d = p.mu - p.s2;
  const double root = std::sqrt(d * d + 4.0 * m * p.s2);
  const double root_minus_d = d < 0.0 ? root - d : 4.0 * m * p.s2 / (root + d);
  const double eta = 2.0 * (p.mu - m) / (2.0 * m + root_minus_d);
  // Near eta = -1 (the peak far below m) 1 + eta is peak / m, exactly.
  const double one_plus_eta = eta > -0.5 ? 1.0 + eta : p.peak / m;
  const double log1pmx_eta = eta > -0.5 ? exact::log1pmx(eta) : std::log(one_plus_eta) - eta;
  const double shift = eta / one_plus_eta;
  return -p.s2 * shift * shift / 2.0 + m * log1pmx_eta + stirling_difference(m);
}

}  // namespace

double log_mixed_poisson_normal(double mu, double sigma, std::int64_t m) {
  const normal_peak p(mu, sigma, m);
  const double g_peak = normal_peak_value(p);
  const double integral =
      p.width *
      peak_integral([&](double t) { return exp_or_zero(p.delta_g(p.width * t)); }, p.lower_t());
  const double log_truncation =
      std::log(boost::math::erfc(-mu / (sigma * std::sqrt(2.0)), exact::math_policy()) / 2.0);
  return g_peak + std::log(integral) - half_log_two_pi - std::log(sigma) - log_truncation;
}

namespace {

// The normal count law by its moments.  N(b; mu, s) e^-b is a multiple of
// N(b; d, s) with d = mu - s^2, so P(I = m) is a multiple of M_m / m! with
// M_m = int_0^inf b^m N(b; d, s) db.  Integrating b^(m-1) (b - d) N by parts,
//   x_m = M_m / M_(m-1) = d + s^2 (m - 1) / x_(m-1)      (m >= 2).
// An error in x_(m-1) reaches x_m times s^2 (m-1) / (x_(m-1) x_m): at most 1
// when d >= 0, so the recurrence runs upwards from the exact x_1.  When
// d < 0 the M_m are the small solution (the other, the moments over b < 0,
// outgrows them by about exp(2 |d| / sqrt(d^2 + 4 m s^2)) a step): run
// downwards, x_(m-1) = s^2 (m-1) / (x_m - d), the error shrinks by that
// factor a step, from one x_M given by quadrature.
double normal_first_ratio(double d, double s) {
  const double z = d / s;
  const double density = std::exp(-z * z / 2.0) * 0.39894228040143267794;
  return d + s * density / (boost::math::erfc(-z / std::sqrt(2.0), exact::math_policy()) / 2.0);
}

// x_M = M_M / M_(M-1): the mean of b under b^(M-1) N(b; d, s), by quadrature
// around the peak of the count M - 1 >= 1 (the factor e^-b of the exponent
// there turns N(b; mu, s) into N(b; d, s)).
double normal_ratio_by_quadrature(double mu, double sigma, std::int64_t M) {
  const normal_peak p(mu, sigma, M - 1);
  auto h = [&](double t) { return exp_or_zero(p.delta_g(p.width * t)); };
  auto th = [&](double t) { return t * h(t); };
  return p.peak + p.width * peak_integral(th, p.lower_t()) / peak_integral(h, p.lower_t());
}

// The sum over m of the growth exp(2 |d| / sqrt(d^2 + 4 m s^2)) of the
// unwanted solution, from 0 to m (by its integral, which bounds it).
double normal_growth(double d, double s2, double m) {
  return -d / s2 * (std::sqrt(d * d + 4.0 * m * s2) + d);
}

}  // namespace

std::vector<double> normal_terms(double mu, double sigma, std::int64_t Nm) {
  const std::size_t size = std::size_t(Nm) + 1;
  if (Nm == 0) return {1.0};
  const double s2 = sigma * sigma;
  const double d = mu - s2;
  std::vector<double> x(size);  // x[m] = x_m, m = 1 .. Nm
  if (d >= 0.0 || normal_growth(d, s2, double(Nm)) <= 1.0) {
    // Upwards; when d < 0 an error grows at most e-fold over the whole range.
    x[1] = normal_first_ratio(d, sigma);
    for (std::size_t m = 2; m < size; ++m) x[m] = d + s2 * double(m - 1) / x[m - 1];
  } else {
    // Downwards, from far enough above Nm that the start's error has shrunk
    // e^8-fold by Nm (or the growth over Nm .. 5 Nm + 64 where that is less).
    const double M_max = 5.0 * double(Nm) + 64.0;
    const double target = normal_growth(d, s2, double(Nm) + 1.0) + 8.0;
    double M = M_max;
    if (normal_growth(d, s2, M_max) > target) {
      // growth(m) = target: sqrt(d^2 + 4 m s^2) = target s2 / -d - d.
      const double root = target * s2 / -d - d;
      M = std::min(M_max, std::ceil((root * root - d * d) / (4.0 * s2)));
    }
    M = std::max(M, double(Nm) + 1.0);
    const std::int64_t top = std::int64_t(M);
    double xm = normal_ratio_by_quadrature(mu, sigma, top);
    for (std::int64_t m = top; m > Nm; --m) xm = s2 * double(m - 1) / (xm - d);
    x[size - 1] = xm;
    for (std::size_t m = size - 1; m > 1; --m) x[m - 1] = s2 * double(m - 1) / (x[m] - d);
  }
  // The law is log-concave (a Poisson mixed over a log-concave density), so
  // its terms rise while the ratio x_(i+1) / (i+1) exceeds 1 and fall after.
  std::size_t i0 = 0;
  while (i0 + 1 < size && x[i0 + 1] > double(i0 + 1)) ++i0;
  return terms_from_mode(size, i0, [&x](std::size_t i) { return x[i + 1] / double(i + 1); });
}

}  // namespace analysis
