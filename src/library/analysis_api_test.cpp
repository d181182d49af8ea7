// The entry points of <effect-limit/analysis.hpp>: today's limit where the
// values are known, every argument error and improper model refused with
// its message, the caller's floating-point environment kept, threads alike.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "effect-limit/analysis.hpp"
#include "effect-limit/limit.hpp"

namespace effect_limit {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Each case compares the struct-based call with the plain upper_limit(Nm, b, confidence) through
// bit_cast, so a difference in the last bit or in the sign of a zero fails.
TEST(AnalysisApi, KnownValuesGiveTodaysLimitBitForBit) {
  const struct {
    std::int64_t Nm;
    double b;
    double confidence;
  } cases[] = {{0, 0.0, 0.9}, {5, 1.0, 0.9}, {10, 200.0, 0.9545}, {100000, 5e4, 0.9999}};
  for (const auto& c : cases) {
    const double today = upper_limit(c.Nm, c.b, c.confidence);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(upper_limit(measurement{c.Nm, c.b}, c.confidence)),
              std::bit_cast<std::uint64_t>(today));
    // A prior with zero spread must give the same limit as the bare b, whatever its shape.
    const measurement with_prior{c.Nm, uncertain{c.b, 0.0, shape::lognormal}};
    EXPECT_EQ(upper_limit(with_prior, c.confidence), today);
    // The upper kind must reproduce the same limit, with 0 as its lower end.
    const credible_range r =
        credible_interval(measurement{c.Nm, c.b}, c.confidence, interval::upper);
    EXPECT_EQ(r.lower, 0.0);
    EXPECT_EQ(r.upper, today);
  }
}

// The default kind must equal interval::central. The last two checks make sure this central range
// is two-sided, with a lower end above 0.
TEST(AnalysisApi, TheDefaultIntervalIsCentral) {
  const measurement m{8, uncertain{2.0, 1.0}};
  const credible_range central = credible_interval(m, 0.9, interval::central);
  const credible_range by_default = credible_interval(m, 0.9);
  EXPECT_EQ(by_default.lower, central.lower);
  EXPECT_EQ(by_default.upper, central.upper);
  EXPECT_GT(central.lower, 0.0);
  EXPECT_LT(central.lower, central.upper);
}

TEST(AnalysisApi, ExpectedLimitsCarryTheirBandsQuantilesAndCounts) {
  const std::array<expected_limit, 5> e = expected_limits(3.0, 0.9);
  // The standard normal distribution function at -2 .. 2, the nearest doubles
  // (mpmath's ncdf).
  const double quantiles[5] = {0.02275013194817921, 0.15865525393145705, 0.5, 0.8413447460685429,
                               0.9772498680518208};
  // The quantiles of Poisson(3).
  const std::int64_t counts[5] = {0, 1, 3, 5, 7};
  // Each entry carries its band, the normal quantile of that band, the Poisson(3) count at that
  // quantile, and the limit upper_limit gives for that count. For example, index 3 is band +1,
  // quantile 0.841..., count 5.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(e[i].band, int(i) - 2);
    EXPECT_EQ(e[i].quantile, quantiles[i]);
    EXPECT_EQ(e[i].Nm, counts[i]);
    EXPECT_EQ(e[i].limit, upper_limit(counts[i], 3.0, 0.9));
  }
}

// One bad request, with the exact message every entry point must give for it.
struct refusal {
  measurement m;
  double confidence;
  std::string message;
};

