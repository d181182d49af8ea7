/*
 * Checks exact_decimal_of, digit for digit and in exponent, against printf's %e output of the same
 * value widened to double, which holds every float exactly. The patterns cover the smallest
 * subnormal, the ends of each range, both signs, and a sample of about 32,600 positive patterns.
 */
#include "console/exact_decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace console {
namespace {

// glibc prints the exact expansion of a double when given enough digits
// (every single-precision value has at most 112 significant ones).
std::string printed_expansion(float value, int& exponent) {
  char printed[160];
  // "%.120e" gives one digit, a point, 120 more digits, 'e' and the exponent. So the first digit
  // is at 0, the fraction runs from 2 to 121, and the exponent's sign is at 123.
  std::snprintf(printed, sizeof printed, "%.120e",
                double(value) < 0 ? -double(value) : double(value));
  std::string digits(1, printed[0]);
  digits.append(printed + 2, 120);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // printf writes d.ddd × 10^x, while exact_decimal is 0.ddd × 10^exponent, hence the +1. For
  // example, 1.0 prints e+00 and has exponent 1.
  exponent = std::atoi(printed + 123) + 1;
  return digits;
}

void expect_exact(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  int exponent = 0;
  const std::string expected = printed_expansion(value, exponent);
  const exact_decimal d = exact_decimal_of(value);
  EXPECT_EQ(std::string(d.digits, d.count), expected) << std::hex << bits;
  EXPECT_EQ(d.exponent, exponent) << std::hex << bits;
}

TEST(ExactDecimal, SmallestSubnormalHasAllItsDigits) {
  const exact_decimal d = exact_decimal_of(std::bit_cast<float>(0x00000001u));
  EXPECT_EQ(d.count, 105u);  // 2^-149 = 5^149 / 10^149
  EXPECT_EQ(d.exponent, -44);
  EXPECT_EQ(std::string(d.digits, 12), "140129846432");
  expect_exact(0x00000001u);
}

TEST(ExactDecimal, ExtremesOfEveryKind) {
  for (const std::uint32_t bits :
       {0x007FFFFFu, 0x00800000u, 0x00FFFFFFu, 0x3F800000u, 0x3F7FFFFFu, 0x4B7FFFFFu, 0x4B800000u,
        0x7F7FFFFFu, 0x7F000000u, 0x80000001u, 0xFF7FFFFFu, 0x41200000u, 0x00400001u}) {
    expect_exact(bits);
  }
}

TEST(ExactDecimal, IntegersLoseTheirTrailingZeros) {
  const exact_decimal d = exact_decimal_of(10000000.0f);
  EXPECT_EQ(std::string(d.digits, d.count), "1");
  EXPECT_EQ(d.exponent, 8);
}

TEST(ExactDecimal, SampledFinitePatterns) {
  for (std::uint64_t b = 1; b < 0x7F800000u; b += 65521)
    expect_exact(static_cast<std::uint32_t>(b));
}

}  // namespace
}  // namespace console
