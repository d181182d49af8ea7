#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "limit/limit_equation.hpp"
#include "limit/test_pause.hpp"
#include "limit/upper_limit.hpp"
#include "platform/standard_handles.hpp"
#include "support/child_process.hpp"

namespace limit {
namespace {

using test_support::run_in_child;

float rising(float x) {
  return float(double(x) - 2.0);
}
float always_positive(float x) {
  return float(double(x) + 1.0);
}
float far_root(float x) {
  return float(3141592.7 - double(x));
}

TEST(BisectRoot, WalksUpwardWhenTheLowerEndIsNegative) {
  const float r = bisect_root(rising, 0.0f, 5.0f, root_tolerance);
  // r only ever moves to points where the function is <= 0.
  EXPECT_LE(r, 2.0f);
  EXPECT_LT(2.0 - double(r), 1e-6);
}

TEST(BisectRoot, PausesWhenTheEndsHaveNoSignChangeAndThenGoesOn) {
  const auto result = run_in_child([] {
    platform::classify_standard_handles();
    const float r = bisect_root(always_positive, 0.0f, 5.0f, root_tolerance);
    // f(x1) >= 0: the search starts from x2 and never finds a point <= 0.
    ::_exit(r == 5.0f ? 0 : 2);
  });
  EXPECT_EQ(result.out, "Root must be bracketed for bisection.\r\n");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(BisectRoot, PausesAfterFortyHalvingsWithoutReachingTheTolerance) {
  const auto result = run_in_child([] {
    platform::classify_standard_handles();
    const float r = bisect_root(far_root, 0.0f, 1.0e7f, root_tolerance);
    ::_exit(std::fabs(double(r) - 3141592.7) <= 1.0 ? 0 : 2);
  });
  EXPECT_EQ(result.out, "too many bisections\r\n");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(UpperLimit, BracketGrowsByOneAndAHalfUntilTheEquationIsNotPositive) {
  // Nm = 1, b = 0 at 0.90: trials 1, 1.5, 2.25, 3.375 are still positive,
  // 5.0625 is the first that is not, and the bisection starts there.
  const float limit = upper_limit(1, 0.0f, 0.90f);
  const float trials[] = {1.0f, 1.5f, 2.25f, 3.375f};
  for (float x : trials) EXPECT_GT(limit_equation(x), 0.0f) << x;
  EXPECT_LE(limit_equation(5.0625f), 0.0f);
  EXPECT_EQ(limit, bisect_root(limit_equation, 0.0f, 5.0625f, root_tolerance));
}

}  // namespace
}  // namespace limit
