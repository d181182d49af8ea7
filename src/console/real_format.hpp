// The text of a single-precision value in free-form output.
#pragma once

#include <cstddef>

namespace console {

/// Width of the field a free-form real is right-justified in.
inline constexpr int real_field_width = 15;

/// Room for the longest text format_free_real produces (15 bytes).
inline constexpr std::size_t formatted_real_capacity = 16;

/// A formatted real: at most 15 bytes, not NUL-terminated.
struct formatted_real {
  char bytes[formatted_real_capacity] = {};  ///< the text
  std::size_t length = 0;                    ///< bytes of the text
};

/// Seven significant digits in fixed form for magnitudes 1 to 9999999,
/// exponent form otherwise; half-up double rounding via 17 exact digits;
/// "1#INF", "1#IND" and "1#QNAN" padded with dots to 13 characters.
/// Pure: no state, no allocation, no locale; safe inside the floating-point
/// trap.
formatted_real format_free_real(float value);

}  // namespace console
