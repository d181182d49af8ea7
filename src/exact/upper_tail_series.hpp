// log Q(a, x0 + u) - log Q(a, x0) for u small against x0, where the tail is
// known at x0: the step of a root search that has evaluated x0 once and
// needs no second evaluation to finish.
//
// Q = f M, and log f(x0 + u) - log f(x0) = (a - 1) log1pmx(u / x0) - u (d0 + 1) / x0
// in closed form (d0 = x0 - a, given apart from x0).  The Mills ratio
// M = Q / f solves x M' = (x - a + 1) M - x, so its Taylor coefficients at
// x0 follow one from the other, starting from M(x0): with r_k = m_k / m_0,
//   r_(k+1) = ((d0 + 1 - k) r_k + r_(k-1) - [k = 0] x0 h - [k = 1] h) / (x0 (k + 1)),
// h = 1 / M(x0) the hazard.  M is a rational function of x (integer a)
// whose only pole is x = 0, so the series converges for |u| < x0.
#pragma once

#include <array>

namespace exact {

class upper_tail_series {
 public:
  /// Terms summed; one more bounds what is left out.
  static constexpr int terms = 6;

  /// The series at x0 = a + d0 (x0 > 0, its rounded value), where the
  /// hazard f / Q is `hazard`.
  upper_tail_series(double a, double d0, double x0, double hazard);

  struct step {
    double value;     ///< log Q(x0 + u) - log Q(x0)
    double slope;     ///< its derivative in u, minus the hazard at x0 + u
    double left_out;  ///< a bound on the first term left out of log(M(x0 + u) / M(x0))
  };
  step at(double u) const;

 private:
  double a_minus_1_;
  double d0_plus_1_;
  double x0_;
  double slope_at_x0_;                    ///< (d0 + 1) / x0, the linear term's slope
  std::array<double, terms + 2> ratios_;  ///< r_0 .. r_(terms + 1)
};

}  // namespace exact
