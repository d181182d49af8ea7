#include "limit/limit_equation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <random>

#include "limit/limit_state.hpp"
#include "limit/literal_limit.hpp"

namespace limit {
namespace {

TEST(LimitEquation, AtZeroEffectIsOneLessAlpha) {
  thread_state = {};
  const limit_request request{7, 2.5f, float(1.0 - double(0.90f))};
  EXPECT_EQ(std::bit_cast<std::uint32_t>(limit_equation(request, 0.0f)),
            std::bit_cast<std::uint32_t>(float(1.0 - double(request.alpha))));
}

// The sums kept between evaluations belong to one Nm and b: calls that switch
// between requests, confidence levels and trial effects, revisiting earlier
// ones, must each give the literal value.
TEST(LimitEquation, KeptSumsFollowTheParameters) {
  thread_state = {};
  const limit_request requests[] = {
      {10, 3.0f, 0.1f},  {10, 3.0000002f, 0.1f}, {11, 3.0f, 0.1f}, {10, 0.0f, 0.3173f},
      {10, -0.0f, 0.1f}, {400, 380.0f, 0.0455f}, {0, 3.0f, 0.1f},  {10, 3.0f, 0.0455f},
  };
  const float effects[] = {0.0f, -0.0f, 1.0f, 2.5f, 7.75f, 12.0f, 15.0f, 40.0f, 1e-7f};
  std::mt19937 random(2024);
  for (int i = 0; i < 3000; ++i) {
    const limit_request& request = requests[random() % std::size(requests)];
    const float s = effects[random() % std::size(effects)];
    const float expected = limit_equation_literal(request, s);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(limit_equation(request, s)),
              std::bit_cast<std::uint32_t>(expected))
        << "Nm=" << request.Nm << " b=" << request.b << " s=" << s;
  }
}

// The sums compared must both keep their digits: the background sum in the
// normal range, and alpha times it (the signal sum at the root) above 2^-135.
TEST(CheckSumsComparable, BoundaryOfTheNormalRangeAndOfTheSignalSum) {
  EXPECT_NO_THROW(check_sums_comparable(FLT_MIN, 0.0455f));
  EXPECT_NO_THROW(check_sums_comparable(1.0f, 1e-9f));
  EXPECT_THROW(check_sums_comparable(std::nextafter(FLT_MIN, 0.0f), 0.5f), arithmetic_fault);
  EXPECT_THROW(check_sums_comparable(0.0f, 0.5f), arithmetic_fault);
  const float alpha = 1e-6f;
  const float at_boundary = float(0x1p-135 / double(alpha));
  EXPECT_THROW(check_sums_comparable(std::nextafter(at_boundary, 0.0f), alpha), arithmetic_fault);
  EXPECT_NO_THROW(check_sums_comparable(std::nextafter(at_boundary, 1.0f), alpha));
}

}  // namespace
}  // namespace limit
