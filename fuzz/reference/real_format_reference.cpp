#include "reference/real_format_reference.hpp"

#include <cstring>

#include "reference/exact_double.hpp"

namespace reference {
namespace {

// Rounds the decimal digit string `digits` half up to `keep` digits; a carry
// out of the first digit gives "1" and raises `power`.
void round_half_up(std::string& digits, std::size_t keep, int& power) {
  if (digits.size() <= keep) return;
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return;
  std::size_t k = keep;
  while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
  if (k == 0) {
    digits.assign(1, '1');
    ++power;
  } else {
    ++digits[k - 1];
  }
}

char digit_at(const std::string& digits, std::size_t index) {
  return index < digits.size() ? digits[index] : '0';
}

}  // namespace

std::string free_real_text(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t exponent_bits = (bits >> 23) & 0xffu;
  const std::uint32_t fraction = bits & 0x7fffffu;
  if (exponent_bits == 0xffu) {
    if (fraction == 0) return "1#INF........";
    // A signaling NaN is quieted when widened, and its other fraction bits
    // are not all zero, so only the processor's default NaN reads "IND".
    if (bits == 0xffc00000u) return "1#IND........";
    return "1#QNAN.......";
  }

  float value;
  std::memcpy(&value, &bits, sizeof value);
  std::string digits = "0";
  int power = 0;
  if (value != 0.0f) {
    const exact_decimal exact = exact_decimal_of(negative ? -double(value) : double(value));
    digits = exact.digits;
    power = exact.power;
    // Seventeen digits, rounded half up on the eighteenth.
    round_half_up(digits, 17, power);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  }
  const bool fixed = power >= 1 && power <= 7;
  round_half_up(digits, 7, power);

  std::string text = negative && value != 0.0f ? "-" : "";
  if (fixed) {
    for (int i = 0; i < power; ++i) text.push_back(digit_at(digits, std::size_t(i)));
    text.push_back('.');
    for (std::size_t i = 0; i < 6; ++i) text.push_back(digit_at(digits, std::size_t(power) + i));
    return text;
  }
  text.push_back(digit_at(digits, 0));
  text.push_back('.');
  for (std::size_t i = 1; i <= 6; ++i) text.push_back(digit_at(digits, i));
  const int shown = value == 0.0f ? 0 : power - 1;
  text += shown < 0 ? "E-" : "E+";
  const int magnitude = shown < 0 ? -shown : shown;
  if (magnitude < 10) text.push_back('0');
  text += std::to_string(magnitude);
  return text;
}

}  // namespace reference
