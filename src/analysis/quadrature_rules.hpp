// The quadrature rules every prior's expectation uses: built once for the
// whole process and shared (Boost extends their tables under its own lock, so
// they are thread-safe), with the tolerance they are asked for.
#pragma once

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>

#include "exact/math_policy.hpp"

namespace analysis {

/// The relative tolerance of every quadrature over a prior, of the background
/// or of the efficiency.
inline constexpr double quadrature_tolerance = 1e-12;

/// exp-sinh, for a half line.
inline boost::math::quadrature::exp_sinh<double, exact::math_policy>& half_line_rule() {
  static boost::math::quadrature::exp_sinh<double, exact::math_policy> rule;
  return rule;
}

/// tanh-sinh, for a finite interval.
inline boost::math::quadrature::tanh_sinh<double, exact::math_policy>& interval_rule() {
  static boost::math::quadrature::tanh_sinh<double, exact::math_policy> rule;
  return rule;
}

}  // namespace analysis
