// The exact decimal expansion of a single-precision value.  Every finite
// single-precision value is m * 2^e with m < 2^24 and -149 <= e <= 104, so its
// decimal expansion is finite: at most 112 significant digits.
#pragma once

#include <cstddef>

namespace console {

/// Room for the longest expansion (112 digits) with some to spare.
inline constexpr std::size_t exact_decimal_capacity = 120;

/// A magnitude as 0.digits × 10^exponent: the first digit is not '0' and
/// there are no trailing zeros.  Digits are the characters '0' to '9'.
struct exact_decimal {
  char digits[exact_decimal_capacity] = {};
  std::size_t count = 0;
  int exponent = 0;
};

/// The exact expansion of |value| for a finite non-zero value, computed with
/// fixed-size integer arithmetic only (no allocation, safe inside the
/// floating-point trap).
exact_decimal exact_decimal_of(float value);

}  // namespace console
