// The limit s solves R(s) = Q(n, b + s) / Q(n, b) = 1 - CL.  Each regime
// solves a form of that equation whose value keeps its relative digits there:
//
//   Nm = 0        Q(1, x) = e^-x, so R(s) = e^-s for every b: s = -log1p(-CL).
//   b >= Nm       (at or above the density's mode; b > 0 since Nm >= 1)
//     CL >= 1/2   log R(s) = log(f(b+s)/f(b)) + log M(b+s) - log M(b) = log1p(-CL),
//                 f the density, M = Q/f.  The density ratio is a function of
//                 s alone (log1p(s/b)), so nothing is lost when b >> s, and
//                 Q(n, b) may lie far outside the double range.
//     CL < 1/2    1 - R(s) = (integral of f(b+u)/f(b) over [0, s]) / M(b) = CL,
//                 by quadrature: the mass itself, not 1 minus a ratio near 1.
//   b < Nm        (below the mode: Q(n, b) > 1/2, no cancellation in its log)
//     CL >= 1/2   log Q(n, b + s) - log Q(n, b) = log1p(-CL).
//     CL < 1/2    P(n, b + s) - P(n, b) = CL Q(n, b) while P(n, b) <= CL Q(n, b)/8
//                 (at most a factor 9 of cancellation), else the quadrature as
//                 above (where the density ratio stays within [1, 9]).
//
// Every form is decreasing and is solved by TOMS 748 on a bracket from bounds
// that follow from the increasing hazard 1/M (between 1/M(b) and 1), or from
// a Wilson-Hilferty quantile, widened if ever needed.  The forms below the
// mode are evaluated at the rounded b + s, so they are solved for x = b + s
// itself (digits lost there are at most eps (b + s) / s, about eps sqrt(n)).
#include "exact/exact_limit.hpp"

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "exact/density_ratio.hpp"
#include "exact/gamma_tails.hpp"
#include "exact/no_throw_policy.hpp"

