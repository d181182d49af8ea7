// The root of a decreasing function inside a bracket its caller has proven,
// by Halley steps from a guess, with bisection as the safeguard.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace exact {

/// A function's value and its first two derivatives at one point.
struct value_and_derivatives {
  double value;
  double slope;      ///< negative: the function decreases
  double curvature;  ///< second derivative
};

/// A step this small relative to the root ends the search: the error left
/// after a Halley step is of the order of the step cubed, after a Newton step
/// of its square, far below one ulp either way.
inline constexpr double settled_halley_step = 0x1p-24;
inline constexpr double settled_newton_step = 0x1p-40;
inline constexpr int max_halley_steps = 200;

/// No finish from one evaluation: the steps go on.
struct no_finish {
  std::optional<double> operator()(double, const value_and_derivatives&, double, double,
                                   double) const {
    return std::nullopt;
  }
};

/// The root of `f`, decreasing on [lo, hi] with f(lo) >= 0 >= f(hi) (the
/// caller's proof; the ends are never evaluated), from `guess`.  A root is
/// returned only where a Newton or Halley step from an evaluated point has
/// settled; throws std::range_error when the evaluations contradict the
/// bracket (the bracket shrinks to nothing, or a value is not a number) or
/// the steps do not settle.
///
/// Where the first step does not settle, `finish(t, f(t), next, lo, hi)`
/// may return the root from what the evaluation at t tells of f near t (a
/// local model accurate there), with the Halley step `next` as its start
/// and the bracket as shrunk by f(t); std::nullopt goes on with the steps.
template <class F, class Finish = no_finish>
double halley_root(F f, double guess, double lo, double hi, const char* what,
                   Finish finish = Finish()) {
  double t = std::fmin(std::fmax(guess, lo), hi);
  for (int step = 0; step < max_halley_steps; ++step) {
    const value_and_derivatives v = f(t);
    if (v.value == 0.0) return t;
    if (std::isnan(v.value)) break;
    if (v.value > 0.0) {
      lo = t;
    } else {
      hi = t;
    }
    // Halley's step -f / (f' (1 - f f'' / (2 f'^2))) as one division; taken
    // where that factor is at least 1/2 (f f'' <= f'^2), else Newton's.
    const double slope_squared = v.slope * v.slope;
    const double value_curvature = v.value * v.curvature;
    double next = t - 2.0 * v.value * v.slope / (2.0 * slope_squared - value_curvature);
    double settled = settled_halley_step;
    if (!(value_curvature <= slope_squared && next >= lo && next <= hi)) {
      next = t - v.value / v.slope;
      settled = settled_newton_step;
    }
    // A settled step from an evaluated point ends the search even where
    // rounding puts it a hair outside the bracket (the root is then at an
    // end); among subnormals, where no relative precision is left, a step of
    // one unit settles too.
    const double tiniest = std::numeric_limits<double>::denorm_min();
    if (std::fabs(next - t) <= settled * std::fabs(next) + tiniest) return next;
    if (step == 0) {
      if (const std::optional<double> root = finish(t, v, next, lo, hi)) return *root;
    }
    if (!(next > lo && next < hi)) {
      // Geometric halving while the bracket spans decades.
      next = (lo > 0.0 && hi > 4.0 * lo) ? std::sqrt(lo) * std::sqrt(hi) : lo + (hi - lo) / 2.0;
      if (!(next > lo && next < hi)) break;  // the bracket has shrunk to nothing
    }
    t = next;
  }
  throw std::range_error(std::string(what) + ": the root search did not settle inside its bracket");
}

}  // namespace exact
