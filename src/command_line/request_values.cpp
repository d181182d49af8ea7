#include "command_line/request_values.hpp"

#include <charconv>
#include <string>
#include <system_error>

#include "command_line/decimal_text.hpp"
#include "command_line/quoted_text.hpp"
#include "effect-limit/limit.hpp"

namespace command_line {

namespace {

// Larger in magnitude than any exponent that can still matter, and small
// enough that adding a text length to it cannot overflow.
constexpr std::int64_t exponent_bound = 1'000'000'000;

// The digits of effect_limit::max_Nm (2147483647).
constexpr std::size_t max_Nm_digits = 10;

std::int64_t exponent_value(std::string_view exponent) {
  if (exponent.empty()) return 0;
  const bool negative = exponent.front() == '-';
  if (exponent.front() == '+' || negative) exponent.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
  if (error != std::errc() || end != exponent.data() + exponent.size() || value > exponent_bound) {
    value = exponent_bound;
  }
  return negative ? -value : value;
}

std::string value_error(std::string_view name, std::string_view text, std::string_view what) {
  return std::string(name) + " " + quoted_text(text) + " " + std::string(what);
}

}  // namespace

Nm_value read_Nm(std::string_view text) {
  return read_count("Nm", text);
}

b_value read_b(std::string_view text) {
  return read_nonnegative("b", text);
}

Nm_value read_count(std::string_view name, std::string_view text) {
  // The common case, plain digits that fit: read at once.
  if (!text.empty() && text.size() <= max_Nm_digits &&
      text.find_first_not_of("0123456789") == text.npos) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value <= effect_limit::max_Nm) return {value, {}};
  }
  const auto parts = split_decimal(text);
  if (!parts) return {0, value_error(name, text, "is not a number")};
  if (parts->sign == '-' && !is_zero(*parts)) return {0, value_error(name, text, "is negative")};

  // The value is digits × 10^scale, decided on the decimal digits themselves:
  // "5.0000000000000001" must not pass as 5 the way its double would.
  std::string digits = std::string(parts->integer_digits) + std::string(parts->fraction_digits);
  std::int64_t scale =
      exponent_value(parts->exponent) - static_cast<std::int64_t>(parts->fraction_digits.size());
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) return {0, {}};
  const std::size_t last = digits.find_last_not_of('0');
  scale += static_cast<std::int64_t>(digits.size() - 1 - last);
  digits.erase(last + 1);

  if (scale < 0) return {0, value_error(name, text, "is not an integer")};
  const auto too_large = [&] {
    return Nm_value{
        0, value_error(name, text, "is larger than " + std::to_string(effect_limit::max_Nm))};
  };
  if (static_cast<std::int64_t>(digits.size()) + scale > std::int64_t(max_Nm_digits)) {
    return too_large();
  }
  std::int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  for (std::int64_t i = 0; i < scale; ++i) value *= 10;
  if (value > effect_limit::max_Nm) return too_large();
  return {value, {}};
}

b_value read_nonnegative(std::string_view name, std::string_view text) {
  // The common case, a number that begins with a digit: from_chars reads
  // exactly the grammar below from there, so what it reads whole is read.
  if (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && stop == end) return {value, {}};
  }
  const auto parts = split_decimal(text);
  if (!parts) return {0.0, value_error(name, text, "is not a number")};
  if (parts->sign == '-' && !is_zero(*parts)) return {0.0, value_error(name, text, "is negative")};

  // from_chars takes no sign here: '+' it would refuse, and "-0" is 0.
  const std::string_view unsigned_text = parts->sign != 0 ? text.substr(1) : text;
  double value = 0.0;
  const char* const end = unsigned_text.data() + unsigned_text.size();
  const auto [stop, error] = std::from_chars(unsigned_text.data(), end, value);
  if (error == std::errc::result_out_of_range) {
    return {0.0, value_error(name, text, "is out of range")};
  }
  if (error != std::errc() || stop != end) return {0.0, value_error(name, text, "is not a number")};
  return {value, {}};
}

}  // namespace command_line
