/*
 * Splits a number text by hand, left to right: an optional sign, a run of integer digits, an
 * optional point with its fraction digits, then an optional exponent. The parts are views into the
 * text, which must outlive them.
 */
#include "command_line/decimal_text.hpp"

#include <cstddef>

namespace command_line {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the run of digits at the start of `text`.
std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return n;
}

bool all_zero(std::string_view digits) {
  return digits.find_first_not_of('0') == digits.npos;
}

}  // namespace

std::optional<decimal_parts> split_decimal(std::string_view text) {
  decimal_parts parts;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    parts.sign = text.front();
    text.remove_prefix(1);
  }
  const std::size_t integer_length = digit_run(text);
  parts.integer_digits = text.substr(0, integer_length);
  text.remove_prefix(integer_length);
  if (!text.empty() && text.front() == '.') {
    parts.has_point = true;
    text.remove_prefix(1);
    const std::size_t fraction_length = digit_run(text);
    parts.fraction_digits = text.substr(0, fraction_length);
    text.remove_prefix(fraction_length);
  }
  // A lone sign or point, or an exponent with no digits before it ("e5", ".e5"), is not a number.
  if (parts.integer_digits.empty() && parts.fraction_digits.empty()) return std::nullopt;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    std::size_t length = 0;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) length = 1;
    const std::size_t exponent_digits = digit_run(text.substr(length));
    // An 'e' needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (exponent_digits == 0) return std::nullopt;
    length += exponent_digits;
    parts.exponent = text.substr(0, length);
    text.remove_prefix(length);
  }
  // Anything left over, such as a blank or ".0" after an exponent, makes the whole text not a
  // number.
  if (!text.empty()) return std::nullopt;
  return parts;
}

bool is_zero(const decimal_parts& parts) {
  return all_zero(parts.integer_digits) && all_zero(parts.fraction_digits);
}

}  // namespace command_line
