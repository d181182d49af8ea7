// Each law is built from its largest term within 0 .. Nm (the mode, or Nm when
// the mode lies beyond), set to 1, outwards by the ratio of consecutive terms:
// every term is then at most 1, and the law falls away from that term (every
// law here is log-concave, or monotone), so the terms stop at the first one
// below 2^-1022 of it: nothing the sums need is lost, and no arithmetic meets
// subnormal numbers, each many times slower than a normal one.  A ratio is one
// rounding, so after m steps a term carries at most m ulp of relative error
// (about 1e-11 at Nm = 1e5), and usually sqrt(m).
#include "analysis/background_counts.hpp"

#include <algorithm>
#include <array>
#include <boost/math/special_functions/chebyshev.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "analysis/quadrature_rules.hpp"
#include "exact/log1pmx.hpp"

namespace analysis {

namespace {

constexpr double half_log_two_pi = 0.91893853320467274178;

// Terms from the largest one at i0 outwards: term[i + 1] = term[i] * up(i),
// term[i - 1] = term[i] / up(i - 1).
template <class Ratio>
std::vector<double> terms_from_mode(std::size_t size, std::size_t i0, Ratio up) {
  std::vector<double> term(size, 0.0);
  constexpr double smallest = std::numeric_limits<double>::min();
  term[i0] = 1.0;
  for (std::size_t i = i0 + 1; i < size; ++i) {
    const double next = term[i - 1] * up(i - 1);
    if (!(next >= smallest)) break;
    term[i] = next;
  }
  for (std::size_t i = i0; i > 0; --i) {
    const double next = term[i] / up(i - 1);
    if (!(next >= smallest)) break;
    term[i - 1] = next;
  }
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

// log m! - (m log m - m + 1/2 log(2 pi m)), m >= 16: Stirling's series, its
// next term below 1e-19.
double stirling_remainder(double m) {
  const double r = 1.0 / m;
  const double r2 = r * r;
  return r * (1.0 / 12.0 -
              r2 * (1.0 / 360.0 -
                    r2 * (1.0 / 1260.0 -
                          r2 * (1.0 / 1680.0 - r2 * (1.0 / 1188.0 - r2 * (691.0 / 360360.0))))));
}

// m log m - m - log m!, without the cancellation of its large terms.
double stirling_difference(double m) {
  if (m == 0.0) return 0.0;
  if (m < 16.0) return m * std::log(m) - m - boost::math::lgamma(m + 1.0);
  return -0.5 * std::log(2.0 * std::numbers::pi * m) - stirling_remainder(m);
}

// The integral of h(t) over t from lower_t to infinity, split at the peak
// t = 0: h is a peak of unit width there whatever the scale of the count.
template <class Integrand>
double peak_integral(Integrand h, double lower_t) {
  double sum = half_line_rule().integrate(h, 0.0, std::numeric_limits<double>::infinity(),
                                          quadrature_tolerance);
  if (lower_t == -std::numeric_limits<double>::infinity()) {
    sum += half_line_rule().integrate(h, -std::numeric_limits<double>::infinity(), 0.0,
                                      quadrature_tolerance);
  } else if (lower_t < 0.0) {
    sum += interval_rule().integrate(h, lower_t, 0.0, quadrature_tolerance);
  }
  return sum;
}

// exp(exponent), 0 far out where the exponent's terms overflow (and may meet
// as inf - inf): nothing a double holds lies there.
double exp_or_zero(double exponent) {
  return exponent > -745.0 ? std::exp(exponent) : 0.0;
}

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

double log_mixed_poisson_normal(double mu, double sigma, std::int64_t m) {
  const normal_peak p(mu, sigma, m);
  const double g_peak = normal_peak_value(p);
  const double integral =
      p.width *
      peak_integral([&](double t) { return exp_or_zero(p.delta_g(p.width * t)); }, p.lower_t());
  const double log_truncation = std::log(boost::math::erfc(-mu / (sigma * std::sqrt(2.0))) / 2.0);
  return g_peak + std::log(integral) - half_log_two_pi - std::log(sigma) - log_truncation;
}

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
  return d + s * density / (boost::math::erfc(-z / std::sqrt(2.0)) / 2.0);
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

// Log-normal prior, in u = log b: the log-normal density times db = e^u du
// is the normal density of u, so the exponent
//   g(u) = -(u - mu)^2 / (2 sigma^2) - e^u + m u
// is concave, with its maximum u* where (mu - u*) / sigma^2 + m = e^u* = E.
// There g(u* + x) - g(u*) = -x^2 / (2 sigma^2) - E (e^x - 1 - x): the
// integral around the peak depends on the count only through E.

// e^x - 1 - x without the cancellation near 0: for |x| <= 1/2 its series
// x^2 (1/2! + x (1/3! + ...)) to 1/16!, the next term below 2^-60 of the sum.
double expm1mx(double x) {
  if (std::fabs(x) > 0.5) return std::expm1(x) - x;
  static constexpr std::array<double, 15> inverse_factorial = [] {
    std::array<double, 15> c{};
    double factorial = 1.0;
    for (int k = 2; k <= 16; ++k) {
      factorial *= k;
      c[std::size_t(k - 2)] = 1.0 / factorial;
    }
    return c;
  }();
  double sum = 0.0;
  for (std::size_t k = inverse_factorial.size(); k > 0; --k) {
    sum = sum * x + inverse_factorial[k - 1];
  }
  return x * x * sum;
}

// log of the integral of exp(g(u* + w t) - g(u*)) over t, w = the width
// 1 / sqrt(1/sigma^2 + E): near 1/2 log(2 pi), a smooth function of E.
double lognormal_peak_log_integral(double s2, double E) {
  const double w = 1.0 / std::sqrt(1.0 / s2 + E);
  auto h = [=](double t) {
    const double x = w * t;
    return exp_or_zero(-x * x / (2.0 * s2) - E * expm1mx(x));
  };
  return std::log(peak_integral(h, -std::numeric_limits<double>::infinity()));
}

// g(u*) - log m! with u* the peak, written through L = u* - log m for
// m >= 1: with c = mu - log m,
//   g(u*) - log m! = -(L - c)^2 / (2 sigma^2) - m (e^L - 1 - L)
//                    + (m log m - m - log m!),
// the last term by Stirling's series for large m: no large terms cancel, and
// the form holds for any L, so an error in the root moves it only to second
// order.  c = log(mean / m) - sigma^2 / 2, exact to an ulp of its own size:
// log P(I = m) moves by (E - m) times an error in c, which far below the mean
// (E - m near 1e6) leaves the ulps of c visible.
struct lognormal_saddle {
  double E;      // e^u*
  double value;  // g(u*) - log m!
};

// The saddle of the count m; for m >= 1 Newton's method starts from `guess`,
// the previous count's L (NaN: none), and leaves its own there.
lognormal_saddle lognormal_saddle_of(double mean, double s2, std::int64_t m, double& guess) {
  const double mm = double(m);
  const double mu = std::log(mean) - s2 / 2.0;
  if (m == 0) {
    // (mu - u) / s2 = e^u: the root lies in [mu - s2 e^mu, mu].
    // f(u) = (mu - u) / s2 - e^u is falling and concave: Newton's steps from
    // mu, above the root, fall to it.
    double u = mu;
    for (int i = 0; i < 100; ++i) {
      const double f = (mu - u) / s2 - std::exp(u);
      const double step = f / (1.0 / s2 + std::exp(u));
      if (!(step < 0.0)) break;  // rounding at the root
      u += step;
      if (std::fabs(step) <= 1e-16 * std::max(1.0, std::fabs(u))) break;
    }
    const double E = std::exp(u);
    return {E, -(u - mu) * (u - mu) / (2.0 * s2) - E};
  }
  // f(L) = s2 m (e^L - 1) + L - c is increasing and convex, so a Newton step
  // lands above the root and the steps from there fall to it.  e^L - 1 >= L
  // puts c / (s2 m + 1) above the root.  The previous count's root is a close
  // start.
  const double c = std::log(mean / mm) - s2 / 2.0;
  const double a = s2 * mm;
  double L = std::isfinite(guess) ? guess : c / (a + 1.0);
  double e = std::exp(L);
  for (int i = 0; i < 100; ++i) {
    const double step = (a * (e - 1.0) + L - c) / (a * e + 1.0);
    // Above the root the steps fall: one that does not is rounding at the root.
    if (!(step > 0.0) && (i > 0 || !(step < 0.0))) break;
    L -= step;
    // The step's error is below f'' / (2 f') step^2 <= step^2 / 2: after a
    // step of 1e-8 the root is reached, and e^-step is 1 - step + step^2 / 2.
    if (std::fabs(step) <= 1e-8) {
      e *= 1.0 - step + step * step / 2.0;
      break;
    }
    e = std::exp(L);
  }
  guess = L;
  const double E = mm * e;
  if (m < 16) {  // small terms: the exponent as written loses nothing
    const double u = std::log(mm) + L;
    return {E, -(u - mu) * (u - mu) / (2.0 * s2) - E + mm * u - boost::math::lgamma(mm + 1.0)};
  }
  const double gap = L - c;
  return {E, -gap * gap / (2.0 * s2) - mm * expm1mx(L) + stirling_difference(mm)};
}

// Small counts (m < 16), where every term is small: the exponent in u as
// written, its peak by Boost's Newton iteration.
double log_mixed_poisson_lognormal_small(double mu, double sigma, std::int64_t m) {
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
  auto h = [=](double t) {
    const double x = width * t;
    return exp_or_zero(-(2.0 * (peak - mu) * x + x * x) / (2.0 * s2) - e_peak * std::expm1(x) +
                       mm * x);
  };
  const double g_peak =
      -(peak - mu) * (peak - mu) / (2.0 * s2) - e_peak + mm * peak - boost::math::lgamma(mm + 1.0);
  const double integral = width * peak_integral(h, -std::numeric_limits<double>::infinity());
  return g_peak + std::log(integral) - half_log_two_pi - std::log(sigma);
}

// mu = log(mean) - sigma^2 / 2, given as well.
double log_mixed_poisson_lognormal(double mean, double mu, double sigma, std::int64_t m) {
  if (m < 16) return log_mixed_poisson_lognormal_small(mu, sigma, m);
  const double s2 = sigma * sigma;
  double guess = std::numeric_limits<double>::quiet_NaN();
  const lognormal_saddle saddle = lognormal_saddle_of(mean, s2, m, guess);
  const double log_width = -0.5 * std::log(1.0 / s2 + saddle.E);
  return saddle.value + log_width + lognormal_peak_log_integral(s2, saddle.E) - half_log_two_pi -
         std::log(sigma);
}

// The log-normal law: the saddle of each count in closed form (one Newton
// solve from the previous count's), the log-integral around it interpolated
// in z = E s2 / (1 + E s2) in (0, 1), where it is analytic (a power series in
// E at 0, in 1/E at 1).  A piece of the interpolation is Chebyshev at 9
// points, or at 17 (the 9 and those between) when 9 do not do: accepted when
// its last coefficients are negligible and it agrees with the quadrature at
// three points between its own, and halved otherwise.
class peak_integral_interpolation {
 public:
  peak_integral_interpolation(double s2, double z_lo, double z_hi) : s2_(s2) {
    if (z_hi > z_lo) {
      fit(z_lo, z_hi, 0);
    } else {
      pieces_.push_back(piece{z_lo, z_hi, 0, {}});
    }
  }
  peak_integral_interpolation(const peak_integral_interpolation&) = delete;
  peak_integral_interpolation& operator=(const peak_integral_interpolation&) = delete;

  double operator()(double z) const {
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), z,
                               [](double value, const piece& p) { return value < p.hi; });
    if (it == pieces_.end()) --it;
    if (it->order == 0) return direct(z);
    return it->at(z);
  }

