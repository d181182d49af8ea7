/*
 * Reference readers for value texts. integer_text reads decimal digits, or a radix, '#' and digits
 * in that radix, then applies the sign to the 32-bit pattern. real_text drives a table automaton
 * over each byte to collect sign, mantissa digits, point position and exponent digits, keeps 24
 * significant digits, bounds the power of ten and has round_decimal_to_double round exactly before
 * narrowing to float. Every failure returns a nonzero error number with value 0.
 */
#include "reference/number_text_reference.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "reference/big_natural.hpp"
#include "reference/exact_double.hpp"

namespace reference {
namespace {

// --- Integers -----------------------------------------------------------

// 0-35 for a radix digit, -1 for any other byte.
int digit_value(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
  return -1;
}

}  // namespace

outcome<std::int32_t> integer_text(std::string_view text) {
  // Handled first because its magnitude 2147483648 is above INT32_MAX, which the decimal path
  // below refuses.
  if (text == "-2147483648") return {INT32_MIN, 0};
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // The value is kept in 64 bits; every limit is checked after each digit.
  std::int64_t value = 0;
  bool radix_form = false;
  std::int64_t radix = 10;
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!radix_form) {
      // A NUL or 0x1a byte ends decimal text early; radix text stops only at NUL.
      if (byte == 0x00 || byte == 0x1a) break;
      if (byte == '#') {
        // The digits before '#' name the radix, and none means 16: "2#101" gives radix 2 and value
        // 5, and "#ff" gives 255.
        radix = value == 0 ? 16 : value;
        if (radix < 2 || radix > 36) return {0, 6303};
        radix_form = true;
        value = 0;
        continue;
      }
      if (byte < '0' || byte > '9') return {0, 6101};
      value = value * 10 + (byte - '0');
      if (value > INT32_MAX) return {0, 6100};
    } else {
      if (byte == 0x00) break;
      if (byte == '#') return {0, 6302};
      const int digit = digit_value(byte);
      if (digit < 0 || digit >= radix) return {0, 6101};
      value = value * radix + digit;
      // Radix form allows the full 32-bit range, so "16#FFFFFFFF" is accepted and becomes -1
      // through the cast below; a radix of 10 keeps the signed limit.
      if (value > (radix == 10 ? INT32_MAX : std::int64_t(UINT32_MAX))) return {0, 6100};
    }
  }
  auto pattern = std::uint32_t(value);
  if (negative) pattern = ~pattern + 1u;
  return {std::int32_t(pattern), 0};
}

namespace {

// --- Reals --------------------------------------------------------------

// The syntax as a table-driven automaton: character classes by states.
enum char_class { sign_char, digit_char, point_char, letter_char, other_char };

char_class classify(unsigned char byte) {
  if (byte == '+' || byte == '-') return sign_char;
  if (byte >= '0' && byte <= '9') return digit_char;
  if (byte == '.') return point_char;
  if (byte == 'e' || byte == 'E' || byte == 'd' || byte == 'D') return letter_char;
  return other_char;
}

// States: 0 start, 1 sign, 2 integer digits, 3 point after digits, 4 lone
// point, 5 fraction digits, 6 exponent letter, 7 exponent sign, 8 exponent
// digits; -1 rejects.
constexpr int transitions[9][5] = {
    // sign digit point letter other
    {1, 2, 4, -1, -1},    // 0
    {-1, 2, 4, -1, -1},   // 1
    {7, 2, 3, 6, -1},     // 2
    {7, 5, -1, 6, -1},    // 3
    {-1, 5, -1, -1, -1},  // 4
    {7, 5, -1, 6, -1},    // 5
    {7, 8, -1, -1, -1},   // 6
    {-1, 8, -1, -1, -1},  // 7
    {-1, 8, -1, -1, -1},  // 8
};
constexpr bool accepting[9] = {false, false, true, true, false, true, false, false, true};

constexpr int kept_digits = 24;
constexpr long power_limit = 5200;

}  // namespace

outcome<float> real_text(std::string_view text) {
  int state = 0;
  std::string mantissa;  // every mantissa digit, the point left out
  long point = -1;       // mantissa digits before the point
  std::string exponent_digits;
  bool negative = false;
  bool exponent_negative = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char_class kind = classify(byte);
    const int next = transitions[state][kind];
    if (next < 0) return {0.0f, 6103};
    // A sign that leads to state 1 is the number's sign; a sign that leads to 7, after digits, a
    // point or an exponent letter, is the exponent's.
    if (kind == sign_char && next == 1) negative = byte == '-';
    if (kind == sign_char && next == 7) exponent_negative = byte == '-';
    if (kind == point_char) point = long(mantissa.size());
    // Mantissa digits land in states 2 and 5, exponent digits in state 8.
    if (kind == digit_char && next <= 5) mantissa.push_back(c);
    if (kind == digit_char && next == 8) exponent_digits.push_back(c);
    state = next;
  }
  if (!accepting[state]) return {0.0f, 6103};
  if (point < 0) point = long(mantissa.size());

  const float zero = negative ? -0.0f : 0.0f;
  const std::size_t first = mantissa.find_first_not_of('0');
  // An all-zero mantissa, such as "-0.00e9", is a signed zero whatever the exponent.
  if (first == std::string::npos) return {zero, 0};

  // Significant digits: 24 kept, the 25th rounds half up.
  std::string digits = mantissa.substr(first, kept_digits);
  // For "12.5e3": mantissa 125, point 2, first 0, so power is 1, then 4 after the exponent; the
  // call below passes 125 x 10^2.
  long power = point - 1 - long(first);  // power of ten of the first digit
  if (mantissa.size() - first > kept_digits && mantissa[first + kept_digits] >= '5') {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    // All 24 kept digits were 9: they become zeros, a leading 1 is put in and the last zero
    // dropped, which keeps 24 digits one power higher.
    if (k == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++power;
    } else {
      ++digits[k - 1];
    }
  }

  // A written exponent above 5200 counts as 5201.
  long written = 0;
  for (const char c : exponent_digits) {
    written = written * 10 + (c - '0');
    // Capping at 5201 keeps written from overflowing while still exceeding the limit.
    if (written > power_limit) {
      written = power_limit + 1;
      break;
    }
  }
  power += exponent_negative ? -written : written;
  if (power > power_limit) return {0.0f, 6102};
  // Below -5200 the value is taken as a zero of the text's sign, with no error.
  if (power < -power_limit) return {zero, 0};

  const nearest_double rounded =
      round_decimal_to_double(digits, int(power) - int(digits.size()) + 1);
  if (rounded.overflow) return {0.0f, 6102};
  if (rounded.value > 3.402823466385289e38) return {0.0f, 6104};
  const auto single = float(rounded.value);
  return {negative ? -single : single, 0};
}

}  // namespace reference
