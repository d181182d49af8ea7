/*
 * Writes a double with a set number of significant digits. It first uses scientific form, to learn
 * the exponent after rounding, and writes that text if the exponent is below -4 or at least
 * `digits`. Otherwise it writes the value again in fixed form with digits - 1 - exponent decimals.
 */
#include "command_line/significant_text.hpp"

#include <algorithm>
#include <charconv>

namespace command_line {

void append_significant(std::string& out, double value, int digits) {
  // Room for any double in either form.
  char buffer[64];
  const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value,
                                        std::chars_format::scientific, digits - 1);
  const char* const e = std::find(buffer, scientific.ptr, 'e');
  int exponent = 0;
  // Integer from_chars does not accept a leading '+', so the sign is stepped over; a '-' is left
  // in for it to read.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), scientific.ptr, exponent);
  if (exponent < -4 || exponent >= digits) {
    out.append(buffer, scientific.ptr);
    return;
  }
  // For 9.9999996 at 7 digits, the scientific text is "1.000000e+01", so the exponent is 1 and
  // this writes 5 decimals: "10.00000".
  const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   digits - 1 - exponent);
  out.append(buffer, fixed.ptr);
}

}  // namespace command_line
