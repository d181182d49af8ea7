// A limit as the table shows it: a fixed number of significant digits.
#pragma once

#include <string>

namespace command_line {

/// Appends `value` with exactly `digits` significant digits, trailing zeros
/// kept (as printf's "%#.*g" without a bare trailing point): fixed form for
/// decimal exponents -4 to digits - 1, exponent form otherwise.  The exponent
/// is the one of the value rounded to `digits` digits (9.9999996 is 10.00000).
void append_significant(std::string& out, double value, int digits);

}  // namespace command_line
