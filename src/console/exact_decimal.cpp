#include "console/exact_decimal.hpp"

#include <bit>
#include <cstdint>

namespace console {
namespace {

// A non-negative integer of up to 14 × 9 = 126 decimal digits, in base 10^9
// limbs, least significant first.  m * 5^149 < 10^112 is the largest needed.
constexpr std::uint32_t limb_base = 1000000000u;
constexpr std::size_t limb_capacity = 14;

struct big_decimal {
  std::uint32_t limbs[limb_capacity] = {};
  std::size_t used = 0;
};

// factor < 2^32; a limb times the factor plus the carry stays below 2^64.
void multiply(big_decimal& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n.used; ++i) {
    const std::uint64_t product = std::uint64_t{n.limbs[i]} * factor + carry;
    n.limbs[i] = static_cast<std::uint32_t>(product % limb_base);
    carry = product / limb_base;
  }
  while (carry != 0) {
    n.limbs[n.used++] = static_cast<std::uint32_t>(carry % limb_base);
    carry /= limb_base;
  }
}

// Multiplies by base^count, using the largest power of base below 2^32 per step.
void multiply_by_power(big_decimal& n, std::uint32_t base, std::uint32_t step_factor,
                       int step_count, int count) {
  for (; count >= step_count; count -= step_count) multiply(n, step_factor);
  std::uint32_t rest = 1;
  for (; count > 0; --count) rest *= base;
  multiply(n, rest);
}

// Writes the decimal digits of n (n > 0), most significant first, and
// returns how many there are.
std::size_t write_digits(const big_decimal& n, char* out) {
  std::size_t length = 0;
  char top[10];
  std::size_t top_length = 0;
  for (std::uint32_t v = n.limbs[n.used - 1]; v != 0; v /= 10) {
    top[top_length++] = static_cast<char>('0' + v % 10);
  }
  while (top_length > 0) out[length++] = top[--top_length];
  for (std::size_t i = n.used - 1; i-- > 0;) {
    std::uint32_t v = n.limbs[i];
    for (std::size_t k = 9; k-- > 0;) {
      out[length + k] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    length += 9;
  }
  return length;
}

}  // namespace

exact_decimal exact_decimal_of(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  int binary_exponent = -149;  // subnormal: mantissa × 2^-149
  if (biased_exponent != 0) {
    mantissa |= 0x800000u;
    binary_exponent = static_cast<int>(biased_exponent) - 150;
  }
  while ((mantissa & 1u) == 0 && binary_exponent < 0) {
    mantissa >>= 1;
    ++binary_exponent;
  }

  big_decimal n;
  n.limbs[0] = mantissa % limb_base;
  n.limbs[1] = mantissa / limb_base;
  n.used = n.limbs[1] != 0 ? 2 : 1;

  // mantissa × 2^e: an integer for e >= 0; for e < 0 it is
  // (mantissa × 5^-e) / 10^-e, so the digits are those of mantissa × 5^-e.
  int decimal_shift = 0;
  if (binary_exponent >= 0) {
    multiply_by_power(n, 2, 1u << 31, 31, binary_exponent);
  } else {
    multiply_by_power(n, 5, 1220703125u, 13, -binary_exponent);  // 5^13
    decimal_shift = -binary_exponent;
  }

  exact_decimal result;
  result.count = write_digits(n, result.digits);
  result.exponent = static_cast<int>(result.count) - decimal_shift;
  while (result.count > 1 && result.digits[result.count - 1] == '0') --result.count;
  return result;
}

}  // namespace console
