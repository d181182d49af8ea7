// The model's identities: each one a fact about the posterior that holds
// whatever the solver does inside, checked on a table of cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "analysis/background_counts.hpp"
#include "analysis/credible_limits.hpp"
#include "analysis/expected_limits.hpp"
#include "analysis/posterior.hpp"
#include "exact/exact_limit.hpp"

namespace analysis {
namespace {

// Every background shape, so each identity is checked once per shape.
constexpr prior_shape shapes[] = {prior_shape::gamma, prior_shape::normal, prior_shape::lognormal};
// Efficiency 1 with sd 0: no efficiency uncertainty and no scaling of the limit.
constexpr prior known_efficiency{1.0, 0.0, prior_shape::gamma};
// The library's largest count.
constexpr std::int64_t max_count = 100000;

// A background known as a mean and sd under one prior shape; from_sideband keeps its default.
background_prior uncertain_background(double mean, double sd, prior_shape shape) {
  background_prior b;
  b.estimate = {mean, sd, shape};
  return b;
}

// A background measured as Noff counts in a sideband with ratio tau, taking the sideband branch.
background_prior sideband(std::int64_t Noff, double tau) {
  background_prior b;
  b.from_sideband = true;
  b.Noff = Noff;
  b.tau = tau;
  return b;
}

// The reference must be nonzero; every reference here is a positive limit or level.
double relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

struct request {
  std::int64_t Nm;
  double b;
  double confidence;
};

// Counts from 0 to 2000, backgrounds below and above the count, and levels from 0.5 to 0.9999.
const std::vector<request> requests = {
    {0, 2.0, 0.9},      {1, 0.5, 0.95},    {5, 3.0, 0.9},        {12, 4.0, 0.6827},
    {40, 55.0, 0.9999}, {300, 280.0, 0.5}, {2000, 2500.0, 0.99},
};

// The limit moves with the background's variance: sd = 1e-6 b moves it by
// less than 1e-8 of itself over the table.
TEST(AnalysisLimits, AVanishingBackgroundUncertaintyJoinsTheKnownBackgroundLimit) {
  for (const request& r : requests) {
    const double known = exact::exact_upper_limit(r.Nm, r.b, r.confidence);
    for (const prior_shape shape : shapes) {
      // Every b in the table is positive, so sd = 1e-6 b is a real, tiny uncertainty and not the
      // sd = 0 path.
      const model m{r.Nm, uncertain_background(r.b, 1e-6 * r.b, shape), known_efficiency};
      EXPECT_LE(relative(upper_limit(m, r.confidence), known), 1e-8)
          << r.Nm << " " << r.b << " shape " << int(shape);
    }
  }
}

TEST(AnalysisLimits, AVanishingEfficiencyUncertaintyJoinsTheKnownLimitOverTheEfficiency) {
  for (const request& r : requests) {
    // A known efficiency of 0.8 scales the signal, so the limit is the known-background limit
    // divided by 0.8.
    const double known = exact::exact_upper_limit(r.Nm, r.b, r.confidence) / 0.8;
    for (const prior_shape shape : {prior_shape::gamma, prior_shape::lognormal}) {
      // The efficiency's sd is 1e-6 of its mean, as for the background above.
      const model m{r.Nm, uncertain_background(r.b, 0.0, prior_shape::gamma), {0.8, 0.8e-6, shape}};
      EXPECT_LE(relative(upper_limit(m, r.confidence), known), 1e-8)
          << r.Nm << " " << r.b << " shape " << int(shape);
    }
  }
}

TEST(AnalysisLimits, KnownValuesAreTheExactSolversLimitBitForBit) {
  for (const request& r : requests) {
    const model m{r.Nm, uncertain_background(r.b, 0.0, prior_shape::lognormal), known_efficiency};
    // With sd = 0 the log-normal shape is expected to give the exact solver's value unchanged,
    // compared with EXPECT_EQ and not within a tolerance.
    EXPECT_EQ(upper_limit(m, r.confidence), exact::exact_upper_limit(r.Nm, r.b, r.confidence));
    // An efficiency of 2.5 with sd 0 is expected to divide the limit by 2.5 exactly.
    const model scaled{r.Nm, m.b, {2.5, 0.0, prior_shape::gamma}};
    EXPECT_EQ(upper_limit(scaled, r.confidence),
              exact::exact_upper_limit(r.Nm, r.b, r.confidence) / 2.5);
  }
}

// Gamma(Noff + 1, rate tau) has mean (Noff + 1)/tau and sd sqrt(Noff + 1)/tau;
// the gamma shape rebuilds its shape parameter from those up to rounding.
TEST(AnalysisLimits, ASidebandIsTheGammaBackgroundOfItsMeanAndSd) {
  const struct {
    std::int64_t Noff;
    double tau;
    std::int64_t Nm;
  } cases[] = {{0, 1.0, 0},  {0, 0.5, 3},    {4, 2.0, 5},
               {15, 4.0, 2}, {120, 3.0, 60}, {3000, 10.0, 330}};
  for (const auto& c : cases) {
    // For Noff = 4, tau = 2: k = 5, mean 2.5, sd sqrt(5)/2 = 1.118.
    const double k = double(c.Noff) + 1.0;
    const model from_sideband{c.Nm, sideband(c.Noff, c.tau), known_efficiency};
    const model gamma{c.Nm,
                      uncertain_background(k / c.tau, std::sqrt(k) / c.tau, prior_shape::gamma),
                      known_efficiency};
    // Levels at one sigma, 90% and close to 1, so both the body and the far tail of the posterior
    // are compared.
    for (const double confidence : {0.6827, 0.9, 0.9999}) {
      EXPECT_LE(relative(upper_limit(from_sideband, confidence), upper_limit(gamma, confidence)),
                1e-12)
          << c.Noff << " " << c.tau << " " << c.Nm;
    }
  }
}

// With no count seen the likelihood is e^-s e^-b: the background factors out
// of the posterior, whatever its prior.
TEST(AnalysisLimits, NoCountGivesMinusLogOneMinusCLForEveryBackgroundShape) {
  for (const prior_shape shape : shapes) {
    for (const double sd : {0.3, 2.0, 9.0}) {
      for (const double confidence : {0.5, 0.9, 0.9545, 0.9999}) {
        const model m{0, uncertain_background(3.0, sd, shape), known_efficiency};
        // For 0.9 this is ln 10 = 2.3026, the same for every sd and shape.
        EXPECT_LE(relative(upper_limit(m, confidence), -std::log1p(-confidence)), 1e-13)
            << int(shape) << " " << sd << " " << confidence;
      }
    }
    // The sideband case needs no loop over shapes; it runs once on each pass of the outer loop.
    const model m{0, sideband(7, 2.0), known_efficiency};
    EXPECT_LE(relative(upper_limit(m, 0.9), -std::log1p(-0.9)), 1e-13);
  }
}

// Known, gamma, normal, log-normal and sideband backgrounds, two with uncertain efficiency, from 3
// counts up to 1000.
std::vector<model> interval_models() {
  return {
      {3, uncertain_background(0.5, 0.0, prior_shape::gamma), known_efficiency},
      {8, uncertain_background(2.0, 1.0, prior_shape::gamma), known_efficiency},
      {15, uncertain_background(4.0, 2.0, prior_shape::normal), known_efficiency},
      {25, uncertain_background(10.0, 3.0, prior_shape::lognormal), {0.9, 0.1, prior_shape::gamma}},
      {40, sideband(30, 3.0), {0.5, 0.05, prior_shape::lognormal}},
      {1000, uncertain_background(800.0, 40.0, prior_shape::gamma), known_efficiency},
  };
}

TEST(AnalysisIntervals, EachTailOfACentralIntervalHoldsHalfTheRest) {
  for (const model& m : interval_models()) {
    const posterior p(m);
    for (const double confidence : {0.6827, 0.9, 0.9999}) {
      const signal_range r = central_interval(m, confidence);
      // For 0.9, each tail holds half = 0.05.
      const double half = (1.0 - confidence) / 2.0;
      // 1 - tail(lower) is the mass below the lower end; it is compared in absolute terms because
      // it can be near 0 when the lower end is at 0.
      EXPECT_LE(std::fabs(1.0 - p.tail(r.lower) - half), 1e-12) << m.Nm << " " << confidence;
      EXPECT_LE(relative(p.tail(r.upper), half), 1e-10) << m.Nm << " " << confidence;
      EXPECT_LT(r.lower, r.upper);
    }
  }
}

TEST(AnalysisIntervals, TheShortestIntervalsEndsHaveEqualDensityAndHoldTheLevel) {
  for (const model& m : interval_models()) {
    const posterior p(m);
    for (const double confidence : {0.6827, 0.9, 0.99}) {
      const signal_range r = shortest_interval(m, confidence);
      // The mass between the ends is tail(lower) - tail(upper).
      EXPECT_LE(std::fabs(p.tail(r.lower) - p.tail(r.upper) - confidence), 1e-12)
          << m.Nm << " " << confidence;
      // An inner lower end needs equal densities at both ends; a lower end clipped at 0 needs the
      // density at 0 to be at least that at the upper end.
      if (r.lower > 0.0) {
        EXPECT_LE(relative(p.density(r.lower), p.density(r.upper)), 1e-9)
            << m.Nm << " " << confidence;
      } else {
        EXPECT_GE(p.density(0.0), p.density(r.upper));
      }
      // No interval holding the level is shorter: nudge the lower end either
      // way and the upper end that restores the mass moves further.
      const signal_range central = central_interval(m, confidence);
      // This bounds the shortest interval only by the central one's length, not by every interval
      // holding the level.
      EXPECT_LE(r.upper - r.lower, central.upper - central.lower);
    }
  }
}

TEST(AnalysisIntervals, AModeAtZeroGivesTheUpperLimitsInterval) {
  // One count over a mean background of 3 puts the posterior's mode at zero signal.
  const model m{1, uncertain_background(3.0, 1.0, prior_shape::gamma), known_efficiency};
  for (const double confidence : {0.6827, 0.9}) {
    const signal_range r = shortest_interval(m, confidence);
    EXPECT_EQ(r.lower, 0.0);
    // Exact equality: the shortest interval's upper end is expected to be the upper limit itself,
    // bit for bit.
    EXPECT_EQ(r.upper, upper_limit(m, confidence));
  }
}

TEST(ExpectedLimits, NoBackgroundGivesTheNoCountLimitInEveryBand) {
  for (const double confidence : {0.6827, 0.9, 0.95}) {
    for (const expected_point& point :
         expected_limits(uncertain_background(0.0, 0.0, prior_shape::gamma), known_efficiency,
                         confidence, max_count)) {
      EXPECT_EQ(point.Nm, 0);
      EXPECT_EQ(point.limit, exact::exact_upper_limit(0, 0.0, confidence));
    }
  }
}

// The counts' quantiles of Poisson(3): P(I <= n) for n = 0 .. 7 is
// 0.0498, 0.199, 0.423, 0.647, 0.815, 0.916, 0.966, 0.988.
TEST(ExpectedLimits, EachBandIsTheLimitAtTheCountsQuantile) {
  const background_prior b = uncertain_background(3.0, 0.0, prior_shape::gamma);
  // The smallest n whose Poisson(3) cdf reaches each level: 0.0228 -> 0 (0.0498), 0.1587 -> 1
  // (0.199), 0.5 -> 3 (0.647, above 0.423), 0.8413 -> 5 (0.916, above 0.815), 0.9772 -> 7 (0.988,
  // above 0.966).
  const std::int64_t counts[5] = {0, 1, 3, 5, 7};
  const std::array<expected_point, 5> points = expected_limits(b, known_efficiency, 0.9, max_count);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(points[i].Nm, counts[i]);
    EXPECT_EQ(points[i].limit, exact::exact_upper_limit(counts[i], 3.0, 0.9));
  }
}

TEST(ExpectedLimits, TheCountQuantileIsTheSmallestCountReachingTheLevel) {
  // Small and large means, all three shapes, an sd three times the mean, and an sd of 1e-9 that
  // leaves the count almost exactly Poisson.
  const background_prior cases[] = {
      uncertain_background(3.0, 0.0, prior_shape::gamma),
      uncertain_background(20.0, 8.0, prior_shape::gamma),
      uncertain_background(20.0, 8.0, prior_shape::normal),
      uncertain_background(20.0, 8.0, prior_shape::lognormal),
      uncertain_background(5e4, 3e3, prior_shape::normal),
      uncertain_background(5e4, 3e3, prior_shape::lognormal),
      uncertain_background(3e3, 9e3, prior_shape::lognormal),
      uncertain_background(1e4, 1e-9, prior_shape::gamma),  // the Poisson's law to 2^-60
      sideband(12, 0.5),
  };
  for (const background_prior& b : cases) {
    const std::array<std::int64_t, 5> counts = background_count_quantiles(b, max_count);
    for (std::size_t i = 0; i < counts.size(); ++i) {
      // The quantile reaches the level while the count one below does not; for a quantile of 0 the
      // second check asks for the cdf at -1.
      EXPECT_GE(background_count_cdf(b, counts[i]), expected_quantiles[i]) << b.estimate.mean;
      EXPECT_LT(background_count_cdf(b, counts[i] - 1), expected_quantiles[i]) << b.estimate.mean;
    }
  }
}

// The bands' levels are the standard normal distribution function at -2 .. 2
// (mpmath's ncdf, rounded to the nearest double).
TEST(ExpectedLimits, TheBandsLevelsAreTheNormalsExactProbabilities) {
  const std::array<double, 5> phi = {0x1.74bcf82c9d860p-6, 0x1.44ed0bb7cb20bp-3, 0.5,
                                     0x1.aec4bd120d37dp-1, 0x1.f45a183e9b13dp-1};
  // Exact equality with the rounded constants, so the quantiles cannot drift by an ulp.
  EXPECT_EQ(expected_quantiles, phi);
}

// At the edge of the domain the top count is max_count or refused, whatever
// the shape; far outside, the refusal comes from the bound alone.
TEST(ExpectedLimits, ATopCountAboveTheLargestIsRefused) {
  struct edge {
    background_prior b;
    bool answered;
  };
  // Poisson(99000) tops out near 99000 + 2 * 315 = 99629, within max_count; Poisson(99500) near
  // 100131, above it. The normal at 95000 +- 1000 tops out near 97100; at +- 3000 near 101000.
  const edge cases[] = {
      {uncertain_background(99000.0, 0.0, prior_shape::gamma), true},
      {uncertain_background(99500.0, 0.0, prior_shape::gamma), false},
      {uncertain_background(95000.0, 1000.0, prior_shape::normal), true},
      {uncertain_background(95000.0, 3000.0, prior_shape::normal), false},
      {uncertain_background(95000.0, 1000.0, prior_shape::lognormal), true},
      {uncertain_background(95000.0, 3000.0, prior_shape::lognormal), false},
      {uncertain_background(1e17, 1.0, prior_shape::gamma), false},
      {uncertain_background(1e300, 0.0, prior_shape::gamma), false},
      {uncertain_background(1e10, 1.0, prior_shape::normal), false},
      {uncertain_background(1e6, 1e3, prior_shape::lognormal), false},
      {sideband(100000, 1e-10), false},
  };
  for (const edge& e : cases) {
    if (e.answered) {
      // An answered case must keep its top count within max_count.
      EXPECT_LE(background_count_quantiles(e.b, max_count).back(), max_count) << e.b.estimate.mean;
    } else {
      // A refused case must throw std::domain_error and not return a clipped count.
      EXPECT_THROW(background_count_quantiles(e.b, max_count), std::domain_error)
          << e.b.estimate.mean;
    }
  }
}

// The count law of a normal or log-normal background sums to 1 over all counts.
TEST(BackgroundCounts, AMixedPoissonLawSumsToOne) {
  for (const prior_shape shape : {prior_shape::normal, prior_shape::lognormal}) {
    // Mean 5 with sd at most 4 leaves no mass a double can see beyond 4000 counts.
    for (const double sd : {0.5, 2.0, 4.0}) {  // no mass a double sees beyond 4000
      const prior b{5.0, sd, shape};
      double sum = 0.0;
      // Each term comes from the per-count quadrature, independent of the fast laws.
      for (std::int64_t m = 0; m < 4000; ++m) sum += std::exp(log_mixed_poisson(b, m));
      EXPECT_LE(std::fabs(sum - 1.0), 1e-11) << int(shape) << " " << sd;
    }
  }
}

}  // namespace
}  // namespace analysis
