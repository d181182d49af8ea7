// The equation of the upper-limit procedure for a counting experiment:
// P(N <= Nm | b + s) / P(N <= Nm | b) - alpha, summed in single precision.
#pragma once

#include <cstdint>

namespace limit {

/// The one record of the limit computation, written by upper_limit before
/// each search and read by limit_equation.
struct limit_parameters_record {
  std::int32_t Nm = 0;  ///< measured number of events
  float b = 0.0f;       ///< supposed background
  float alpha = 0.0f;   ///< 1 - confidence
};

extern limit_parameters_record limit_parameters;

/// ln(n!) by the Stirling series for ln Gamma(n + 1), cut after the z^-7
/// term; exactly 0 for n of 0 and 1.
float log_factorial(std::int32_t n);

/// The probability ratio minus alpha at the trial effect `s`, using the
/// Nm, b and alpha of limit_parameters; bit for bit (reports included) the
/// term-by-term loop, computing only the terms that can change a sum.
float limit_equation(float s);

}  // namespace limit
