#include "console/integer_text.hpp"

#include <cstring>

#include "console/console_unit.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

using runtime::error_integer_character;
using runtime::error_integer_range;
using runtime::error_radix_range;
using runtime::error_second_radix_mark;

constexpr std::uint32_t largest_positive = 2147483647u;
constexpr std::uint32_t largest_pattern = 4294967295u;

bool is_decimal_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

// Value of a radix digit "0"-"9", "A"-"Z" or "a"-"z"; 36 for any other byte,
// which no radix accepts.
std::uint32_t radix_digit_value(unsigned char byte) {
  if (is_decimal_digit(byte)) return std::uint32_t(byte - '0');
  if (byte >= 'A' && byte <= 'Z') return std::uint32_t(byte - 'A' + 10);
  if (byte >= 'a' && byte <= 'z') return std::uint32_t(byte - 'a' + 10);
  return 36;
}

integer_text_outcome failure(int number) {
  return integer_text_outcome{0, number};
}

// The 32-bit pattern of the result; a "-" negates it in two's complement,
// done on the unsigned pattern so that the most negative value is reached
// without a signed overflow.
integer_text_outcome success(std::uint32_t pattern, bool negative) {
  if (negative) pattern = 0u - pattern;
  return integer_text_outcome{std::int32_t(pattern), 0};
}

// The digits after "#", up to the end of the text or a byte 0x00.
integer_text_outcome convert_radix_digits(const unsigned char* text, std::size_t length,
                                          std::size_t position, std::uint32_t radix,
                                          bool negative) {
  // Radix 10 keeps the signed limit, as a plain decimal number does; every
  // other radix may fill all 32 bits.
  const std::uint64_t limit = radix == 10 ? largest_positive : largest_pattern;
  std::uint64_t value = 0;
  for (; position < length; ++position) {
    const unsigned char byte = text[position];
    if (byte == 0x00) break;
    if (byte == '#') return failure(error_second_radix_mark);
    const std::uint32_t digit = radix_digit_value(byte);
    if (digit >= radix) return failure(error_integer_character);
    // value <= 4294967295 here, so value * 36 + 35 still fits in 64 bits.
    value = value * radix + digit;
    if (value > limit) return failure(error_integer_range);
  }
  return success(std::uint32_t(value), negative);
}

}  // namespace

integer_text_outcome convert_integer_text(const unsigned char* text, std::size_t length) {
  // The most negative value has no positive counterpart to negate, so its
  // decimal form is recognised whole.
  static constexpr char most_negative[] = "-2147483648";
  if (length == sizeof most_negative - 1 && std::memcmp(text, most_negative, length) == 0) {
    return integer_text_outcome{-2147483647 - 1, 0};
  }

  std::size_t position = 0;
  bool negative = false;
  if (position < length && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }

  std::uint32_t value = 0;
  for (; position < length; ++position) {
    const unsigned char byte = text[position];
    if (is_decimal_digit(byte)) {
      if (value > largest_positive / 10) return failure(error_integer_range);
      value = value * 10 + std::uint32_t(byte - '0');
      if (value > largest_positive) return failure(error_integer_range);
      continue;
    }
    // A NUL or an end-of-file mark ends the number; what follows is ignored.
    if (byte == 0x00 || byte == 0x1A) break;
    if (byte == '#') {
      // No digits before "#" leave the value 0, which means sixteen.
      const std::uint32_t radix = value == 0 ? 16 : value;
      if (radix < 2 || radix > 36) return failure(error_radix_range);
      return convert_radix_digits(text, length, position + 1, radix, negative);
    }
    return failure(error_integer_character);
  }
  return success(value, negative);
}

std::int32_t parse_integer_text(const unsigned char* text, std::size_t length) {
  const integer_text_outcome outcome = convert_integer_text(text, length);
  if (outcome.error != 0) raise_read_error(outcome.error);
  return outcome.value;
}

}  // namespace console
