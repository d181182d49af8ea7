// The limit s solves R(s) = Q(n, b + s) / Q(n, b) = 1 - CL, n = Nm + 1 = a.
// It is solved in s itself: b + s is never rounded where its rounding would
// cost digits of s.  Every form below is a function of s, evaluated through
// d = (b - a) + s (the distance from the bulk, rounded relative to itself)
// and the density ratio f(b + s) / f(b) = exp(-s (b - Nm) / b + Nm log1pmx(s / b)).
//
//   Nm = 0        Q(1, x) = e^-x, so R(s) = e^-s for every b: s = -log1p(-CL).
//   CL >= 1/2     H(s) = log R(s) - log(1 - CL) = 0, with
//     b >= Nm     log R(s) = log(f(b+s)/f(b)) + log M(b+s) - log M(b), M = Q / f
//                 (Q(n, b) may lie far outside the double range);
//     b < Nm      log R(s) = log Q(n, b + s) - log Q(n, b) (Q(n, b) > 1/2).
//   CL < 1/2      the mass itself, not 1 minus a ratio near 1:
//     b < Nm and P(n, b) <= CL Q(n, b) / 8:
//                 H(s) = log(P(n, b) + CL Q(n, b)) - log P(n, b + s) = 0;
//     otherwise   H(s) = CL M(b) - integral of f(b+u)/f(b) over [0, s] = 0,
//                 by quadrature (the ratio stays within [1/2, 9] there).
//
// Each H decreases in s, its slope is minus the hazard f / Q at b + s (or
// f / P, or the density ratio), and its curvature follows from the slope, so
// Halley steps from a Cornish-Fisher or second-order guess settle, or the
// Mills ratio's series at the first evaluated point finishes the search
// (series_finish), mostly after one evaluation.  Each search runs inside a
// bracket proven beside it.
#include "exact/exact_limit.hpp"

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "exact/density_ratio.hpp"
#include "exact/gamma_tails.hpp"
#include "exact/halley_root.hpp"
#include "exact/log1pmx.hpp"
#include "exact/solver_policy.hpp"
#include "exact/upper_tail_series.hpp"

