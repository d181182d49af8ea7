// The two tails of the gamma distribution of integer shape a >= 2 at
// x = a + d, to full relative accuracy, with d given apart from x: where
// the distance from the bulk matters (the uniform expansion, the continued
// fractions), it is taken from d, so that a caller who knows d better than
// the rounded x (d = (b - a) + t) keeps those digits.  No evaluation takes
// more than a few dozen terms at any shape up to 2^31.
#pragma once

#include <limits>

namespace exact {

/// A shape a (an integer >= 2) with the constants every evaluation at it needs.
struct gamma_shape {
  explicit gamma_shape(double shape);
  double a;
  double sqrt_a;
  double sqrt_half_a;  ///< sqrt(a / 2)
  double log_scale;    ///< log(Gamma*(a) sqrt(2 pi / a)), a > 200; 0 below
  double scale;        ///< Gamma*(a) sqrt(2 pi / a), a > 200; 1 below
  bool uniform;        ///< a > 200: the uniform expansion near the bulk
  /// log Gamma(a): from a table at the small shapes, whose evaluations use it
  /// each time; computed afresh above, where only the evaluations far from
  /// the bulk need it.
  double log_gamma() const;
  double small_log_gamma;   ///< log Gamma(a) for a <= 200; NaN above
  double log_mode_density;  ///< log f(a, a - 1) for a <= 200; NaN above
};

/// The tails and the density at one point, each kept where it leaves the
/// double range: `lower` or `upper` may be 0 there, their logarithms not.
struct gamma_point {
  double lower;            ///< P(a, x)
  double upper;            ///< Q(a, x) = 1 - P(a, x)
  double log_density;      ///< log f(a, x), f = x^(a-1) e^-x / Gamma(a)
  double log_lower_mills;  ///< log(P / f)
  double log_upper_mills;  ///< log(Q / f)
  /// log(Q / (f x scale)), scale = Gamma*(a) sqrt(2 pi / a) (1 for a <= 200):
  /// of order 1 near the bulk, where log(Q / f) carries the large log x.
  double log_scaled_upper_mills = std::numeric_limits<double>::quiet_NaN();
  /// log Q where the evaluation took it already, as log_upper() would; NaN otherwise.
  double known_log_upper = std::numeric_limits<double>::quiet_NaN();
  /// Q / f where the evaluation summed it; NaN otherwise.
  double known_upper_mills = std::numeric_limits<double>::quiet_NaN();
  /// log P, from the smaller tail where it is normal, from the density where it is not.
  double log_lower() const;
  /// log Q, likewise.
  double log_upper() const;
};

/// The tails at x = a + d (x > 0 its rounded value).  Throws std::domain_error
/// or std::range_error (through Boost.Math's errors) only outside that domain.
/// What a caller needs of a point to full precision, where the rest may be
/// left out or approximate to save work.
enum class tails_needed {
  all,          ///< every field
  mills,        ///< log_upper_mills and log_scaled_upper_mills; the others may be NaN
  upper_mills,  ///< log_upper_mills alone; the others may be NaN
  upper_tail,   ///< upper and log Q; lower to 2^-65 absolute where below 2^-26;
                ///< log_upper_mills to some 1e-12 (a bound's); log_lower_mills
                ///< may be NaN
  tails,        ///< lower, upper and their logarithms; the density and the Mills
                ///< ratios to some 1e-15 relative
  upper_log,    ///< as tails, but log_lower_mills and log_scaled_upper_mills may
                ///< be NaN: what log Q and its slope need
};

/// The tails at x = a + d, with what `needed` asks for to full precision.
gamma_point gamma_tails_at(const gamma_shape& shape, double d, double x,
                           tails_needed needed = tails_needed::all);

}  // namespace exact
