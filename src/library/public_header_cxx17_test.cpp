// The public header in a C++17 build: every way of passing the levels
// compiles there and gives the calculator's values, whatever the overload.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "effect-limit/analysis.hpp"
#include "effect-limit/limit.hpp"

// 201703L is the value __cplusplus has under C++17, so the build fails if this file is compiled as
// any other standard.
static_assert(__cplusplus == 201703L, "this test is built as C++17");

namespace {

using effect_limit::arithmetic;
using effect_limit::limit_result;

// The calculator's 68.27 % / 90 % / 95.45 % limits for Nm = 5, b = 1 as single-precision bits.
const std::uint32_t calculator_bits[3] = {0x40bbf670, 0x4104699b, 0x411ace89};

// Limits are compared by their single-precision bit pattern, since the legacy path returns a float
// widened to double; memcpy reads the bits without breaking aliasing rules.
std::uint32_t single_bits(double value) {
  const float single = float(value);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  return bits;
}

void expect_calculator_values(const std::vector<limit_result>& results) {
  // ASSERT ends the test on a wrong size, so the loop never indexes past the vector.
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(single_bits(results[i].limit), calculator_bits[i]);
}

TEST(PublicHeaderCxx17, EveryFormOfTheLevelsGivesTheSameLimits) {
  const double array[3] = {0.6827, 0.90, 0.9545};
  const std::vector<double> vector(array, array + 3);
  // The pointer-with-count, array-reference, vector and initializer-list overloads each get the
  // same three levels and must give the same three bit patterns.
  expect_calculator_values(effect_limit::upper_limits(5, 1.0, array, 3, arithmetic::legacy));
  expect_calculator_values(effect_limit::upper_limits(5, 1.0, array, arithmetic::legacy));
  expect_calculator_values(effect_limit::upper_limits(5, 1.0, vector, arithmetic::legacy));
  expect_calculator_values(
      effect_limit::upper_limits(5, 1.0, {0.6827, 0.90, 0.9545}, arithmetic::legacy));
  EXPECT_EQ(single_bits(effect_limit::upper_limit(5, 1.0, 0.90, arithmetic::legacy)),
            calculator_bits[1]);
}

TEST(PublicHeaderCxx17, NoLevelsGiveNoLimitsAndANullListIsRefused) {
  // A null pointer with a count of 0 is accepted and gives an empty result; only a nonzero count
  // with a null pointer is refused.
  EXPECT_TRUE(effect_limit::upper_limits(5, 1.0, nullptr, 0).empty());
  EXPECT_TRUE(effect_limit::upper_limits(5, 1.0, std::vector<double>{}).empty());
  try {
    effect_limit::upper_limits(5, 1.0, nullptr, 2);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "effect_limit: confidences must not be null when count is 2");
  }
}

// The analysis header reads as its comment shows, in C++17 too.
TEST(PublicHeaderCxx17, AnalysisRequestsReadAsWritten) {
  using namespace effect_limit;
  const measurement known{5, 1.0};
  EXPECT_EQ(upper_limit(known, 0.9), upper_limit(5, 1.0, 0.9));
  const measurement m{12, sideband{20, 4.0}, uncertain{0.8, 0.08, shape::lognormal}};
  const credible_range r = credible_interval(m, 0.6827, interval::shortest);
  EXPECT_LT(r.lower, r.upper);
  const std::array<expected_limit, 5> e = expected_limits(uncertain{3.0, 1.0}, 0.90);
  // Only the first band and the order of the first and last limits are checked, not their values.
  EXPECT_EQ(e[0].band, -2);
  EXPECT_LE(e[0].limit, e[4].limit);
}

}  // namespace
