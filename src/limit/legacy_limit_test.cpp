#include "limit/legacy_limit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "limit/legacy_math.hpp"
#include "limit/limit_equation.hpp"
#include "limit/limit_state.hpp"

namespace limit {
namespace {

constexpr float levels[3] = {0.6827f, 0.90f, 0.9545f};

void no_pause(const char*, std::int32_t) {}

struct golden_case {
  std::int32_t Nm;
  float b;
  std::uint32_t bits[3];  // at 68.27, 90.00 and 95.45 %
};

// The calculator's results as bit patterns; printed, they are the published
// figures (5.873833 / 8.275783 / 9.675424 for Nm = 5, b = 1, and so on).
TEST(LegacyUpperLimit, SoundRequestsKeepTheirBits) {
  const golden_case cases[] = {
      {0, 0.0f, {0x3f92eea2, 0x40135d8d, 0x4045c345}},
      {1, 0.0f, {0x401706b5, 0x4078f12c, 0x409b7346}},
      {5, 1.0f, {0x40bbf670, 0x4104699b, 0x411ace89}},
      {10, 3.0f, {0x4114b316, 0x4146846f, 0x41629dfb}},
      {3, 10.0f, {0x3fc44538, 0x40414d12, 0x408055a1}},
      {1000, 500.0f, {0x4400f1ab, 0x44077051, 0x440ac590}},
      {20, 1e-30f, {0x41b73599, 0x41d85c5d, 0x41ea8f93}},
      {1, 0x1p-149f, {0x401706b5, 0x4078f12c, 0x409b7346}},
  };
  thread_state = {};
  for (const golden_case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      const legacy_limit_outcome r = legacy_upper_limit(c.Nm, c.b, levels[i], no_pause);
      ASSERT_TRUE(r.sound) << "Nm=" << c.Nm << " b=" << c.b;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(r.result.value), c.bits[i])
          << "Nm=" << c.Nm << " b=" << c.b << " level " << levels[i];
    }
  }
}

struct soundness_case {
  std::int32_t Nm;
  float b;
  float confidence;
  bool sound;
};

// P(N <= 10 | b) falls below the normal single range (2^-126) at
// b = 120.2106 (computed with 30-digit arithmetic); at 99.9999 % the signal
// sum at the root, 1e-6 of it, falls below 2^-135 from b = 111.926 on.
// Loop terms overflow from about 6.5e7 events with no background.
TEST(LegacyUpperLimit, SoundnessBoundaries) {
  const soundness_case cases[] = {
      {10, 120.0f, 0.90f, true},       {10, 120.5f, 0.90f, false},
      {10, 120.0f, 0.9545f, true},     {10, 120.5f, 0.6827f, false},
      {10, 111.5f, 0.999999f, true},   {10, 112.5f, 0.999999f, false},
      {10, 112.5f, 0.90f, true},       {3, 116.0f, 0.90f, false},
      {10, 130.0f, 0.90f, false},      {10, 200.0f, 0.90f, false},
      {3, 1e38f, 0.90f, false},        {0, 1e38f, 0.90f, true},
      {100000000, 0.0f, 0.90f, false}, {10, 3.0f, 1.0f, false},
      {10, 3.0f, 0.0f, false},
  };
  thread_state = {};
  for (const soundness_case& c : cases) {
    EXPECT_EQ(legacy_upper_limit(c.Nm, c.b, c.confidence, no_pause).sound, c.sound)
        << "Nm=" << c.Nm << " b=" << c.b << " level " << c.confidence;
  }
}

// The early decision never sends away a sound request: wherever it forecasts
// a failure, the search itself fails at its first evaluation.  And it does
// forecast at the large counts it is there for.
TEST(LegacyLimit, AForecastFailureIsAFailureOfTheSearch) {
  const struct {
    std::int32_t Nm;
    float b;
  } forecast[] = {{2147483647, 0.0f},        {2147483647, 2147483647.0f},
                  {100000000, 0.0f},         {100000000, 100000000.0f},
                  {200000000, 100000000.0f}, {134217728, 0.0f},
                  {1000000000, 1e9f},        {65000000, 0.0f},
                  {65000000, 6.5e7f},        {67108863, 0.0f}};
  for (const auto& c : forecast) {
    ASSERT_TRUE(legacy_limit_surely_unsound(c.Nm, c.b)) << c.Nm << " " << c.b;
    thread_state = {};
    EXPECT_THROW(search_upper_limit(limit_equation, no_pause, c.Nm, c.b, 0.9f), arithmetic_fault)
        << c.Nm << " " << c.b;
    EXPECT_FALSE(legacy_upper_limit(c.Nm, c.b, 0.9f, no_pause).sound);
  }
  // Sound requests at counts where a forecast is tried are left to the search.
  for (const std::int32_t Nm : {33554432, 50000000}) {
    EXPECT_FALSE(legacy_limit_surely_unsound(Nm, float(Nm))) << Nm;
    EXPECT_TRUE(legacy_upper_limit(Nm, float(Nm), 0.9f, no_pause).sound) << Nm;
  }
  // The forecast kept for a request's next level is that request's alone.
  thread_state = {};
  EXPECT_FALSE(legacy_upper_limit(2147483647, 0.0f, 0.9f, no_pause).sound);
  const legacy_limit_outcome next = legacy_upper_limit(5, 1.0f, 0.9f, no_pause);
  EXPECT_TRUE(next.sound);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(next.result.value), 0x4104699bu);
  EXPECT_FALSE(legacy_upper_limit(2147483647, 0.0f, 0.6827f, no_pause).sound);
  // Below 2^25 no term can overflow: nothing is forecast.
  for (const std::int32_t Nm : {5, 100000, 33554431}) {
    EXPECT_FALSE(legacy_limit_surely_unsound(Nm, 0.0f)) << Nm;
    EXPECT_FALSE(legacy_limit_surely_unsound(Nm, float(Nm))) << Nm;
  }
}

}  // namespace
}  // namespace limit
