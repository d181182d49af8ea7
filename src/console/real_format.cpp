#include "console/real_format.hpp"

#include <bit>
#include <cstdint>

#include "console/exact_decimal.hpp"

namespace console {
namespace {

constexpr std::size_t exact_digits_kept = 17;  // first rounding: 18 digits to 17
constexpr std::size_t shown_digits = 7;        // second rounding: to 7 significant digits
constexpr std::size_t fraction_digits = 6;
constexpr std::size_t special_text_length = 13;

// Keeps the first `keep` of `count` digits, rounding half up on the next one
// and carrying through nines; a carry out of the first digit leaves "1" and
// raises the exponent.  Returns the new count, trailing zeros dropped.
std::size_t round_half_up(char* digits, std::size_t count, std::size_t keep, int& exponent) {
  if (count <= keep) return count;
  count = keep;
  if (digits[keep] >= '5') {
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') --i;
    if (i == 0) {
      digits[0] = '1';
      ++exponent;
      return 1;
    }
    ++digits[i - 1];
    count = i;
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

void append(formatted_real& text, char c) {
  text.bytes[text.length++] = c;
}

void append(formatted_real& text, const char* s) {
  for (; *s != '\0'; ++s) append(text, *s);
}

// The i-th digit of D, or '0' beyond its end.
char digit_at(const exact_decimal& d, std::size_t i) {
  return i < d.count ? d.digits[i] : '0';
}

formatted_real special_text(const char* name) {
  formatted_real text;
  append(text, name);
  while (text.length < special_text_length) append(text, '.');
  return text;
}

}  // namespace

formatted_real format_free_real(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;

  // Classified from the bit pattern, not by arithmetic: a signaling NaN would
  // trap if it were widened or compared under the run-time's settings.
  if (magnitude_bits >= 0x7F800000u) {
    if (magnitude_bits == 0x7F800000u) return special_text("1#INF");
    if (bits == 0xFFC00000u) return special_text("1#IND");  // the processor's default NaN
    return special_text("1#QNAN");
  }

  formatted_real text;
  if (magnitude_bits == 0) {  // both zeros print unsigned
    append(text, "0.000000E+00");
    return text;
  }

  exact_decimal d = exact_decimal_of(value);
  d.count = round_half_up(d.digits, d.count, exact_digits_kept, d.exponent);
  // The form follows the exponent of the 17-digit value; the 7-digit rounding
  // below may raise the exponent but never changes the form.
  const bool fixed_form = d.exponent >= 1 && d.exponent <= 7;
  d.count = round_half_up(d.digits, d.count, shown_digits, d.exponent);

  if (negative) append(text, '-');
  if (fixed_form) {
    const auto integer_digits = static_cast<std::size_t>(d.exponent);
    std::size_t i = 0;
    for (; i < integer_digits; ++i) append(text, digit_at(d, i));
    append(text, '.');
    for (const std::size_t end = i + fraction_digits; i < end; ++i) append(text, digit_at(d, i));
    return text;
  }

  append(text, d.digits[0]);
  append(text, '.');
  for (std::size_t i = 1; i <= fraction_digits; ++i) append(text, digit_at(d, i));
  // Single-precision exponents run from -45 to +38: always two digits.
  const int exponent = d.exponent - 1;
  const int shown = exponent < 0 ? -exponent : exponent;
  append(text, 'E');
  append(text, exponent < 0 ? '-' : '+');
  append(text, static_cast<char>('0' + shown / 10));
  append(text, static_cast<char>('0' + shown % 10));
  return text;
}

}  // namespace console