TEST(AnalysisApi, InvalidArgumentsThrowNamingTheArgument) {
  // Each case has a single bad argument and the rest valid, so the message shows which check
  // fired.
  const std::vector<refusal> cases = {
      {{-1, 1.0}, 0.9, "effect_limit: Nm must not be negative, got -1"},
      {{100001, 1.0}, 0.9, "effect_limit: Nm must not exceed 100000, got 100001"},
      {{3, -0.5}, 0.9, "effect_limit: b must be finite and not negative, got -0.5"},
      {{3, nan}, 0.9, "effect_limit: b must be finite and not negative, got nan"},
      {{3, uncertain{inf, 1.0}}, 0.9, "effect_limit: b must be finite and not negative, got inf"},
      {{3, uncertain{2.0, -1.0}},
       0.9,
       "effect_limit: b_sd must be finite and not negative, got -1"},
      {{3, uncertain{2.0, inf, shape::normal}},
       0.9,
       "effect_limit: b_sd must be finite and not negative, got inf"},
      {{3, uncertain{0.0, 1.0, shape::lognormal}},
       0.9,
       "effect_limit: b must be positive when b_sd is positive with a gamma or lognormal prior, "
       "got 0"},
      {{3, uncertain{2.0, 1.0, shape(7)}},
       0.9,
       "effect_limit: the background prior must be gamma, normal or lognormal, got 7"},
      {{3, sideband{-2, 1.0}}, 0.9, "effect_limit: Noff must not be negative, got -2"},
      {{3, sideband{20000000, 1.0}},
       0.9,
       "effect_limit: Noff must not exceed 100000, got 20000000"},
      {{3, sideband{4, 0.0}}, 0.9, "effect_limit: tau must be finite and positive, got 0"},
      {{3, sideband{4, inf}}, 0.9, "effect_limit: tau must be finite and positive, got inf"},
      {{3, 1.0, uncertain{0.0, 0.0}}, 0.9, "effect_limit: eff must be finite and positive, got 0"},
      {{3, 1.0, uncertain{-0.5, 0.1}},
       0.9,
       "effect_limit: eff must be finite and positive, got -0.5"},
      {{3, 1.0, uncertain{0.5, nan}},
       0.9,
       "effect_limit: eff_sd must be finite and not negative, got nan"},
      {{3, 1.0}, 1.0, "effect_limit: confidence must lie strictly between 0 and 1, got 1"},
      {{3, 1.0}, 0.0, "effect_limit: confidence must lie strictly between 0 and 1, got 0"},
      {{3, 1.0}, nan, "effect_limit: confidence must lie strictly between 0 and 1, got nan"},
  };
  // Every refusal is tried with all three kinds, and the message must match each time. upper_limit
  // only has to throw the same exception type.
  for (const refusal& r : cases) {
    for (const interval kind : {interval::upper, interval::central, interval::shortest}) {
      try {
        credible_interval(r.m, r.confidence, kind);
        ADD_FAILURE() << "no exception for " << r.message;
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), r.message);
      }
    }
    EXPECT_THROW(upper_limit(r.m, r.confidence), std::invalid_argument) << r.message;
    // expected_limits takes no Nm, so a case whose only fault is Nm would be answered. Those cases
    // are skipped for it.
    if (r.m.Nm >= 0 && r.m.Nm <= max_analysis_Nm) {
      EXPECT_THROW(expected_limits(r.m.b, r.confidence, r.m.eff), std::invalid_argument)
          << r.message;
    }
  }
  // The kind is checked only after the model, so a valid model is needed to reach the kind check.
  try {
    credible_interval(measurement{3, 1.0}, 0.9, interval(5));
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "effect_limit: kind must be upper, central or shortest, got 5");
  }
}

TEST(AnalysisApi, ImproperEfficiencyPriorsAreRefusedWithTheReason) {
  const std::string normal =
      "effect_limit: a normal efficiency prior has no proper posterior: its density is positive "
      "at eff = 0, so under the flat signal prior the posterior falls as 1/s and cannot be "
      "normalised; use a gamma (eff_sd < eff) or lognormal efficiency prior";
  const std::string gamma =
      "effect_limit: a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no proper "
      "posterior: its density does not vanish at eff = 0, so under the flat signal prior the "
      "posterior cannot be normalised; got eff = 0.5, eff_sd = 0.5; use eff_sd < eff or a "
      "lognormal efficiency prior";
  const struct {
    uncertain eff;
    std::string message;
  } cases[] = {
      {{0.9, 0.05, shape::normal}, normal},
      {{0.9, 0.0, shape::normal}, normal},  // nowhere, not even known
      {{0.5, 0.5, shape::gamma}, gamma},
      {{0.5, 2.0, shape::gamma},
       "effect_limit: a gamma efficiency prior with eff_sd >= eff (shape <= 1) has no proper "
       "posterior: its density does not vanish at eff = 0, so under the flat signal prior the "
       "posterior cannot be normalised; got eff = 0.5, eff_sd = 2; use eff_sd < eff or a "
       "lognormal efficiency prior"},
  };
  // The background {1.0, 0.5} is valid, so only eff can be refused. The message is checked on
  // upper_limit, and only the exception type on the other two entry points.
  for (const auto& c : cases) {
    const measurement m{3, uncertain{1.0, 0.5}, c.eff};
    try {
      upper_limit(m, 0.9);
      ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_THROW(credible_interval(m, 0.9, interval::shortest), std::domain_error);
    EXPECT_THROW(expected_limits(m.b, 0.9, m.eff), std::domain_error);
  }
  // Just inside: a gamma of shape a little above 1, and any log-normal.
  EXPECT_TRUE(std::isfinite(upper_limit(measurement{3, 1.0, uncertain{0.5, 0.45}}, 0.9)));
  EXPECT_TRUE(
      std::isfinite(upper_limit(measurement{3, 1.0, uncertain{0.5, 1.5, shape::lognormal}}, 0.9)));
}

// The test sets a recognisable environment: only the inexact flag raised, with traps on overflow,
// invalid and division by zero. After the three calls, the traps and flags must read back exactly
// as they were set.
TEST(AnalysisApi, TheCallersFloatingPointEnvironmentIsKept) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT);
  ::feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  const double a = upper_limit(measurement{40, uncertain{1e5, 3e4, shape::lognormal}}, 0.9);
  const credible_range b = credible_interval(
      measurement{20, uncertain{5.0, 15.0, shape::normal}, uncertain{0.8, 0.3, shape::lognormal}},
      0.9, interval::shortest);
  const std::array<expected_limit, 5> c = expected_limits(sideband{3, 0.01}, 0.95);
  // The state is read before fedisableexcept, so the read sees what the library left. The traps
  // are then turned off for the rest of the test.
  const int traps = ::fegetexcept();
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  ::fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(traps, FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  EXPECT_EQ(flags, FE_INEXACT);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b.upper) && std::isfinite(c[4].limit));
}

