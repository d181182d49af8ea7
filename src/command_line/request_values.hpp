// The values of a request, read from their texts: Nm, a non-negative
// integer up to effect_limit::max_Nm (in both arithmetics), and b, a
// non-negative finite real; the analysis columns' values alike.  An error
// names the value and quotes its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace command_line {

/// Nm read from a text: its value, or an error message when `error` is not empty.
struct Nm_value {
  std::int64_t value = 0;  ///< the value, when there is no error
  std::string error;       ///< what is wrong, quoting the text; empty when none
};

/// b read from a text: its value, or an error message when `error` is not empty.
struct b_value {
  double value = 0.0;  ///< the value, when there is no error
  std::string error;   ///< what is wrong, quoting the text; empty when none
};

/// Reads Nm: a decimal text whose value is exactly an integer ("5", "5.0",
/// "1e3"; "-0" is 0) from 0 to 2147483647.
Nm_value read_Nm(std::string_view text);

/// Reads b: a decimal text ("0", "1.5", "2e-3"; "-0" is 0) whose value is not
/// negative and rounds to a finite double other than an underflow to zero.
b_value read_b(std::string_view text);

/// Reads a count named `name` (in its messages) as read_Nm reads Nm.
Nm_value read_count(std::string_view name, std::string_view text);

/// Reads a real named `name` (in its messages) as read_b reads b.
b_value read_nonnegative(std::string_view name, std::string_view text);

}  // namespace command_line