 private:
  static constexpr int max_order = 16;
  static constexpr double tolerance = 1e-13;
  static constexpr int max_depth = 24;

  struct piece {
    double lo, hi;
    int order;  // 0: too narrow to interpolate, the quadrature at each count
    // Chebyshev coefficients, in Boost's convention (the first one halved).
    std::array<double, max_order + 1> coefficients;

    double at(double z) const {
      const double x = (2.0 * z - lo - hi) / (hi - lo);
      return boost::math::chebyshev_clenshaw_recurrence(coefficients.data(), std::size_t(order) + 1,
                                                        x);
    }
  };

  // cos(k pi / 32) for k = 0 .. 63: the points of order 16 and the points
  // between them.
  static constexpr std::size_t cosine_count = 4 * std::size_t(max_order);
  static std::array<double, cosine_count> cosines() {
    std::array<double, cosine_count> c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
      c[i] = std::cos(std::numbers::pi * double(i) / (2 * max_order));
    }
    return c;
  }
  static double cosine(int k) {
    static const std::array<double, cosine_count> table = cosines();
    return table[std::size_t(k) % cosine_count];
  }

  double direct(double z) const { return lognormal_peak_log_integral(s2_, z / (s2_ * (1.0 - z))); }

  // The coefficients of the polynomial of `order` through the values at
  // cos(j pi / order), values[j * 16 / order]: a discrete cosine transform.
  static void set_coefficients(piece& p, int order,
                               const std::array<double, max_order + 1>& values) {
    p.order = order;
    const int stride = max_order / order;
    for (int k = 0; k <= order; ++k) {
      double sum = 0.0;
      for (int j = 0; j <= order; ++j) {
        const double end = (j == 0 || j == order) ? 0.5 : 1.0;
        sum += end * values[std::size_t(j) * std::size_t(stride)] * cosine(2 * stride * j * k);
      }
      p.coefficients[std::size_t(k)] = 2.0 / order * sum * (k == order ? 0.5 : 1.0);
    }
  }

