#include "console/real_text.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/console_unit.hpp"
#include "runtime/floating_point.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

using runtime::error_real_range;
using runtime::error_real_text;
using runtime::error_single_range;

// A power of ten above the first bound is out of range, one below the
// second is zero, without converting further.
constexpr std::int64_t largest_power = 5200;
constexpr std::int64_t smallest_power = -5200;

// Significant digits that take part in the value; one more is read to round
// the last of them.
constexpr int kept_digits = 24;

// The double nearest to the largest single-precision value written to
// sixteen digits: one double step above that value.  Anything up to it
// rounds to a finite single; the eight-digit form 3.4028235e38 lies beyond.
constexpr double single_limit = 3.402823466385289e38;

// A written exponent beyond 5200 puts the value out of range (or to zero)
// whatever the mantissa, as long as the mantissa cannot shift the power of
// ten back by thousands of places; its magnitude therefore only has to stay
// beyond every shift a text can make, and saturates here instead of
// overflowing on a long run of exponent digits.
constexpr std::int64_t exponent_saturation = 1'000'000'000'000'000;

bool is_decimal_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

bool is_sign(unsigned char byte) {
  return byte == '+' || byte == '-';
}

bool is_exponent_letter(unsigned char byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}

// Where the pieces of a well-formed real text lie.
struct real_text_layout {
  bool negative = false;
  std::size_t integer_begin = 0;  ///< digits before the point
  std::size_t integer_end = 0;
  std::size_t fraction_begin = 0;  ///< digits after the point
  std::size_t fraction_end = 0;
  bool exponent_negative = false;
  std::size_t exponent_begin = 0;  ///< exponent digits; empty when there is no exponent
  std::size_t exponent_end = 0;
};

std::size_t skip_digits(const unsigned char* text, std::size_t length, std::size_t position) {
  while (position < length && is_decimal_digit(text[position])) ++position;
  return position;
}

// Checks that the whole text is one number and finds its pieces.
bool lay_out_real_text(const unsigned char* text, std::size_t length, real_text_layout& layout) {
  std::size_t position = 0;
  if (position < length && is_sign(text[position])) {
    layout.negative = text[position] == '-';
    ++position;
  }
  layout.integer_begin = position;
  position = skip_digits(text, length, position);
  layout.integer_end = position;
  layout.fraction_begin = layout.fraction_end = position;
  if (position < length && text[position] == '.') {
    ++position;
    layout.fraction_begin = position;
    position = skip_digits(text, length, position);
    layout.fraction_end = position;
  }
  if (layout.integer_end == layout.integer_begin && layout.fraction_end == layout.fraction_begin) {
    return false;  // no mantissa digit: a lone sign or point, or a letter
  }
  layout.exponent_begin = layout.exponent_end = position;
  if (position < length && (is_exponent_letter(text[position]) || is_sign(text[position]))) {
    // A sign directly after the mantissa is an exponent without its letter.
    if (is_exponent_letter(text[position])) ++position;
    if (position < length && is_sign(text[position])) {
      layout.exponent_negative = text[position] == '-';
      ++position;
    }
    layout.exponent_begin = position;
    position = skip_digits(text, length, position);
    layout.exponent_end = position;
    if (layout.exponent_end == layout.exponent_begin) return false;
  }
  return position == length;
}

std::int64_t read_exponent(const unsigned char* text, const real_text_layout& layout) {
  std::int64_t magnitude = 0;
  for (std::size_t position = layout.exponent_begin; position < layout.exponent_end; ++position) {
    if (magnitude <= exponent_saturation) {
      magnitude = magnitude * 10 + std::int64_t(text[position] - '0');
    }
  }
  if (magnitude > exponent_saturation) magnitude = exponent_saturation;
  return layout.exponent_negative ? -magnitude : magnitude;
}

// The significant digits of the mantissa, at most kept_digits of them, and
// the power of ten of the first: the value is d.ddd... x 10^power.
struct significant_digits {
  char digits[kept_digits + 1] = {};
  int count = 0;
  std::int64_t power = 0;
};

