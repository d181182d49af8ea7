// Exact conversions between decimal numbers and binary floating point.
#pragma once

#include <string>

namespace reference {

/// A decimal number rounded to the nearest double, ties to even.
struct nearest_double {
  double value = 0.0;     ///< the rounded magnitude; meaningless on overflow
  bool overflow = false;  ///< the magnitude rounds beyond the largest double
};

/// digits x 10^exponent (digits: decimal, no sign, at least one non-zero),
/// rounded to the nearest double.  The candidate from the C library is
/// proved against exact integer arithmetic; a wrong one stops the process.
nearest_double round_decimal_to_double(const std::string& digits, int exponent);

/// The exact decimal value of a finite double `value` > 0: its digits (no
/// leading or trailing zeros) and the power of ten P with value = 0.D x 10^P.
struct exact_decimal {
  std::string digits;
  int power = 0;
};

/// Every decimal digit of a positive finite double, exactly.
exact_decimal exact_decimal_of(double value);

}  // namespace reference
