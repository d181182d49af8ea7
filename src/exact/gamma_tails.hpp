// The two tails of the gamma distribution of integer-valued shape a >= 1,
// fast and to full relative accuracy for every shape up to 2^31.
//
// Boost 1.74's gamma_q picks, for x > 1000 near a, an asymptotic series that
// needs O(sqrt(a)) terms (about 1 ms at a = 2^31); here the same library's
// pieces are dispatched so that no evaluation takes more than ~50 terms.
#pragma once

namespace exact {

/// Lower and upper regularised incomplete gamma functions P(a, x) and Q(a, x).
struct gamma_tails {
  double lower;  ///< P(a, x)
  double upper;  ///< Q(a, x) = 1 - P(a, x)
};

/// P(a, x) and Q(a, x) for a >= 1, x >= 0; the smaller of the two to full relative accuracy.
gamma_tails regularised_gamma_tails(double a, double x);

/// The gamma density of shape a at x: x^(a-1) e^(-x) / Gamma(a).
double gamma_density(double a, double x);

/// M(x) = Q(a, x) / density(a, x), the reciprocal hazard; finite for x at or above the mode.
double upper_mills_ratio(double a, double x);

}  // namespace exact
