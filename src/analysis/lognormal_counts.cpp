#include "analysis/lognormal_counts.hpp"

#include <algorithm>
#include <array>
#include <boost/math/special_functions/chebyshev.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>

#include "analysis/chebyshev_points.hpp"
#include "analysis/count_terms.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

namespace {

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
    return {E, -(u - mu) * (u - mu) / (2.0 * s2) - E + mm * u -
                   boost::math::lgamma(mm + 1.0, exact::math_policy())};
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
  const double peak = exact::with_iteration_failures_rethrown(
      "boost::math::tools::newton_raphson_iterate<%1%>", [&] {
        return boost::math::tools::newton_raphson_iterate(slope, (lo + hi) / 2.0, lo, hi, 52);
      });
  const double e_peak = std::exp(peak);
  const double width = 1.0 / std::sqrt(1.0 / s2 + e_peak);
  auto h = [=](double t) {
    const double x = width * t;
    return exp_or_zero(-(2.0 * (peak - mu) * x + x * x) / (2.0 * s2) - e_peak * std::expm1(x) +
                       mm * x);
  };
  const double g_peak = -(peak - mu) * (peak - mu) / (2.0 * s2) - e_peak + mm * peak -
                        boost::math::lgamma(mm + 1.0, exact::math_policy());
  const double integral = width * peak_integral(h, -std::numeric_limits<double>::infinity());
  return g_peak + std::log(integral) - half_log_two_pi - std::log(sigma);
}

}  // namespace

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

namespace {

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
  // The points of order 16 and those between them: cos(k pi / 32).
  static_assert(2 * std::size_t(max_order) == chebyshev_points_max);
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

  double direct(double z) const { return lognormal_peak_log_integral(s2_, z / (s2_ * (1.0 - z))); }

  // The coefficients of the polynomial of `order` through the values at
  // cos(j pi / order), values[j * 16 / order].
  static void set_coefficients(piece& p, int order,
                               const std::array<double, max_order + 1>& values) {
    p.order = order;
    chebyshev_coefficients(values.data(), std::size_t(order), std::size_t(max_order / order),
                           p.coefficients.data());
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
      const double z = (lo + hi) / 2.0 + (hi - lo) / 2.0 * chebyshev_cosine(std::size_t(k));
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
        values[std::size_t(k)] =
            direct((lo + hi) / 2.0 + (hi - lo) / 2.0 * chebyshev_cosine(std::size_t(k)));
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

constexpr std::size_t direct_counts = 24;

}  // namespace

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

}  // namespace analysis
