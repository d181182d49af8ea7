// The decimal number texts the command line reads: an optional sign, digits
// with at most one decimal point, and an optional exponent.  No "inf", "nan",
// hexadecimal or locale forms: anything else is not a number.
#pragma once

#include <optional>
#include <string_view>

namespace command_line {

/// The parts of a decimal number text, each a view into it.
struct decimal_parts {
  char sign = 0;                     ///< '+', '-' or 0 when there is none
  std::string_view integer_digits;   ///< the digits before the point (may be empty)
  std::string_view fraction_digits;  ///< the digits after the point (may be empty)
  bool has_point = false;            ///< whether a decimal point was written
  std::string_view exponent;         ///< the exponent after e or E, with its sign; empty when none
};

/// Splits `text` into a decimal number's parts when the whole of it is one:
/// [+|-] digits [. [digits]] | [+|-] . digits, then optionally (e|E) [+|-]
/// digits.  Otherwise nullopt.
std::optional<decimal_parts> split_decimal(std::string_view text);

/// Whether every digit of the number is 0.
bool is_zero(const decimal_parts& parts);

}  // namespace command_line
