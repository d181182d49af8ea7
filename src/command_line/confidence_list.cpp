/*
 * Turns a --cl text into confidence levels without binary arithmetic on the digits.
 * read_confidence_list cuts the text at commas and trims each item. read_level then checks each
 * item with split_decimal and moves its decimal point as text with shifted twice: once to get the
 * fraction it parses as a double, and once for the percentage label. So "95%" and "0.95" give the
 * same double, the one nearest the decimal written. The first bad item ends the reading.
 */
#include "command_line/confidence_list.hpp"

#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "command_line/decimal_text.hpp"
#include "command_line/quoted_text.hpp"

namespace command_line {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The number integer.fraction × 10^shift as a decimal text with no leading
// zeros before the point (but one "0"), no trailing zeros after it and no
// point when nothing follows it.  Exact: only digits move.
std::string shifted(std::string_view integer, std::string_view fraction, int shift) {
  std::string digits = std::string(integer) + std::string(fraction);
  // The point moves shift places right of where it was written. For "068","270" with shift -2,
  // digits is "068270" and point is 1, so the result is "0.6827".
  std::ptrdiff_t point = std::ptrdiff_t(integer.size()) + shift;
  // A point left of every digit is made up with leading zeros. For "5","" with shift -2, digits
  // becomes "005" with point 0, giving "0.05".
  if (point < 0) {
    digits.insert(0, std::size_t(-point), '0');
    point = 0;
  }
  if (std::size_t(point) > digits.size()) digits.append(std::size_t(point) - digits.size(), '0');
  std::string whole = digits.substr(0, std::size_t(point));
  std::string part = digits.substr(std::size_t(point));
  // For an all-zero whole, find_first_not_of is npos, so everything is erased and a single "0" is
  // put back below.
  whole.erase(0, whole.find_first_not_of('0'));
  if (whole.empty()) whole.push_back('0');
  // For an all-zero or empty part, find_last_not_of is npos, npos + 1 wraps to 0, and the whole
  // part goes.
  part.erase(part.find_last_not_of('0') + 1);
  return part.empty() ? whole : whole + "." + part;
}

// Reads one level into `level`; returns an error message, or nothing.
std::string read_level(std::string_view item, confidence_level& level) {
  const bool percent = !item.empty() && item.back() == '%';
  const std::string_view number = percent ? item.substr(0, item.size() - 1) : item;
  const auto parts = split_decimal(number);
  if (!parts) {
    return quoted_text(item) + " is not a fraction (0.95) or a percentage (95%)";
  }
  // Past this, the level is 0 or far above 1 in any double; the digits are
  // not spelt out.
  constexpr int exponent_bound = 400;
  int exponent = 0;
  if (!parts->exponent.empty()) {
    std::string_view digits = parts->exponent;
    const bool negative = digits.front() == '-';
    if (digits.front() == '+' || negative) digits.remove_prefix(1);
    const auto [stop, failed] =
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // A count too big for int makes from_chars fail. That and anything above the bound are clamped
    // to the bound, which is refused below, as "1e99999999999" is.
    if (failed != std::errc() || exponent > exponent_bound) exponent = exponent_bound;
    if (negative) exponent = -exponent;
  }
  // A zero keeps any exponent harmless: "0e9999" passes the range check as 0 and gets the
  // between-0-and-1 message instead.
  if (is_zero(*parts)) exponent = 0;
  if (exponent == exponent_bound || exponent == -exponent_bound) {
    return quoted_text(item) + " is out of range";
  }
  const std::string fraction =
      shifted(parts->integer_digits, parts->fraction_digits, exponent + (percent ? -2 : 0));
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(fraction.data(), fraction.data() + fraction.size(), value);
  if ((error != std::errc() && error != std::errc::result_out_of_range) ||
      end != fraction.data() + fraction.size()) {
    return quoted_text(item) + " is not a fraction (0.95) or a percentage (95%)";
  }
  // Underflow below the smallest double, as with "1e-330", is reported here.
  if (error == std::errc::result_out_of_range) return quoted_text(item) + " is out of range";
  // The sign is not part of the shifted text; it is applied afterwards, so "-0.5" parses and is
  // refused by the range test.
  if (parts->sign == '-') value = -value;
  if (!(value > 0.0 && value < 1.0)) {
    std::string message = quoted_text(item) + " is not between 0 and 1 (exclusive)";
    // The hint is given only for a plain number between 1 and 100 written without %, such as "95".
    // "1e0" and "150%" get none.
    if (!percent && error == std::errc() && value > 1.0 && value < 100.0 &&
        parts->exponent.empty()) {
      message += "; a percentage is written " + quoted_text(std::string(item) + "%");
    }
    return message;
  }
  level.value = value;
  // The label moves the point the other way: "0.95" shifts by +2 to "95", and "95%" by 0.
  level.label =
      shifted(parts->integer_digits, parts->fraction_digits, exponent + (percent ? 0 : 2)) + "%";
  return {};
}

}  // namespace

confidence_list read_confidence_list(std::string_view text) {
  confidence_list list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item =
        trimmed(text.substr(start, comma == text.npos ? text.npos : comma - start));
    // An empty item comes from an empty text, ",," or a trailing comma; its message quotes the
    // whole list.
    if (item.empty()) return {{}, "empty level in " + quoted_text(text)};
    confidence_level level;
    std::string error = read_level(item, level);
    // The first bad item ends the reading, and levels already read are dropped with it.
    if (!error.empty()) return {{}, std::move(error)};
    list.levels.push_back(std::move(level));
    if (comma == text.npos) return list;
    start = comma + 1;
  }
}

}  // namespace command_line