  // The piece's last two coefficients negligible, and its values at the
  // points cos(k pi / 32), k in `at`, within the tolerance of `values`.
  bool good(const piece& p, double lo, double hi, std::initializer_list<int> at,
            std::array<double, 2 * max_order + 1>& values,
            std::array<bool, 2 * max_order + 1>& known) const {
    if (std::fabs(p.coefficients[std::size_t(p.order)]) +
            std::fabs(p.coefficients[std::size_t(p.order - 1)]) >
        tolerance) {
      return false;
    }
    for (const int k : at) {
      const double z = (lo + hi) / 2.0 + (hi - lo) / 2.0 * cosine(k);
      if (!known[std::size_t(k)]) {
        values[std::size_t(k)] = direct(z);
        known[std::size_t(k)] = true;
      }
      if (!(std::fabs(p.at(z) - values[std::size_t(k)]) <= tolerance)) return false;
    }
    return true;
  }

  void fit(double lo, double hi, int depth) {
    if (depth >= max_depth) {
      pieces_.push_back(piece{lo, hi, 0, {}});
      return;
    }
    // values[k] at cos(k pi / 32): order 8 uses k = 0, 4, .. 32, order 16
    // the even k, and the odd k lie between the points of order 16.
    std::array<double, 2 * max_order + 1> values{};
    std::array<bool, 2 * max_order + 1> known{};
    auto value_at = [&](int k) {
      if (!known[std::size_t(k)]) {
        values[std::size_t(k)] = direct((lo + hi) / 2.0 + (hi - lo) / 2.0 * cosine(k));
        known[std::size_t(k)] = true;
      }
      return values[std::size_t(k)];
    };
    std::array<double, max_order + 1> grid{};
    piece p{lo, hi, 0, {}};
    for (int k = 0; k <= 2 * max_order; k += 4) grid[std::size_t(k / 2)] = value_at(k);
    set_coefficients(p, max_order / 2, grid);
    if (good(p, lo, hi, {2, 14, 30}, values, known)) {
      pieces_.push_back(p);
      return;
    }
    for (int k = 2; k <= 2 * max_order; k += 4) grid[std::size_t(k / 2)] = value_at(k);
    set_coefficients(p, max_order, grid);
    if (good(p, lo, hi, {1, 15, 31}, values, known)) {
      pieces_.push_back(p);
      return;
    }
    const double mid = (lo + hi) / 2.0;
    fit(lo, mid, depth + 1);
    fit(mid, hi, depth + 1);
  }

