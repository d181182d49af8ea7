// The math of the single-precision computation: the C library's logarithm,
// exponential and power on double arguments, and the stores to single
// precision, each checked first so that no floating-point exception can arise.
// A step that would fail throws arithmetic_fault instead: the computation
// cannot give a sound result, and its caller answers another way.
#pragma once

#include <cmath>

namespace limit {

/// A step of the single-precision computation would leave the range its
/// values can hold (an exponential or a store beyond it, the logarithm of a
/// value that is not positive).
struct arithmetic_fault {};

/// Largest argument whose exponential is surely finite in double precision
/// (ln DBL_MAX is 709.7827...).
inline constexpr double largest_exp_argument = 709.78;

/// Smallest double whose rounding to single precision overflows: FLT_MAX
/// plus half its spacing (the tie rounds up, away from the odd FLT_MAX).
inline constexpr double single_overflow = 0x1.ffffffp+127;

/// ln x for x > 0.
inline double checked_log(double x) {
  if (!(x > 0.0)) throw arithmetic_fault{};
  return std::log(x);
}

/// e^x for x up to largest_exp_argument; an underflow gives 0 or a tiny value.
inline double checked_exp(double x) {
  if (!(x <= largest_exp_argument)) throw arithmetic_fault{};
  return std::exp(x);
}

/// x to the power y, for the finite positive x and small whole y of the series.
inline double checked_pow(double x, double y) {
  const double result = std::pow(x, y);
  if (!std::isfinite(result)) throw arithmetic_fault{};
  return result;
}

/// `value` rounded to single precision: the one store that may overflow or
/// carry a NaN.
inline float to_single(double value) {
  if (!(std::fabs(value) < single_overflow)) throw arithmetic_fault{};
  return float(value);
}

}  // namespace limit
