/*
 * Exercises the public effect_limit calls (upper_limit, upper_limit_result, upper_limits,
 * upper_limits_batch) from the caller's side. It covers argument checks and their exact messages,
 * the legacy single-precision results and their fallback to the exact limit rounded to float, and
 * how a search ends. It also checks that a call leaves the caller's floating-point environment
 * (trap mask, exception flags, rounding mode, MXCSR) as it found it. Tests that change that
 * environment read it back after the calls and restore it before their EXPECTs, so assertions and
 * later tests run in the default environment. purity_bits gives a bit-level fingerprint of fixed
 * requests, compared across environments.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "effect-limit/limit.hpp"

namespace effect_limit {
namespace {

// The one- and two-sigma coverages with 90 % between, in the order the three-level tests index
// them.
constexpr double levels[3] = {0.6827, 0.90, 0.9545};
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Returns the invalid_argument text, or "(no exception)" when the call returns; any other
// exception type propagates out of the test.
std::string message_of(std::int64_t Nm, double b, double confidence, arithmetic how) {
  try {
    upper_limit(Nm, b, confidence, how);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no exception)";
}

TEST(UpperLimitApi, InvalidArgumentsThrowNamingTheArgument) {
  const struct {
    std::int64_t Nm;
    double b;
    double confidence;
    arithmetic how;
    const char* message;
  } cases[] = {
      {-1, 0.0, 0.9, arithmetic::exact, "effect_limit: Nm must not be negative, got -1"},
      {2147483648, 0.0, 0.9, arithmetic::legacy,
       "effect_limit: Nm must not exceed 2147483647, got 2147483648"},
      {9223372036854775807, 0.0, 0.9, arithmetic::exact,
       "effect_limit: Nm must not exceed 2147483647, got 9223372036854775807"},
      {3, -0.5, 0.9, arithmetic::exact,
       "effect_limit: b must be finite and not negative, got -0.5"},
      {3, nan, 0.9, arithmetic::legacy, "effect_limit: b must be finite and not negative, got nan"},
      {3, infinity, 0.9, arithmetic::exact,
       "effect_limit: b must be finite and not negative, got inf"},
      {3, 1e39, 0.9, arithmetic::legacy,
       "effect_limit: b must lie in the single-precision range in legacy arithmetic, got 1e+39"},
      {3, 1.0, 0.0, arithmetic::exact,
       "effect_limit: confidence must lie strictly between 0 and 1, got 0"},
      {3, 1.0, 1.0, arithmetic::legacy,
       "effect_limit: confidence must lie strictly between 0 and 1, got 1"},
      {3, 1.0, nan, arithmetic::exact,
       "effect_limit: confidence must lie strictly between 0 and 1, got nan"},
      {3, 1.0, 95.0, arithmetic::exact,
       "effect_limit: confidence must lie strictly between 0 and 1, got 95"},
  };
  // Messages are compared as whole strings, so any change of wording, or of how a number is
  // printed (nan, inf, 1e+39), fails here.
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(c.Nm, c.b, c.confidence, c.how), c.message);
  }
  // A list is checked whole before anything is computed.
  const double mixed[] = {0.9, 1.5};
  EXPECT_THROW(upper_limits(3, 1.0, mixed), std::invalid_argument);
  // -0 is a background of 0.
  EXPECT_EQ(upper_limit(3, -0.0, 0.9, arithmetic::legacy),
            upper_limit(3, 0.0, 0.9, arithmetic::legacy));
}

// The calculator's own values, widened: 5.873833 / 8.275783 / 9.675424.
TEST(UpperLimitApi, LegacyGivesTheCalculatorsValues) {
  const std::uint32_t bits[3] = {0x40bbf670, 0x4104699b, 0x411ace89};
  // One result per level, in the order of levels, so results[i] pairs with bits[i].
  const std::vector<limit_result> results = upper_limits(5, 1.0, levels, arithmetic::legacy);
  ASSERT_EQ(results.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Widening a float to double is exact, so this equality demands the single-precision bits
    // themselves.
    EXPECT_EQ(results[std::size_t(i)].limit, double(std::bit_cast<float>(bits[i])));
    EXPECT_EQ(results[std::size_t(i)].end, search_end::converged);
  }
}

// Where single precision cannot be sound, legacy arithmetic gives the exact
// limit rounded to single precision.
TEST(UpperLimitApi, LegacyIsTheRoundedExactLimitWhereSinglePrecisionFails) {
  const struct {
    std::int64_t Nm;
    double b;
  } requests[] = {{10, 200.0}, {3, 116.0}, {3, 1e38}, {100000000, 0.0}, {10, 120.5}};
  for (const auto& r : requests) {
    for (const double level : levels) {
      // The call with no arithmetic argument serves as the exact reference.
      const double exact = upper_limit(r.Nm, r.b, level);
      EXPECT_EQ(upper_limit(r.Nm, r.b, level, arithmetic::legacy), double(float(exact)))
          << "Nm=" << r.Nm << " b=" << r.b << " level " << level;
    }
  }
}

TEST(UpperLimitApi, ALegacySearchThatRunsOutOfHalvingsSaysSo) {
  // At 800000 events the legacy search exhausts its halvings, while the exact one converges on the
  // same request.
  const limit_result legacy = upper_limit_result(800000, 0.0, 0.9, arithmetic::legacy);
  EXPECT_EQ(legacy.end, search_end::too_many_bisections);
  const limit_result exact = upper_limit_result(800000, 0.0, 0.9);
  EXPECT_EQ(exact.end, search_end::converged);
  // Sound to about 1e-4 all the same.
  EXPECT_NEAR(legacy.limit / exact.limit, 1.0, 1e-4);
}

// The caller's traps stay armed and its flags untouched, and no trap fires
// inside the call, whatever the computation raises on the way.
TEST(UpperLimitApi, TheCallersFloatingPointEnvironmentIsKept) {
  // Clearing and then raising FE_INEXACT gives a known flag set: afterwards it must still be
  // exactly FE_INEXACT, neither cleared nor joined by others.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT);
  ::feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  // These three calls cover legacy requests that must fall back and an extreme background at a
  // tiny level, the cases most likely to raise exceptions internally.
  const double a = upper_limit(10, 200.0, 0.9, arithmetic::legacy);
  const double b = upper_limit(100000000, 0.0, 0.9, arithmetic::legacy);
  const double c = upper_limit(3, 1e12, 1e-6);
  // Traps and flags are read before traps are turned off, since disabling them first would hide
  // what the calls left behind.
  const int traps = ::fegetexcept();
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  ::fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(traps, FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  EXPECT_EQ(flags, FE_INEXACT);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(c));
}

// Several threads at once, on the same and on different requests, in both
// arithmetics, get what one thread alone gets.
TEST(UpperLimitApi, ThreadsGetTheSameResultsAsOneThread) {
  struct request {
    std::int64_t Nm;
    double b;
    double confidence;
    arithmetic how;
  };
  const std::vector<request> requests = {
      {5, 1.0, 0.9, arithmetic::legacy},       {5, 1.0, 0.9, arithmetic::exact},
      {1000, 500.0, 0.95, arithmetic::legacy}, {20000, 19000.0, 0.6827, arithmetic::legacy},
      {10, 200.0, 0.9545, arithmetic::legacy}, {3, 10.0, 0.99, arithmetic::exact},
      {100000, 5e4, 0.9, arithmetic::exact},   {7, 0.0, 0.9, arithmetic::legacy},
  };
  std::vector<double> alone;
  // Results computed one at a time on this thread, before any other starts, are the reference for
  // every thread.
  for (const request& r : requests) alone.push_back(upper_limit(r.Nm, r.b, r.confidence, r.how));
  constexpr int thread_count = 4;
  // One vector per thread, sized before the threads start, so each thread appends only to its own
  // and no vector is shared.
  std::vector<std::vector<double>> seen(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
          // Each thread walks the list from another place.
          const request& r = requests[(i + std::size_t(t) * 3) % requests.size()];
          seen[std::size_t(t)].push_back(upper_limit(r.Nm, r.b, r.confidence, r.how));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < thread_count; ++t) {
    for (std::size_t j = 0; j < seen[std::size_t(t)].size(); ++j) {
      // Recovers the request index from position j, mirroring the walk above: thread 2, j = 9
      // gives (1 + 6) % 8 = 7.
      const std::size_t i = (j % requests.size() + std::size_t(t) * 3) % requests.size();
      // Bit patterns are compared, so even a difference between -0 and 0 counts.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(seen[std::size_t(t)][j]),
                std::bit_cast<std::uint64_t>(alone[i]))
          << "thread " << t << " request " << i;
    }
  }
}

// Requests in both arithmetics, sound and answered exactly, with levels
// whose limits end in many digits.
struct purity_request {
  std::int64_t Nm;
  double b;
  double confidence;
  arithmetic how;
};
// Extremes are included: the largest Nm, a background just below Nm, a subnormal level and a
// subnormal legacy background.
const purity_request purity_requests[] = {
    {100000, 100000.0, 0.9, arithmetic::legacy},  // 521.342224 to nearest
    {5, 1.0, 0.9, arithmetic::legacy},
    {10, 200.0, 0.9545, arithmetic::legacy},
    {5, 1.0, 0.9, arithmetic::exact},
    {100000, 100000.0, 0.9, arithmetic::exact},
    {3, 1e12, 1e-6, arithmetic::exact},
    {2147483647, 2147483646.0, 0.5, arithmetic::exact},
    {6236218, 6236217.999999999, 0.5, arithmetic::exact},
    {5, 1.0, 5e-324, arithmetic::exact},
    {5, 5e-324, 0.9, arithmetic::legacy},
};

// Bit patterns in the order of purity_requests; equal vectors mean every request gave identical
// results.
std::vector<std::uint64_t> purity_bits() {
  std::vector<std::uint64_t> bits;
  for (const purity_request& r : purity_requests) {
    bits.push_back(std::bit_cast<std::uint64_t>(upper_limit(r.Nm, r.b, r.confidence, r.how)));
  }
  return bits;
}

// With FE_INVALID, FE_OVERFLOW and FE_DIVBYZERO trapping, NaN, infinite and
// subnormal arguments are refused or answered without a signal, and the
// traps and flags are as the caller left them.
TEST(UpperLimitApi, TrappingCallerSurvivesNanInfiniteAndSubnormalArguments) {
  const double subnormal = std::numeric_limits<double>::denorm_min();
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT);
  const int traps = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;
  ::feenableexcept(traps);
  // 2 arithmetics times 4 bad values times 3 calls makes the 24 refusals expected below; every bad
  // value must be refused by each call.
  int refused = 0;
  for (const arithmetic how : {arithmetic::exact, arithmetic::legacy}) {
    for (const double bad : {nan, -nan, infinity, -infinity}) {
      try {
        upper_limit(5, 1.0, bad, how);
      } catch (const std::invalid_argument&) {
        ++refused;
      }
      try {
        upper_limit(5, bad, 0.9, how);
      } catch (const std::invalid_argument&) {
        ++refused;
      }
      try {
        upper_limits(5, 1.0, {0.9, bad}, how);
      } catch (const std::invalid_argument&) {
        ++refused;
      }
    }
  }
  // Subnormal inputs are not refused: the test expects finite answers, with the subnormal level
  // giving a positive limit below 1e-300.
  const double tiny_level = upper_limit(5, 1.0, subnormal);
  const double tiny_background = upper_limit(5, subnormal, 0.9, arithmetic::legacy);
  const double tiny_both = upper_limit(5, subnormal, subnormal);
  const int traps_after = ::fegetexcept();
  const int flags_after = std::fetestexcept(FE_ALL_EXCEPT);
  ::fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(refused, 24);
  EXPECT_EQ(traps_after, traps);
  EXPECT_EQ(flags_after, FE_INEXACT);
  EXPECT_TRUE(tiny_level > 0.0 && tiny_level < 1e-300) << tiny_level;
  // A subnormal background in legacy arithmetic is expected to answer exactly as a background of
  // 0.
  EXPECT_EQ(tiny_background, upper_limit(5, 0.0, 0.9, arithmetic::legacy));
  EXPECT_TRUE(tiny_both > 0.0 && std::isfinite(tiny_both)) << tiny_both;
}

// The caller's rounding mode changes no bit, and is its own again after.
TEST(UpperLimitApi, EveryRoundingModeGivesTheSameBits) {
  const std::vector<std::uint64_t> to_nearest = purity_bits();
  // The first request's limit must be the float 521.342224 widened, fixing the to-nearest baseline
  // before the other modes are compared with it.
  EXPECT_EQ(to_nearest[0], std::bit_cast<std::uint64_t>(double(521.342224f)));
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    const std::vector<std::uint64_t> bits = purity_bits();
    // Read before restoring, so it shows the mode the calls left, not the one set afterwards.
    const int mode_after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(mode_after, mode);
    for (std::size_t i = 0; i < bits.size(); ++i) {
      EXPECT_EQ(bits[i], to_nearest[i]) << "mode " << mode << " request " << i;
    }
  }
}

// Flush-to-zero and denormals-are-zero, as a -ffast-math program runs: a
// subnormal level is still a level above 0, every bit is as without them,
// and the caller's MXCSR comes back whole.
TEST(UpperLimitApi, FlushToZeroAndDenormalsAreZeroChangeNothing) {
  const std::vector<std::uint64_t> plain = purity_bits();
  const unsigned csr = _mm_getcsr();
  // ORing in 0x8040 turns on flush-to-zero and denormals-are-zero together.
  _mm_setcsr(csr | 0x8040u);
  const std::vector<std::uint64_t> flushed = purity_bits();
  // With denormals-are-zero set, 5e-324 would read as 0 in SSE arithmetic, yet the level must
  // still give a positive limit.
  const double tiny_level = upper_limit(5, 1.0, 5e-324);
  // Read before restoring, so it shows whether the calls left the caller's MXCSR as set.
  const unsigned csr_after = _mm_getcsr();
  _mm_setcsr(csr);
  EXPECT_EQ(csr_after, csr | 0x8040u);
  EXPECT_EQ(flushed, plain);
  EXPECT_GT(tiny_level, 0.0);
}

// A batch gives each request the bits upper_limits gives it alone, and a
// request refused its own message, without stopping the others; the
// caller's environment is kept as by a single call.
TEST(UpperLimitApi, ABatchIsEachRequestAlone) {
  // Includes a negative count and a NaN background that must be refused, a legacy request that
  // falls back, and a zero count.
  const limit_request requests[] = {
      {5, 1.0}, {-1, 1.0}, {100000000, 0.0}, {3, nan}, {0, 0.0}, {20000, 19000.0},
  };
  constexpr std::size_t count = std::size(requests);
  for (const arithmetic how : {arithmetic::exact, arithmetic::legacy}) {
    // Every slot starts at -7.0 so a refused request's slots can be checked as untouched; request
    // i at level j sits at i * 3 + j.
    std::vector<limit_result> limits(count * 3, limit_result{-7.0, search_end::converged});
    // One slot per request; it stays empty when the request is answered.
    std::vector<std::exception_ptr> errors(count);
    std::feclearexcept(FE_ALL_EXCEPT);
    ::feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    upper_limits_batch(requests, count, levels, 3, limits.data(), errors.data(), how);
    const int traps = ::fegetexcept();
    const int flags = std::fetestexcept(FE_ALL_EXCEPT);
    ::fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(traps, FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    // Flags were cleared before the batch, so any raised flag would be one the batch leaked.
    EXPECT_EQ(flags, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const limit_request& r = requests[i];
      try {
        // Calling upper_limits alone decides which arm applies: it returns for answered requests
        // and throws for refused ones.
        const std::vector<limit_result> alone = upper_limits(r.Nm, r.b, levels, how);
        EXPECT_FALSE(errors[i]) << i;
        for (std::size_t j = 0; j < 3; ++j) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(limits[i * 3 + j].limit),
                    std::bit_cast<std::uint64_t>(alone[j].limit))
              << i << " " << j;
          EXPECT_EQ(limits[i * 3 + j].end, alone[j].end) << i << " " << j;
        }
      } catch (const std::exception& alone) {
        ASSERT_TRUE(errors[i]) << i;
        try {
          std::rethrow_exception(errors[i]);
        } catch (const std::exception& batch) {
          // A refused request's stored exception must carry the same message a single call gives.
          EXPECT_STREQ(batch.what(), alone.what()) << i;
        }
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(limits[i * 3 + j].limit, -7.0) << i;
      }
    }
  }
}

}  // namespace
}  // namespace effect_limit
