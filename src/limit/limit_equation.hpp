// The equation of the upper-limit procedure for a counting experiment:
// P(N <= Nm | b + s) / P(N <= Nm | b) - alpha, summed in single precision.
#pragma once

#include <cfloat>
#include <cstdint>

#include "limit/legacy_math.hpp"

namespace limit {

/// What one search solves the equation for.
struct limit_request {
  std::int32_t Nm = 0;  ///< measured number of events
  float b = 0.0f;       ///< supposed background
  float alpha = 0.0f;   ///< 1 - confidence
};

/// The smallest signal sum at a root worth comparing: alpha times the
/// background sum below it is a subnormal with fewer than 14 significant bits.
inline constexpr double smallest_sound_signal_sum = 0x1p-135;

/// Throws arithmetic_fault when the two sums cannot be compared soundly: the
/// background sum has left the normal single-precision range (it has then
/// lost its leading terms or their digits), or the signal sum it is compared
/// with at the root, alpha times it, has too few digits left.
inline void check_sums_comparable(float background_sum, float alpha) {
  if (!(background_sum >= FLT_MIN) ||
      double(alpha) * double(background_sum) < smallest_sound_signal_sum) {
    throw arithmetic_fault{};
  }
}

/// The probability ratio minus alpha for `request` at the trial effect `s`;
/// bit for bit the term-by-term loop, computing only the terms that can
/// change a sum.  Throws arithmetic_fault where the loop would fail or its
/// sums cannot be compared soundly.
float limit_equation(const limit_request& request, float s);

}  // namespace limit