significant_digits gather_digits(const unsigned char* text, const real_text_layout& layout) {
  significant_digits gathered;
  bool rounding_digit_seen = false;
  bool round_up = false;
  auto take = [&](unsigned char byte, std::int64_t place) {
    if (gathered.count == 0) {
      if (byte == '0') return;  // leading zeros carry no digit
      gathered.power = place;
    }
    if (gathered.count < kept_digits) {
      gathered.digits[gathered.count++] = char(byte);
    } else if (!rounding_digit_seen) {
      rounding_digit_seen = true;
      round_up = byte >= '5';
    }
  };
  const std::int64_t integer_digits = std::int64_t(layout.integer_end - layout.integer_begin);
  for (std::size_t position = layout.integer_begin; position < layout.integer_end; ++position) {
    take(text[position], integer_digits - 1 - std::int64_t(position - layout.integer_begin));
  }
  for (std::size_t position = layout.fraction_begin; position < layout.fraction_end; ++position) {
    take(text[position], -1 - std::int64_t(position - layout.fraction_begin));
  }
  if (round_up) {
    // Half up on the 24th digit, carrying through nines; all nines become a
    // single 1 one power of ten higher.
    int index = gathered.count - 1;
    while (index >= 0 && gathered.digits[index] == '9') gathered.digits[index--] = '0';
    if (index >= 0) {
      ++gathered.digits[index];
    } else {
      gathered.digits[0] = '1';
      gathered.count = 1;
      ++gathered.power;
    }
  }
  while (gathered.count > 1 && gathered.digits[gathered.count - 1] == '0') --gathered.count;
  return gathered;
}

// Writes "<digits>e<exponent>" for strtod: no sign, no point, so the
// locale's decimal point does not matter.
void write_decimal(const significant_digits& gathered, char* out) {
  for (int i = 0; i < gathered.count; ++i) *out++ = gathered.digits[i];
  *out++ = 'e';
  std::int64_t exponent = gathered.power - (gathered.count - 1);
  if (exponent < 0) {
    *out++ = '-';
    exponent = -exponent;
  }
  char reversed[24];
  int length = 0;
  do {
    reversed[length++] = char('0' + exponent % 10);
    exponent /= 10;
  } while (exponent > 0);
  while (length > 0) *out++ = reversed[--length];
  *out = '\0';
}

}  // namespace

real_text_outcome convert_real_text(const unsigned char* text, std::size_t length) {
  real_text_layout layout;
  if (!lay_out_real_text(text, length, layout)) return real_text_outcome{0.0f, error_real_text};

  significant_digits gathered = gather_digits(text, layout);
  const float zero = layout.negative ? -0.0f : 0.0f;
  if (gathered.count == 0) return real_text_outcome{zero, 0};

  gathered.power += read_exponent(text, layout);
  if (gathered.power > largest_power) return real_text_outcome{0.0f, error_real_range};
  if (gathered.power < smallest_power) return real_text_outcome{zero, 0};

  char decimal[kept_digits + 16];
  write_decimal(gathered, decimal);

  // The library's conversion rounds correctly but raises the overflow and
  // underflow flags, which are trapped while the
  // program runs; out-of-range results are recognised here instead.
  double magnitude;
  float rounded;
  {
    runtime::masked_floating_point masked;
    const int saved_errno = errno;
    magnitude = std::strtod(decimal, nullptr);
    errno = saved_errno;
    if (magnitude > single_limit) {
      return real_text_outcome{0.0f, std::isinf(magnitude) ? error_real_range : error_single_range};
    }
    // At most one double step above the largest single, so the narrowing
    // rounds to a finite value; below the normal range it gives a subnormal
    // or zero.
    rounded = float(magnitude);
  }
  return real_text_outcome{layout.negative ? -rounded : rounded, 0};
}

float parse_real_text(const unsigned char* text, std::size_t length) {
  const real_text_outcome outcome = convert_real_text(text, length);
  if (outcome.error != 0) raise_read_error(outcome.error);
  return outcome.value;
}

}  // namespace console
