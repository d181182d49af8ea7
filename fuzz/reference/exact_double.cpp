#include "reference/exact_double.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "reference/big_natural.hpp"

namespace reference {
namespace {

big_natural from_decimal(const std::string& digits) {
  big_natural n;
  for (const char c : digits) {
    n.multiply(10);
    n.add(std::uint32_t(c - '0'));
  }
  return n;
}

// Sign of d x 10^e10 - x x 2^e2.
int compare_scaled(const big_natural& d, int e10, std::uint64_t x, int e2) {
  big_natural left = d;
  big_natural right(x);
  if (e10 >= 0) {
    left.multiply_power(10, unsigned(e10));
  } else {
    right.multiply_power(10, unsigned(-e10));
  }
  if (e2 >= 0) {
    right.shift_left(unsigned(e2));
  } else {
    left.shift_left(unsigned(-e2));
  }
  return compare(left, right);
}

// value = m x 2^u with u the exponent of the value's last place.
struct binary_parts {
  std::uint64_t m = 0;
  int u = 0;
};

binary_parts split(double value) {
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);  // value = fraction x 2^exponent
  int u = exponent - 53;
  if (u < -1074) u = -1074;
  return {std::uint64_t(std::ldexp(fraction, exponent - u)), u};
}

[[noreturn]] void wrong_candidate(const std::string& digits, int exponent, double candidate) {
  std::fprintf(stderr, "reference: %se%d is not nearest to %a\n", digits.c_str(), exponent,
               candidate);
  std::abort();
}

}  // namespace

nearest_double round_decimal_to_double(const std::string& digits, int exponent) {
  const std::string text = digits + "e" + std::to_string(exponent);
  const double candidate = std::strtod(text.c_str(), nullptr);
  const big_natural d = from_decimal(digits);

  // Halfway between the largest double and 2^1024: at or above it the value
  // rounds beyond the range (the tie goes to the even 2^1024).
  const std::uint64_t top_half = (std::uint64_t(1) << 54) - 1;
  const bool beyond = compare_scaled(d, exponent, top_half, 970) >= 0;
  if (std::isinf(candidate) != beyond) wrong_candidate(digits, exponent, candidate);
  if (beyond) return {0.0, true};

  if (candidate == 0.0) {
    // Zero is right up to half the smallest subnormal, the tie included.
    if (compare_scaled(d, exponent, 1, -1075) > 0) wrong_candidate(digits, exponent, candidate);
    return {0.0, false};
  }
  const binary_parts c = split(candidate);
  const bool even = c.m % 2 == 0;
  const int upper = compare_scaled(d, exponent, 2 * c.m + 1, c.u - 1);
  // Below a power of two the next smaller double is half as far away.
  const bool narrow_below = c.m == (std::uint64_t(1) << 52) && c.u > -1074;
  const int lower = narrow_below ? compare_scaled(d, exponent, 4 * c.m - 1, c.u - 2)
                                 : compare_scaled(d, exponent, 2 * c.m - 1, c.u - 1);
  if (upper > 0 || lower < 0 || ((upper == 0 || lower == 0) && !even)) {
    wrong_candidate(digits, exponent, candidate);
  }
  return {candidate, false};
}

exact_decimal exact_decimal_of(double value) {
  const binary_parts parts = split(value);
  // value = m x 2^u: for u >= 0 an integer; otherwise m x 5^-u / 10^-u.
  big_natural n(parts.m);
  int scale = 0;  // value = n x 10^scale
  if (parts.u >= 0) {
    n.shift_left(unsigned(parts.u));
  } else {
    n.multiply_power(5, unsigned(-parts.u));
    scale = parts.u;
  }
  std::string digits = n.decimal();
  const int power = int(digits.size()) + scale;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return {digits, power};
}

}  // namespace reference
