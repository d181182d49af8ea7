// Loader's form of the binomial law, written for the negative binomial
//   P(j) = r / (r + j) Binomial(j | n = r + j, p = 1 - q):
//   log P = 1/2 log(r / (2 pi j n)) + e(n) - e(j) - e(r)
//           - D(j, n (1 - q)) - D(r, n q),
// with e the Stirling remainder of log Gamma(z + 1) and D(x, M) =
// x log(x / M) + M - x the Poisson deviance.  Both deviances are given
// x - M = +-(r (1 - q) - j q) computed as such, never as a difference of
// their large arguments.
#include "analysis/negative_binomial_law.hpp"

#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/count_terms.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

namespace {

// log Gamma(z + 1) - ((z + 1/2) log z - z + 1/2 log(2 pi)), z > 0.  Below 16
// by Boost's log Gamma: the terms are at most 50, a few 1e-15 absolute.
double stirling_error(double z) {
  if (z >= 16.0) return stirling_remainder(z);
  return boost::math::lgamma(z + 1.0, exact::math_policy()) - (z + 0.5) * std::log(z) + z -
         half_log_two_pi;
}

// D(x, M) = M phi(d / M), phi(t) = (1 + t) log(1 + t) - t, with d = x - M;
// outside -1/2 <= t <= 1 as x log(x / M) - d, its terms then apart, with
// log(x / M) given (M may underflow).
double deviance(double x, double M, double d, double log_ratio) {
  if (d >= -0.5 * M && d <= M) {
    const double t = d / M;
    return M * (boost::math::log1pmx(t, exact::math_policy()) +
                t * boost::math::log1p(t, exact::math_policy()));
  }
  return x * log_ratio - d;
}

}  // namespace

double negative_binomial_pmf(double r, const negative_binomial_odds& odds, std::size_t j) {
  const double s = odds.s;
  // q^r: all of the law at 0, or none beyond it when s is infinite.
  if (j == 0) return std::exp(-r * odds.log1p_s);
  if (!std::isfinite(s)) return 0.0;
  const double k = double(j);
  const double n = r + k;
  const double q = 1.0 / (1.0 + s);
  const double p = s / (1.0 + s);
  const double d = r * p - k * q;  // r - n q = n p - j
  const double M_j = n * p;
  const double M_r = n * q;
  const double log_exponent = 0.5 * std::log(r / n / (2.0 * std::numbers::pi * k)) +
                              stirling_error(n) - stirling_error(k) - stirling_error(r) -
                              deviance(k, M_j, -d, std::log(k / M_j)) -
                              deviance(r, M_r, d, std::log(r / n) + odds.log1p_s);
  return std::exp(log_exponent);
}

}  // namespace analysis
