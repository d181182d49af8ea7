// What every background count law is built from: terms outwards from the
// largest by the ratio of consecutive ones, the integral around a peak, and
// the Stirling difference that keeps large counts free of cancellation.
#pragma once

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis/quadrature_rules.hpp"
#include "exact/math_policy.hpp"

namespace analysis {

inline constexpr double half_log_two_pi = 0.91893853320467274178;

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

// The index of a law's largest term on 0 .. last, from its real mode: the
// floor of `mode` (a law whose ratio of consecutive terms falls through 1
// there), 0 for a mode <= 0 or NaN, last for one beyond it (last < 2^53).
inline std::size_t mode_within(double mode, std::size_t last) {
  if (!(mode > 0.0)) return 0;
  return std::size_t(std::min(std::floor(mode), double(last)));
}

// log m! - (m log m - m + 1/2 log(2 pi m)), m >= 16: Stirling's series, its
// next term below 1e-19.
inline double stirling_remainder(double m) {
  const double r = 1.0 / m;
  const double r2 = r * r;
  return r * (1.0 / 12.0 -
              r2 * (1.0 / 360.0 -
                    r2 * (1.0 / 1260.0 -
                          r2 * (1.0 / 1680.0 - r2 * (1.0 / 1188.0 - r2 * (691.0 / 360360.0))))));
}

// m log m - m - log m!, without the cancellation of its large terms.
inline double stirling_difference(double m) {
  if (m == 0.0) return 0.0;
  if (m < 16.0) return m * std::log(m) - m - boost::math::lgamma(m + 1.0, exact::math_policy());
  return -0.5 * std::log(2.0 * std::numbers::pi * m) - stirling_remainder(m);
}

// The integral of h(t) over t from lower_t to infinity, split at the peak
// t = 0: h is a peak of unit width there whatever the scale of the count.
template <class Integrand>
inline double peak_integral(Integrand h, double lower_t) {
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
inline double exp_or_zero(double exponent) {
  return exponent > -745.0 ? std::exp(exponent) : 0.0;
}

// e^x, or 0 where that is subnormal (see terms_from_mode).
inline double exp_normal_or_zero(double x) {
  return x >= -708.0 ? std::exp(x) : 0.0;
}

}  // namespace analysis