  double s2_;
  std::vector<piece> pieces_;  // ordered by z
};

// e^x, or 0 where that is subnormal (see terms_from_mode).
double exp_normal_or_zero(double x) {
  return x >= -708.0 ? std::exp(x) : 0.0;
}

constexpr std::size_t direct_counts = 24;

std::vector<double> lognormal_terms(double mean, double mu, double sigma, std::int64_t Nm) {
  const std::size_t size = std::size_t(Nm) + 1;
  std::vector<double> log_term(size);
  // Up to a piece's worth of counts, the quadrature at each is cheaper.
  if (size <= direct_counts) {
    for (std::size_t m = 0; m < size; ++m) {
      log_term[m] = log_mixed_poisson_lognormal(mean, mu, sigma, std::int64_t(m));
    }
    const double largest = *std::max_element(log_term.begin(), log_term.end());
    for (double& value : log_term) value = exp_normal_or_zero(value - largest);
    return log_term;
  }
  const double s2 = sigma * sigma;
  std::vector<double> E(size);
  // Each Newton solve starts from the line through the last two roots.
  double previous = std::numeric_limits<double>::quiet_NaN();
  double last = previous;
  for (std::size_t m = 0; m < size; ++m) {
    double guess = m >= 3 ? 2.0 * last - previous : last;
    const lognormal_saddle saddle = lognormal_saddle_of(mean, s2, std::int64_t(m), guess);
    previous = last;
    last = guess;
    E[m] = saddle.E;
    log_term[m] = saddle.value - 0.5 * std::log(1.0 / s2 + saddle.E);
  }
  // The log-integral lies between log sqrt(pi/2) and log(sqrt(pi/2) (1 +
  // 1/sqrt(1 - z))) (the exponent's curvature in t is at least 1 above the
  // peak, between 1 - z and 1 below it), below 10 in the whole domain: counts
  // more than e^800 below the largest underflow anyway and need no value.
  const double top = *std::max_element(log_term.begin(), log_term.end());
  double z_lo = 1.0, z_hi = 0.0;
  for (std::size_t m = 0; m < size; ++m) {
    if (log_term[m] < top - 800.0) continue;
    const double z = E[m] * s2 / (1.0 + E[m] * s2);
    z_lo = std::min(z_lo, z);
    z_hi = std::max(z_hi, z);
  }
  const peak_integral_interpolation log_integral(s2, z_lo, z_hi);
  for (std::size_t m = 0; m < size; ++m) {
    if (log_term[m] < top - 800.0) {
      log_term[m] = -std::numeric_limits<double>::infinity();
      continue;
    }
    log_term[m] += log_integral(E[m] * s2 / (1.0 + E[m] * s2));
  }
  const double largest = *std::max_element(log_term.begin(), log_term.end());
  for (double& value : log_term) value = exp_normal_or_zero(value - largest);
  return log_term;
}

}  // namespace

double log_mixed_poisson(const prior& b, std::int64_t m) {
  if (b.shape == prior_shape::normal) return log_mixed_poisson_normal(b.mean, b.sd, m);
  const double s2 = std::log1p((b.sd / b.mean) * (b.sd / b.mean));
  return log_mixed_poisson_lognormal(b.mean, std::log(b.mean) - s2 / 2.0, std::sqrt(s2), m);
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
  if (p.shape == prior_shape::normal) return normalised(normal_terms(p.mean, p.sd, Nm));
  const double s2 = std::log1p((p.sd / p.mean) * (p.sd / p.mean));
  return normalised(lognormal_terms(p.mean, std::log(p.mean) - s2 / 2.0, std::sqrt(s2), Nm));
}

}  // namespace analysis