namespace exact {

namespace {

constexpr double largest_count = 2147483647.0;
// P(n, b) may be at most this fraction of CL Q(n, b) for the difference form.
constexpr double difference_form_share = 0.125;
// Within this many standard deviations above the bulk the quantile guess is
// the better one; beyond, the second-order expansion at b.
constexpr double quantile_guess_sigmas = 3.0;
// A relative error below this is far below one ulp.
constexpr double negligible_second_order = 0x1p-60;
// Tails below exp(-700) have no normal quantile to guess from.
constexpr double smallest_guess_log_tail = -700.0;

std::string number_text(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

// The x at which the gamma distribution of shape a has the upper tail
// Q = erfc(z / sqrt 2) / 2: the Cornish-Fisher expansion to the order
// a^(-3/2) (DiDonato and Morris, 1986).  Near the bulk it is some 10^3 times
// closer than Wilson-Hilferty's cube (2e-8 standard deviations at a = 101,
// 1e-10 at a = 1001, z = 1), close enough that one Halley step settles.
double gamma_quantile_guess(const gamma_shape& shape, double z) {
  const double a = shape.a;
  const double root_a = shape.sqrt_a;
  const double z2 = z * z;
  return a + z * root_a + (z2 - 1.0) / 3.0 + z * (z2 - 7.0) / (36.0 * root_a) -
         (z2 * (3.0 * z2 + 7.0) - 16.0) / (810.0 * a) +
         z * (z2 * (9.0 * z2 + 256.0) - 433.0) / (38880.0 * a * root_a);
}

// The x at which the gamma distribution of shape a has the upper tail
// exp(log_tail).
double upper_quantile_guess(const gamma_shape& shape, double log_tail) {
  const double z =
      std::sqrt(2.0) * boost::math::erfc_inv(2.0 * std::exp(log_tail), solver_policy());
  return gamma_quantile_guess(shape, z);
}

// At or above the mode every form reads M(b) alone (log Q(n, b) only
// guesses); below it at levels from 1/2 on, only log Q(n, b) is needed to
// full precision (M(b) bounds the search, no more).
tails_needed needed_at_b(double Nm, double b, double confidence) {
  if (b >= Nm) return tails_needed::mills;
  return confidence >= 0.5 ? tails_needed::upper_tail : tails_needed::all;
}

// The request with what every form needs at b, for one level after another.
struct request {
  request(std::int64_t count, double background, tails_needed needed)
      : Nm(double(count)),
        b(background),
        shape(double(count) + 1.0),
        d_b(background - shape.a),
        at_b(background > 0.0 ? gamma_tails_at(shape, d_b, background, needed)
                              : gamma_point{0.0, 1.0, -std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::infinity()}),
        upper_mills_b(std::isnan(at_b.known_upper_mills) ? std::exp(at_b.log_upper_mills)
                                                         : at_b.known_upper_mills),
        log_upper_b(at_b.log_upper()) {}
  double Nm;
  double b;
  gamma_shape shape;
  double d_b;  ///< b - a
  gamma_point at_b;
  double upper_mills_b;  ///< M(b), for the bracket of every level
  double log_upper_b;    ///< log Q(n, b) where at_b has the tails; NaN where it has not
  double confidence = std::numeric_limits<double>::quiet_NaN();
  double log_alpha = std::numeric_limits<double>::quiet_NaN();  ///< log(1 - CL)

  void set_level(double level, double log_of_alpha) {
    confidence = level;
    log_alpha = log_of_alpha;
  }
  /// 1 / M(b), for the second-order guess (once per request, where asked).
  double hazard_b() const {
    if (std::isnan(hazard_b_)) hazard_b_ = std::exp(-at_b.log_upper_mills);
    return hazard_b_;
  }
  /// log Q(n, b) to a guess's precision: from M(b) and the density's
  /// logarithm by terms where the tails were left out (once per request).
  double guess_log_upper_b() const {
    if (!std::isnan(at_b.log_density)) return log_upper_b;
    if (std::isnan(guess_log_upper_b_)) {
      guess_log_upper_b_ =
          (shape.a - 1.0) * std::log(b) - b - shape.log_gamma() + at_b.log_upper_mills;
    }
    return guess_log_upper_b_;
  }
  gamma_point at(double s, tails_needed needed) const {
    return gamma_tails_at(shape, d_b + s, b + s, needed);
  }
  /// Whether M at b is better taken as its scaled logarithm (the smaller one).
  bool scaled_mills_at_b() const {
    return std::fabs(at_b.log_scaled_upper_mills) < std::fabs(at_b.log_upper_mills);
  }
  /// M(b), from the smaller of its two logarithms.
  double mills_b() const {
    return scaled_mills_at_b() ? std::exp(at_b.log_scaled_upper_mills) * b * shape.scale
                               : std::exp(at_b.log_upper_mills);
  }

 private:
  mutable double hazard_b_ = std::numeric_limits<double>::quiet_NaN();
  mutable double guess_log_upper_b_ = std::numeric_limits<double>::quiet_NaN();
};

// H' = -hazard, H'' = hazard ((d + 1) / x - hazard): d/dx log M = (d + 1) / x - 1 / M.
value_and_derivatives derivatives_from_hazard(double value, const request& r, double s,
                                              double hazard) {
  const double x = r.b + s;
  return {value, -hazard, hazard * ((r.d_b + s + 1.0) / x - hazard)};
}

value_and_derivatives upper_tail_derivatives(double value, const request& r, double s,
                                             const gamma_point& p) {
  // The hazard f / Q: 1 / M where the evaluation summed M itself.
  const double hazard =
      std::isnan(p.known_upper_mills) ? std::exp(-p.log_upper_mills) : 1.0 / p.known_upper_mills;
  return derivatives_from_hazard(value, r, s, hazard);
}

// Where the first Halley step does not settle, the rest of the way needs no
// second evaluation: H(t0 + u) = H(t0) + log(Q(x0 + u) / Q(x0)), and the
// series of upper_tail_series.hpp gives that step from the hazard the
// evaluation at t0 found (minus its slope).  Newton's method on it settles in two or three steps.
// Taken only where what the series leaves out, and what the hazard's error and the rounding of its
// first coefficient add to the step, together move s by under 2^-54 of itself: an error dH moves s
// by dH / hazard.
class series_finish {
 public:
  explicit series_finish(const request& r) : r_(r) {}
  std::optional<double> operator()(double t0, const value_and_derivatives& v0, double next,
                                   double lo, double hi) const {
    const double x0 = r_.b + t0;
    const double d0 = r_.d_b + t0;
    const double hazard = -v0.slope;
    if (!(x0 > 0.0 && hazard > 0.0 && std::isfinite(hazard))) return std::nullopt;
    const upper_tail_series series(r_.shape.a, d0, x0, hazard);
    // Relative error of the hazard (below 1e-14 in every form of
    // gamma_tails_at, measured against mpmath), and the rounding of the
    // series' first coefficient, (d0 + 1) / x0 - hazard.
    const double error_per_unit_step =
        hazard * series_hazard_error +
        4.0 * std::numeric_limits<double>::epsilon() * (std::fabs(d0 + 1.0) / x0 + hazard);
    double u = next - t0;
    for (int step = 0; step < series_newton_steps; ++step) {
      const upper_tail_series::step at = series.at(u);
      const double delta = -(v0.value + at.value) / at.slope;
      if (!std::isfinite(delta)) return std::nullopt;
      u += delta;
      const double s = t0 + u;
      // Newton's error after a step delta is about H'' delta^2 / (2 H'),
      // with H'' as at t0: far below an ulp, the step needs no check by another.
      const double left_by_step = std::fabs(v0.curvature / (2.0 * at.slope)) * delta * delta;
      if (std::fabs(delta) > settled_newton_step * std::fabs(s) &&
          !(left_by_step <= negligible_newton_error * std::fabs(s))) {
        continue;
      }
      const double tolerance = series_tolerance * hazard * std::fabs(s);
      if (!(s >= lo && s <= hi) || at.left_out > tolerance ||
          std::fabs(u) * error_per_unit_step > tolerance) {
        return std::nullopt;
      }
      return s;
    }
    return std::nullopt;
  }

 private:
  static constexpr double series_hazard_error = 0x1p-46;
  static constexpr double series_tolerance = 0x1p-54;
  static constexpr int series_newton_steps = 4;
  static constexpr double negligible_newton_error = 0x1p-62;
  const request& r_;
};

// The bracket of every CL >= 1/2 form: the hazard f/Q increases in x (the
// density is log-concave, shape >= 1) and stays below 1, so
//   exp(-s) <= R(s) <= exp(-s hazard(b)),
// and the root lies in [-log(1 - CL), -log(1 - CL) M(b)].
double high_level_limit(const request& r) {
  const double lo = -r.log_alpha;
  const double hi = std::fmin(-r.log_alpha * r.upper_mills_b, DBL_MAX);
  const bool near_bulk = r.d_b < quantile_guess_sigmas * r.shape.sqrt_a;
  const double log_target = near_bulk ? r.log_alpha + r.guess_log_upper_b() : 0.0;
  double guess;
  if (near_bulk && log_target > smallest_guess_log_tail) {
    guess = upper_quantile_guess(r.shape, log_target) - r.b;
  } else {
    // H(s) ~ -log(1 - CL) - h s + H''(0) s^2 / 2, H''(0) <= 0 (log-concave Q).
    const value_and_derivatives at0 = derivatives_from_hazard(0.0, r, 0.0, r.hazard_b());
    const double h = -at0.slope;
    guess = 2.0 * lo / (h + std::sqrt(h * h - 2.0 * at0.curvature * lo));
  }
  const series_finish finish(r);
  if (r.b >= r.Nm) {
    if (r.scaled_mills_at_b()) {
      // log M(x) - log M(b) = log(x / b) + (scaled at x - scaled at b), and
      // log(f(x) x / (f(b) b)) = -s (b - a) / b + a log1pmx(s / b): no
      // logarithm of order log x is subtracted from another.
      const double scaled_b = r.at_b.log_scaled_upper_mills;
      auto H = [&r, scaled_b](double s) {
        const gamma_point p = r.at(s, tails_needed::mills);
        const double value = (-s * (r.d_b / r.b) + r.shape.a * log1pmx(s / r.b)) +
                             (p.log_scaled_upper_mills - scaled_b) - r.log_alpha;
        return upper_tail_derivatives(value, r, s, p);
      };
      return halley_root(H, guess, lo, hi, "exact_upper_limit", finish);
    }
    const double log_mills_b = r.at_b.log_upper_mills;
    auto H = [&r, log_mills_b](double s) {
      const gamma_point p = r.at(s, tails_needed::upper_mills);
      const double value =
          log_density_ratio(r.Nm, r.b, s) + (p.log_upper_mills - log_mills_b) - r.log_alpha;
      return upper_tail_derivatives(value, r, s, p);
    };
    return halley_root(H, guess, lo, hi, "exact_upper_limit", finish);
  }
  const double log_q_b = r.log_upper_b;
  auto H = [&r, log_q_b](double s) {
    const gamma_point p = r.at(s, tails_needed::upper_log);
    return upper_tail_derivatives(p.log_upper() - log_q_b - r.log_alpha, r, s, p);
  };
  return halley_root(H, guess, lo, hi, "exact_upper_limit", finish);
}

// P(n, b + s) = P(n, b) + CL Q(n, b) =: target, in logarithms.  The root lies
// in [0, a + 2 sqrt(a) - b]: the target is below 9/16 (CL < 1/2, P(n, b) at
// most an eighth of CL Q(n, b)), while P(a, a + 2 sqrt(a)) > 0.9 for every a
// >= 1 (the median lies below a, and one more standard deviation holds more
// than 0.3 of the mass).
double difference_limit(const request& r) {
  const double log_mass = std::log(r.confidence) + r.log_upper_b;
  const double log_target =
      log_mass + std::log1p(r.b > 0.0 ? std::exp(r.at_b.log_lower() - log_mass) : 0.0);
  const double a = r.shape.a;
  const double hi = a + 2.0 * r.shape.sqrt_a - r.b;
  // Far below the bulk P(a, x) ~ x^a / Gamma(a + 1); nearer, the expansion.
  const double small_x = std::exp((log_target + boost::math::lgamma(a + 1.0, solver_policy())) / a);
  double guess = small_x;
  if (small_x > 0.1 * a && log_target > smallest_guess_log_tail) {
    const double z =
        -std::sqrt(2.0) * boost::math::erfc_inv(2.0 * std::exp(log_target), solver_policy());
    guess = gamma_quantile_guess(r.shape, z);
  }
  guess -= r.b;
  auto H = [&r, log_target](double s) {
    const gamma_point p = r.at(s, tails_needed::tails);
    // H' = -f/P, H'' = (f/P) ((d + 1) / x + f/P).
    const double reverse_hazard = std::exp(-p.log_lower_mills);
    const double x = r.b + s;
    return value_and_derivatives{log_target - p.log_lower(), -reverse_hazard,
                                 reverse_hazard * ((r.d_b + s + 1.0) / x + reverse_hazard)};
  };
  return halley_root(H, guess, 0.0, hi, "exact_upper_limit");
}

// CL M(b) = integral of f(b+u)/f(b) over [0, s].  The hazard bound of
// high_level_limit holds here too: s <= -log(1 - CL) M(b).  At or above the
// mode the ratio falls from 1 and R(s) >= exp(-s), so s >= max(CL M(b),
// -log(1 - CL)); below it the ratio stays below 9 (f/P decreases, the
// density being log-concave, and P(n, b + s) < 9 P(n, b) here), so s >=
// CL M(b) / 9.  The ratio stays above 1/2 up to the root (R(s) >= 1/2 and M
// decreases), so 20 quadrature nodes suffice.
double mass_limit(const request& r) {
  const double mills_b = r.mills_b();
  const double mass = r.confidence * mills_b;
  const bool above = r.b >= r.Nm;
  const double lo = above ? std::fmax(mass, -r.log_alpha) : mass / 9.0;
  const double hi = std::fmin(-r.log_alpha * mills_b, DBL_MAX);
  // The ratio to second order, 1 - k u, k = (b - Nm) / b.
  const double k = (r.b - r.Nm) / r.b;
  const double discriminant = 1.0 - 2.0 * k * mass;
  double guess = discriminant > 0.0 ? 2.0 * mass / (1.0 + std::sqrt(discriminant)) : mass;
  // Where k s is small, one Newton step on the integral to third order,
  // s - k s^2 / 2 + (k^2 - Nm / b^2) s^3 / 6, saves an evaluation; where it
  // is not, that truncation is no better a guess.
  if (std::fabs(k) * guess <= 0.25) {
    const double p2 = -k / 2.0;
    const double p3 = (k * k - r.Nm / r.b / r.b) / 6.0;
    const double g = guess;
    const double cubic =
        g - (g + p2 * g * g + p3 * g * g * g - mass) / (1.0 + 2.0 * p2 * g + 3.0 * p3 * g * g);
    if (cubic > 0.0) guess = cubic;
  }
  // log ratio = -k u - Nm u^2 / (2 b^2) + O(u^3): the guess's relative error
  // is of the order of s^2 (k^2 + Nm / b^2), negligible for the tiniest levels.
  if (guess * guess * (k * k + r.Nm / r.b / r.b) < negligible_second_order) return guess;
  auto H = [&r, mass](double s) {
    const double ratio = std::exp(log_density_ratio(r.Nm, r.b, s));
    const double x = r.b + s;
    return value_and_derivatives{mass - density_ratio_integral(r.Nm, r.b, s), -ratio,
                                 ratio * (((r.b - r.Nm) + s) / x)};
  };
  return halley_root(H, guess, lo, hi, "exact_upper_limit");
}

double solve_level(request& r, double confidence, double log_alpha) {
  r.set_level(confidence, log_alpha);
  if (confidence >= 0.5) return high_level_limit(r);
  if (r.b < r.Nm && r.at_b.log_lower() <=
                        std::log(difference_form_share) + std::log(confidence) + r.log_upper_b) {
    return difference_limit(r);
  }
  return mass_limit(r);
}

// One evaluation at b serves every level that needs the same of it, so each
// level's limit has the bits it has alone.
void solve(std::int64_t Nm, double b, const double* confidences, const double* log_alphas,
           std::size_t count, double* limits) {
  std::optional<request> high;
  std::optional<request> low;
  for (std::size_t i = 0; i < count; ++i) {
    const double confidence = confidences[i];
    if (Nm == 0) {
      limits[i] = -log_alphas[i];
      continue;
    }
    std::optional<request>& r = confidence >= 0.5 ? high : low;
    if (!r) r.emplace(Nm, b, needed_at_b(double(Nm), b, confidence));
    limits[i] = solve_level(*r, confidence, log_alphas[i]);
  }
}

void check_domain(std::int64_t Nm, double b, const double* confidences, std::size_t count) {
  if (Nm < 0 || Nm > 2147483647) {
    throw std::domain_error("exact_upper_limit: Nm outside [0, 2147483647]: " + std::to_string(Nm));
  }
  if (!std::isfinite(b) || std::isless(b, 0.0)) {
    throw std::domain_error("exact_upper_limit: b not finite and >= 0: " + number_text(b));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double confidence = confidences[i];
    if (!(std::isgreater(confidence, 0.0) && std::isless(confidence, 1.0))) {
      throw std::domain_error("exact_upper_limit: confidence not strictly between 0 and 1: " +
                              number_text(confidence));
    }
  }
}

}  // namespace

double log_alpha(double confidence) {
  return std::log1p(-confidence);
}

double exact_upper_limit(std::int64_t Nm, double b, double confidence) {
  check_domain(Nm, b, &confidence, 1);
  const double log_of_alpha = log_alpha(confidence);
  double limit;
  exact_upper_limits(Nm, b, &confidence, &log_of_alpha, 1, &limit);
  return limit;
}

void exact_upper_limits(std::int64_t Nm, double b, const double* confidences,
                        const double* log_alphas, std::size_t count, double* limits) {
  check_domain(Nm, b, confidences, count);
  solve(Nm, std::fabs(b), confidences, log_alphas, count, limits);
}

}  // namespace exact
