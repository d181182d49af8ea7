#include "limit/limit_equation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "limit/reference_limit.hpp"

namespace limit {
namespace {

TEST(LogFactorial, SeriesValues) {
  EXPECT_EQ(log_factorial(0), 0.0f);
  EXPECT_EQ(log_factorial(1), 0.0f);
  EXPECT_FLOAT_EQ(log_factorial(2), 0.6931472f);
  EXPECT_FLOAT_EQ(log_factorial(5), 4.787492f);
  EXPECT_FLOAT_EQ(log_factorial(10), 15.10441f);
  EXPECT_FLOAT_EQ(log_factorial(100), 363.7394f);
}

TEST(LimitEquation, AtZeroEffectIsOneLessAlpha) {
  limit_parameters = {7, 2.5f, float(1.0 - double(0.90f))};
  EXPECT_EQ(limit_equation(0.0f), float(1.0 - double(limit_parameters.alpha)));
}

// The sums kept between evaluations belong to one Nm and b: calls that switch
// between requests, confidence levels and trial effects, revisiting earlier
// ones, must each give the literal value.
TEST(LimitEquation, KeptSumsFollowTheParameters) {
  const limit_parameters_record requests[] = {
      {10, 3.0f, 0.1f},  {10, 3.0000002f, 0.1f}, {11, 3.0f, 0.1f}, {10, 0.0f, 0.3173f},
      {10, -0.0f, 0.1f}, {400, 380.0f, 0.0455f}, {-2, 3.0f, 0.1f}, {10, 3.0f, 0.0455f},
  };
  const float effects[] = {0.0f, -0.0f, 1.0f, 2.5f, 7.75f, 12.0f, 15.0f, 40.0f, 1e-7f};
  std::mt19937 random(2024);
  for (int i = 0; i < 3000; ++i) {
    limit_parameters = requests[random() % std::size(requests)];
    const float s = effects[random() % std::size(effects)];
    const float expected = limit_equation_reference(s);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(limit_equation(s)),
              std::bit_cast<std::uint32_t>(expected))
        << "Nm=" << limit_parameters.Nm << " b=" << limit_parameters.b << " s=" << s;
  }
}

}  // namespace
}  // namespace limit