namespace exact {

namespace {

// Enough halvings or doublings to cross the whole double range.
constexpr int max_widening_steps = 2200;
constexpr std::uintmax_t max_root_iterations = 200;
// Half-width of the first bracket around a quantile guess, in standard
// deviations of the density (the guess is far better than this at large a).
constexpr double guess_width = 0.05;
// P(n, b) may be at most this fraction of CL Q(n, b) for the difference form.
constexpr double difference_form_share = 0.125;

// Values beyond any the solved forms take near a root (logarithms of tails,
// masses <= 1) are clipped, keeping their sign: the root finder's divided
// differences of them stay finite.
constexpr double largest_value = 1e30;

double clipped(double value) {
  return std::fmax(-largest_value, std::fmin(value, largest_value));
}

// The root of a function decreasing on (0, inf), starting from [lo, hi] and
// widening either end until the signs bracket it.  Returns the middle of the
// final TOMS 748 interval, whose width is at most 4 ulp of the root.
template <class F>
double decreasing_root(F f, double lo, double hi) {
  auto value = [&f](double s) { return clipped(f(s)); };
  double f_lo = value(lo);
  double f_hi = value(hi);
  for (int step = 0; f_lo < 0.0 && step < max_widening_steps; ++step) {
    hi = lo;
    f_hi = f_lo;
    lo *= 0.5;
    f_lo = value(lo);
  }
  for (int step = 0; f_hi > 0.0 && step < max_widening_steps; ++step) {
    lo = hi;
    f_lo = f_hi;
    hi *= 2.0;
    f_hi = value(hi);
  }
  if (f_lo == 0.0) return lo;
  if (f_hi == 0.0) return hi;
  if (!(f_lo > 0.0 && f_hi < 0.0)) return f_lo < 0.0 ? lo : hi;
  std::uintmax_t iterations = max_root_iterations;
  const auto interval = boost::math::tools::toms748_solve(
      value, lo, hi, f_lo, f_hi, boost::math::tools::eps_tolerance<double>(53), iterations,
      no_throw_policy());
  return interval.first + (interval.second - interval.first) / 2.0;
}

// Wilson-Hilferty: the x at which the gamma distribution of shape a has the
// standard normal score z.
double wilson_hilferty(double a, double z) {
  const double c = 1.0 / (9.0 * a);
  const double v = 1.0 - c + z * std::sqrt(c);
  return a * v * v * v;
}

double upper_tail_score(double q) {
  return std::sqrt(2.0) * boost::math::erfc_inv(2.0 * q, no_throw_policy());
}

// The limit x - b from the root x of f, a decreasing function of the
// rounded b + s itself (so that TOMS 748 sees no steps of one ulp of b + s
// in s), searched near the guessed quantile x_guess, or just past the mode
// when the guess is unusable.
template <class F>
double limit_near_quantile(F f, double a, double b, double x_guess) {
  double x = x_guess;
  if (!(x > b && std::isfinite(x))) x = std::fmax(a, b) + std::sqrt(a);
  const double width = guess_width * (std::sqrt(a) + 1.0);
  return decreasing_root(f, std::fmax(x - width, x / 2.0), x + width) - b;
}

double log_upper_tail(double a, double x) {
  const gamma_tails tails = regularised_gamma_tails(a, x);
  return tails.upper < 0.5 ? std::log(tails.upper) : std::log1p(-tails.lower);
}

double mode_or_above_high(double a, double b, double confidence) {
  const double log_alpha = std::log1p(-confidence);
  const double mills_b = upper_mills_ratio(a, b);
  const double log_mills_b = std::log(mills_b);
  auto f = [&](double s) {
    return log_density_ratio(a, b, s) + (std::log(upper_mills_ratio(a, b + s)) - log_mills_b) -
           log_alpha;
  };
  return decreasing_root(f, -log_alpha, -log_alpha * mills_b);
}

// 1 - R(s) = CL by quadrature of the density ratio, from a first bracket.
double mass_limit(double a, double b, double confidence, double mills_b, double lo, double hi) {
  auto f = [&](double s) { return confidence - density_ratio_integral(a, b, s) / mills_b; };
  return decreasing_root(f, lo, hi);
}

double mode_or_above_low(double a, double b, double confidence) {
  const double mills_b = upper_mills_ratio(a, b);
  const double log_beta = -std::log1p(-confidence);
  return mass_limit(a, b, confidence, mills_b, std::fmax(confidence * mills_b, log_beta),
                    log_beta * mills_b);
}

double below_mode_high(double a, double b, const gamma_tails& tails_b, double confidence) {
  const double log_alpha = std::log1p(-confidence);
  const double log_q_b = std::log1p(-tails_b.lower);
  auto f = [&](double x) { return log_upper_tail(a, x) - log_q_b - log_alpha; };
  const double target = std::exp(log_alpha + log_q_b);
  return limit_near_quantile(f, a, b, wilson_hilferty(a, upper_tail_score(target)));
}

double below_mode_low(double a, double b, const gamma_tails& tails_b, double confidence) {
  const double mass = confidence * tails_b.upper;
  if (tails_b.lower <= difference_form_share * mass) {
    auto f = [&](double x) { return mass - (regularised_gamma_tails(a, x).lower - tails_b.lower); };
    const double target = tails_b.lower + mass;
    return limit_near_quantile(f, a, b, wilson_hilferty(a, -upper_tail_score(target)));
  }
  // The density ratio lies in [1, 9] up to the limit: mass / density(b)
  // bounds the limit from above, a ninth of it from below.
  const double mills_b = tails_b.upper / gamma_density(a, b);
  return mass_limit(a, b, confidence, mills_b, confidence * mills_b / 9.0, confidence * mills_b);
}

}  // namespace

double exact_upper_limit(std::int64_t Nm, double b, double confidence) {
  assert(Nm >= 0 && Nm <= 2147483647);
  assert(std::isfinite(b) && b >= 0.0);
  assert(confidence > 0.0 && confidence < 1.0);
  if (Nm == 0) return -std::log1p(-confidence);
  const double a = double(Nm) + 1.0;
  const bool high = confidence >= 0.5;
  if (b >= a - 1.0) {
    return high ? mode_or_above_high(a, b, confidence) : mode_or_above_low(a, b, confidence);
  }
  const gamma_tails tails_b = b == 0.0 ? gamma_tails{0.0, 1.0} : regularised_gamma_tails(a, b);
  return high ? below_mode_high(a, b, tails_b, confidence)
              : below_mode_low(a, b, tails_b, confidence);
}

}  // namespace exact