// Requests whose computation fails inside Boost.Math today: the failure
// reaches the caller in the project's words, with the kind of exception
// the error's kind gives (range_error for a value beyond the double range
// or a series that did not converge, domain_error for a function needed
// outside its domain).
TEST(AnalysisApi, RequestsThatOnceLeakedBoostsTextGetTheProjectsWords) {
  // Turns a call's outcome into one string prefixed by the exception's kind, so one EXPECT_EQ
  // checks both type and text. The two specific kinds are caught before std::exception, the base
  // of each.
  const auto message_of = [](const auto& call) -> std::string {
    try {
      call();
    } catch (const std::range_error& e) {
      return std::string("range_error: ") + e.what();
    } catch (const std::domain_error& e) {
      return std::string("domain_error: ") + e.what();
    } catch (const std::exception& e) {
      return std::string("other: ") + e.what();
    }
    return "(answered)";
  };
  // Each of these once failed inside Boost.Math and showed its text; now the
  // domain is checked first, or the model's own reason is given.
  const std::string beyond_counts =
      "domain_error: effect_limit: the background count's +2 sigma quantile exceeds 100000, the "
      "largest count of an analysis limit";
  // A background of 1e12 and one of 1e300 with sd 1 both land on the same refusal, whatever their
  // size.
  EXPECT_EQ(message_of([] { expected_limits(1e12, 0.9); }), beyond_counts);
  EXPECT_EQ(message_of([] { expected_limits(uncertain{1e300, 1.0}, 0.9); }), beyond_counts);
  // A gamma efficiency of shape just above 1: the limit lies beyond any double.
  EXPECT_EQ(message_of([] {
              // sd/mean = 0.7992/0.8 = 0.999, giving shape 1/0.999^2 ≈ 1.002. That is just past
              // the 1 that checked_efficiency refuses, so the prior is accepted, and the refusal
              // comes later with the model's reason.
              upper_limit(measurement{5, 1.0, uncertain{0.8, 0.7992}}, 0.9);
            }),
            "domain_error: effect_limit: the limit lies beyond the largest double, 1.8e+308: the "
            "posterior's tail is still 0.242 there, as a gamma efficiency with eff_sd/eff = "
            "0.999 (shape (eff/eff_sd)^2 = 1 + 0.002) makes it fall only as s^-0.002");
}

// Each thread runs the same four requests from a different starting offset, so different requests
// run at the same time. Every result is compared bit for bit against the one-thread run.
TEST(AnalysisApi, ThreadsGetTheSameResultsAsOneThread) {
  const std::vector<measurement> requests = {
      {5, uncertain{3.0, 1.0}},
      {12, uncertain{4.0, 2.0, shape::normal}, uncertain{0.8, 0.1, shape::lognormal}},
      {30, sideband{40, 2.0}, uncertain{1.5, 0.2}},
      {7, uncertain{2.0, 1.5, shape::lognormal}},
  };
  std::vector<credible_range> alone;
  for (const measurement& m : requests)
    alone.push_back(credible_interval(m, 0.9, interval::shortest));
  constexpr int thread_count = 4;
  std::vector<std::vector<credible_range>> seen(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < requests.size(); ++i) {
        // Thread t takes request (i + t) mod 4, so thread 1 sees requests 1, 2, 3, 0.
        const measurement& m = requests[(i + std::size_t(t)) % requests.size()];
        seen[std::size_t(t)].push_back(credible_interval(m, 0.9, interval::shortest));
      }
    });
  }
  // All threads are joined before any result is read, so seen is no longer written while the
  // comparisons run.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < thread_count; ++t) {
    for (std::size_t j = 0; j < requests.size(); ++j) {
      // seen[t][j] was computed for request (j + t) mod size, so the same index picks its
      // one-thread counterpart.
      const credible_range& r = alone[(j + std::size_t(t)) % requests.size()];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(seen[std::size_t(t)][j].lower),
                std::bit_cast<std::uint64_t>(r.lower));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(seen[std::size_t(t)][j].upper),
                std::bit_cast<std::uint64_t>(r.upper));
    }
  }
}

}  // namespace
}  // namespace effect_limit
