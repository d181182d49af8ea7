/*
 * Tests bisect_root on simple lines with known roots and search_upper_limit through
 * limit_equation. Each test gathers the pause messages into one '|'-separated string, so the
 * number and order of the pauses are checked along with the result bits and the stop reason. One
 * test also checks the exact sequence of trial effects.
 */
#include "limit/upper_limit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "limit/limit_equation.hpp"
#include "limit/limit_state.hpp"

namespace limit {
namespace {

// A pause that records its messages in `paused`.
pause_function recording_pause(std::string& paused) {
  // Captures paused by reference, so the string must outlive every call of the returned pause.
  return [&paused](const char* text, std::int32_t length) {
    paused.append(text, std::size_t(length)).append("|");
  };
}

// Root at 2, negative below it, so the search starts from the lower end.
float rising(float x) {
  return float(double(x) - 2.0);
}
// f(0) = 1 and f(5) = 6 give no sign change on [0, 5].
float always_positive(float x) {
  return float(double(x) + 1.0);
}
// Falls through zero near 3.14e6, so f(0) > 0 and the search steps down from x2. After 40 halvings
// dx is 1e7 / 2^40, about 9e-6, still above the tolerance.
float far_root(float x) {
  return float(3141592.7 - double(x));
}

TEST(BisectRoot, WalksUpwardWhenTheLowerEndIsNegative) {
  std::string paused;
  // f(0) = -2 and f(5) = 3 are bracketed, so no pause is expected.
  const search_result r = bisect_root(rising, 0.0f, 5.0f, root_tolerance, recording_pause(paused));
  // r only ever moves to points where the function is <= 0.
  EXPECT_LE(r.value, 2.0f);
  EXPECT_LT(2.0 - double(r.value), 1e-6);
  EXPECT_EQ(r.stop, search_stop::none);
  EXPECT_EQ(paused, "");
}

TEST(BisectRoot, PausesWhenTheEndsHaveNoSignChangeAndThenGoesOn) {
  std::string paused;
  const search_result r =
      bisect_root(always_positive, 0.0f, 5.0f, root_tolerance, recording_pause(paused));
  // f(x1) >= 0: the search starts from x2 and never finds a point <= 0.
  EXPECT_EQ(r.value, 5.0f);
  EXPECT_EQ(r.stop, search_stop::not_bracketed);
  EXPECT_EQ(paused, "Root must be bracketed for bisection.|");
}

TEST(BisectRoot, PausesAfterFortyHalvingsWithoutReachingTheTolerance) {
  std::string paused;
  const search_result r =
      bisect_root(far_root, 0.0f, 1.0e7f, root_tolerance, recording_pause(paused));
  // Floats near 3.1e6 are 0.25 apart, so r can only settle on a float beside the root.
  EXPECT_LE(std::fabs(double(r.value) - 3141592.7), 1.0);
  EXPECT_EQ(r.stop, search_stop::too_many_bisections);
  EXPECT_EQ(paused, "too many bisections|");
}

TEST(SearchUpperLimit, BracketGrowsByOneAndAHalfThenBisectsFromZero) {
  // Nm = 1, b = 0 at 0.90: trials 1, 1.5, 2.25, 3.375 are still positive,
  // 5.0625 is the first that is not; the bisection evaluates its ends, x2
  // first, then halves from 5.0625 downward.
  thread_state = {};
  std::vector<float> trials;
  std::string paused;
  const auto logged_equation = [&trials](const limit_request& request, float s) {
    trials.push_back(s);
    return limit_equation(request, s);
  };
  const search_result r =
      search_upper_limit(logged_equation, recording_pause(paused), 1, 0.0f, 0.90f);
  // The trials 2.53125 and 3.796875 show that f(0) < 0, so r started at 0, and that f(2.53125) <=
  // 0, so r moved there before adding 1.265625.
  const std::vector<float> first = {1.0f,    1.5f, 2.25f,    3.375f,   5.0625f,
                                    5.0625f, 0.0f, 2.53125f, 3.796875f};
  ASSERT_GE(trials.size(), first.size());
  EXPECT_EQ(std::vector<float>(trials.begin(), trials.begin() + std::ptrdiff_t(first.size())),
            first);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r.value), 0x4078f12cu);  // 3.889720
  EXPECT_EQ(r.stop, search_stop::none);
  EXPECT_EQ(paused, "");
}

TEST(SearchUpperLimit, NoEventGivesMinusTheLogOfAlphaForAnyBackground) {
  for (const float b : {0.0f, 3.0f, 1e30f}) {
    std::string paused;
    const search_result r =
        search_upper_limit(limit_equation, recording_pause(paused), 0, b, 0.6827f);
    EXPECT_EQ(paused, "");
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.value), 0x3f92eea2u) << b;  // 1.147907
  }
}

}  // namespace
}  // namespace limit
