// Time per level of the analysis limits: gamma shapes (sums of count laws)
// should take at most 50 us for Nm <= 100, quadrature shapes (normal and
// log-normal priors) at most 1 ms, and any request in the domain (Nm <= 1e5,
// b <= 1e6, sd_b <= 3 b, eff sd <= 0.5 eff) at most 50 ms; no interval at
// the largest count more than 0.5 s; the five expected limits of a background
// whose +2 sigma count lies at the domain's edge at most 50 ms; and the
// refusal of one beyond it well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>

#include "effect-limit/analysis.hpp"

namespace {

using effect_limit::measurement;
using effect_limit::shape;
using effect_limit::uncertain;

// Each iteration makes one upper-limit call at level 0.9 on a measurement built before the loop,
// so only the solve is timed; DoNotOptimize keeps the result live so the call cannot be dropped.
void upper_limit_of(benchmark::State& state, const measurement& m) {
  for (auto _ : state) benchmark::DoNotOptimize(effect_limit::upper_limit(m, 0.9));
}

// Nm events over a background of Nm with a 30 % uncertainty.
measurement background_of(std::int64_t Nm, shape s) {
  // A zero count still gets a background of 1, so the spread 0.3 b is never zero: Nm = 0 gives {0,
  // uncertain{1, 0.3}}, while Nm = 20 gives {20, uncertain{20, 6}}.
  const double b = Nm == 0 ? 1.0 : double(Nm);
  return {Nm, uncertain{b, 0.3 * b, s}};
}

void gamma_background(benchmark::State& state) {
  // The arguments 0, 5, 20 and 100 reach Nm = 100, the top of the range the gamma goal is set for.
  upper_limit_of(state, background_of(state.range(0), shape::gamma));
}
BENCHMARK(gamma_background)->Arg(0)->Arg(5)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

void sideband_background(benchmark::State& state) {
  // The background is an effect_limit::sideband built from the count itself and 1.0, in place of
  // an uncertain value.
  upper_limit_of(state, {state.range(0), effect_limit::sideband{state.range(0), 1.0}});
}
BENCHMARK(sideband_background)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

void gamma_efficiency(benchmark::State& state) {
  measurement m = background_of(state.range(0), shape::gamma);
  // Efficiency 0.8 with a 10 % spread, its shape left to uncertain's default, beside the gamma
  // background.
  m.eff = uncertain{0.8, 0.08};
  upper_limit_of(state, m);
}
BENCHMARK(gamma_efficiency)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

void normal_background(benchmark::State& state) {
  upper_limit_of(state, background_of(state.range(0), shape::normal));
}
BENCHMARK(normal_background)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

void lognormal_background(benchmark::State& state) {
  upper_limit_of(state, background_of(state.range(0), shape::lognormal));
}
BENCHMARK(lognormal_background)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

void lognormal_efficiency(benchmark::State& state) {
  // The background is the bare number Nm with no spread given, so only the efficiency is
  // uncertain.
  measurement m{state.range(0), double(state.range(0))};
  m.eff = uncertain{0.8, 0.08, shape::lognormal};
  upper_limit_of(state, m);
}
BENCHMARK(lognormal_efficiency)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

void normal_background_lognormal_efficiency(benchmark::State& state) {
  // A normal background and a log-normal efficiency together, so both quadrature shapes meet in
  // one request.
  measurement m = background_of(state.range(0), shape::normal);
  m.eff = uncertain{0.8, 0.08, shape::lognormal};
  upper_limit_of(state, m);
}
BENCHMARK(normal_background_lognormal_efficiency)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

// A log-normal efficiency beside an uncertain background, at the highest level.
void lognormal_efficiency_highest_level(benchmark::State& state) {
  measurement m = background_of(state.range(0), shape::gamma);
  // An efficiency spread of 0.4 is half of 0.8, the widest the domain allows (eff sd <= 0.5 eff).
  m.eff = uncertain{0.8, 0.4, shape::lognormal};
  // Level 0.9999 instead of the helper's 0.9, so the loop is written out here.
  for (auto _ : state) benchmark::DoNotOptimize(effect_limit::upper_limit(m, 0.9999));
}
BENCHMARK(lognormal_efficiency_highest_level)->Arg(5)->Arg(100)->Unit(benchmark::kMicrosecond);

// Both ends of an interval, per interval.
void central_interval_lognormal_efficiency(benchmark::State& state) {
  // With Arg 100 this is Nm = 100 over a bare background of 100, at level 0.9999.
  measurement m{state.range(0), double(state.range(0))};
  m.eff = uncertain{0.8, 0.08, shape::lognormal};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        effect_limit::credible_interval(m, 0.9999, effect_limit::interval::central));
  }
}
BENCHMARK(central_interval_lognormal_efficiency)->Arg(100)->Unit(benchmark::kMicrosecond);

void shortest_interval_lognormal_efficiency(benchmark::State& state) {
  // Arg 100 gives Nm = 200 over a background of 100.
  measurement m{2 * state.range(0), double(state.range(0))};  // an excess
  m.eff = uncertain{0.8, 0.08, shape::lognormal};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        effect_limit::credible_interval(m, 0.9, effect_limit::interval::shortest));
  }
}
BENCHMARK(shortest_interval_lognormal_efficiency)->Arg(100)->Unit(benchmark::kMicrosecond);

// Five bands.
void expected_limits_lognormal_efficiency(benchmark::State& state) {
  const double b = double(state.range(0));
  for (auto _ : state) {
    // The background has a 30 % spread with uncertain's default shape; only the efficiency is
    // log-normal.
    benchmark::DoNotOptimize(effect_limit::expected_limits(uncertain{b, 0.3 * b}, 0.9,
                                                           uncertain{0.8, 0.08, shape::lognormal}));
  }
}
BENCHMARK(expected_limits_lognormal_efficiency)->Arg(100)->Unit(benchmark::kMicrosecond);

void central_interval_gamma(benchmark::State& state) {
  // Nm = 100 over a gamma background of 100 ± 30, at level 0.9.
  const measurement m = background_of(state.range(0), shape::gamma);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        effect_limit::credible_interval(m, 0.9, effect_limit::interval::central));
  }
}
BENCHMARK(central_interval_gamma)->Arg(100)->Unit(benchmark::kMicrosecond);

void shortest_interval_gamma(benchmark::State& state) {
  measurement m = background_of(state.range(0), shape::gamma);
  // Doubling after background_of leaves the background at the argument: Arg 100 gives Nm = 200
  // over 100 ± 30.
  m.Nm = 2 * m.Nm;  // an excess: the mode away from 0
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        effect_limit::credible_interval(m, 0.9, effect_limit::interval::shortest));
  }
}
BENCHMARK(shortest_interval_gamma)->Arg(100)->Unit(benchmark::kMicrosecond);

void expected_limits_gamma(benchmark::State& state) {
  const double b = double(state.range(0));
  for (auto _ : state) {
    // Only two arguments, so the efficiency is whatever expected_limits takes by default.
    benchmark::DoNotOptimize(effect_limit::expected_limits(uncertain{b, 0.3 * b}, 0.9));
  }
}
BENCHMARK(expected_limits_gamma)->Arg(100)->Unit(benchmark::kMicrosecond);

// The domain's far corners.
void largest_gamma(benchmark::State& state) {
  // sd_b = 3 b at Nm = b = 1e5: the widest background the domain allows at its largest count.
  upper_limit_of(state, {100000, uncertain{1e5, 3e5}});
}
BENCHMARK(largest_gamma)->Unit(benchmark::kMillisecond);

void largest_gamma_background_far_above(benchmark::State& state) {
  // b = 1e6 is the domain's largest background, ten times the count, with a 10 % spread.
  upper_limit_of(state, {100000, uncertain{1e6, 1e5}});
}
BENCHMARK(largest_gamma_background_far_above)->Unit(benchmark::kMillisecond);

void largest_normal(benchmark::State& state) {
  // The spread is fixed at 3e4: at Nm = 1e4 that is 3 b, the domain's edge, and at 1e5 it is 0.3
  // b.
  upper_limit_of(state, {state.range(0), uncertain{double(state.range(0)), 3e4, shape::normal}});
}
BENCHMARK(largest_normal)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void largest_lognormal_background(benchmark::State& state) {
  // The same two cases as largest_normal with a log-normal background.
  upper_limit_of(state, {state.range(0), uncertain{double(state.range(0)), 3e4, shape::lognormal}});
}
BENCHMARK(largest_lognormal_background)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Nm = 1e5 with the background's extremes: far above and wide, small and
// wide, near and narrow.
void extreme_background(benchmark::State& state, double b, double sd, shape s) {
  // The count is fixed at 1e5; only the background's mean, spread and shape vary between captures.
  upper_limit_of(state, {100000, uncertain{b, sd, s}});
}
// b = 1e6 with sd 3e6 is the largest background at the widest allowed spread.
BENCHMARK_CAPTURE(extreme_background, normal_1e6_3e6, 1e6, 3e6, shape::normal)
    ->Unit(benchmark::kMillisecond);
// b = 10 with sd 30 sits far below the count at sd = 3 b.
BENCHMARK_CAPTURE(extreme_background, normal_10_30, 10.0, 30.0, shape::normal)
    ->Unit(benchmark::kMillisecond);
// b = Nm = 1e5 with a 30 % spread.
BENCHMARK_CAPTURE(extreme_background, normal_1e5_3e4, 1e5, 3e4, shape::normal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme_background, normal_1e4_100, 1e4, 100.01, shape::normal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme_background, lognormal_1e6_3e6, 1e6, 3e6, shape::lognormal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme_background, lognormal_10_30, 10.0, 30.0, shape::lognormal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme_background, lognormal_1e5_3e4, 1e5, 3e4, shape::lognormal)
    ->Unit(benchmark::kMillisecond);

void largest_lognormal_efficiency(benchmark::State& state) {
  // Count, background and efficiency all at their edges: Nm = 1e5, sd_b = 0.3 b, and eff sd = 0.5
  // eff.
  upper_limit_of(state, {100000, uncertain{1e5, 3e4}, uncertain{0.8, 0.4, shape::lognormal}});
}
BENCHMARK(largest_lognormal_efficiency)->Unit(benchmark::kMillisecond);

// A known background at Nm and far above it: the count law's narrowest steps.
void largest_known_background_lognormal_efficiency(benchmark::State& state) {
  // Arg 1e5 puts the known background at the count, Arg 1e6 ten times above it.
  upper_limit_of(state, {100000, double(state.range(0)), uncertain{0.8, 0.4, shape::lognormal}});
}
BENCHMARK(largest_known_background_lognormal_efficiency)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void largest_lognormal_efficiency_central_interval(benchmark::State& state) {
  // A central interval at level 0.9999 with both priors uncertain at the largest count.
  const measurement m{100000, uncertain{1e5, 3e4}, uncertain{0.8, 0.4, shape::lognormal}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        effect_limit::credible_interval(m, 0.9999, effect_limit::interval::central));
  }
}
BENCHMARK(largest_lognormal_efficiency_central_interval)->Unit(benchmark::kMillisecond);

void largest_lognormal_efficiency_shortest_interval(benchmark::State& state) {
  // The background 5e4 ± 1.5e4 is half the count, so the request shows an excess for the shortest
  // interval.
  const measurement m{100000, uncertain{5e4, 1.5e4}, uncertain{0.8, 0.4, shape::lognormal}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        effect_limit::credible_interval(m, 0.9999, effect_limit::interval::shortest));
  }
}
BENCHMARK(largest_lognormal_efficiency_shortest_interval)->Unit(benchmark::kMillisecond);

// Every interval at the largest count with a known background, at the
// highest level: the count law at its longest (goal: 0.5 s, measured ~10 ms).
void largest_known_background_interval(benchmark::State& state, effect_limit::interval kind) {
  // A zero background with nothing uncertain: the count alone shapes the posterior.
  const measurement m{effect_limit::max_analysis_Nm, 0.0};
  for (auto _ : state) benchmark::DoNotOptimize(effect_limit::credible_interval(m, 0.9999, kind));
}
BENCHMARK_CAPTURE(largest_known_background_interval, central, effect_limit::interval::central)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_known_background_interval, shortest, effect_limit::interval::shortest)
    ->Unit(benchmark::kMillisecond);

// Expected limits whose +2 sigma count lies just inside the largest, for each
// background shape with each efficiency (goal: 50 ms).
void expected_limits_at_the_edge(benchmark::State& state, uncertain b, uncertain eff) {
  // Each capture pairs one background with one efficiency; the level is always 0.9.
  for (auto _ : state) benchmark::DoNotOptimize(effect_limit::expected_limits(b, 0.9, eff));
}
const uncertain no_efficiency_sd = effect_limit::full_efficiency;
// The gamma case leaves the shape to uncertain's default; the log-normal one names it.
const uncertain gamma_efficiency_sd{0.8, 0.4};
const uncertain lognormal_efficiency_sd{0.8, 0.4, shape::lognormal};
// The background's mean falls as its spread grows, 99000 bare, 95000 ± 1000, 90000 ± 3000, to keep
// the +2 sigma count inside the largest.
BENCHMARK_CAPTURE(expected_limits_at_the_edge, known, uncertain{99000.0}, no_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, known_lognormal_eff, uncertain{99000.0},
                  lognormal_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, gamma, uncertain{95000.0, 1000.0}, no_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, gamma_lognormal_eff, uncertain{95000.0, 1000.0},
                  lognormal_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, normal, uncertain{90000.0, 3000.0, shape::normal},
                  no_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, normal_gamma_eff,
                  uncertain{90000.0, 3000.0, shape::normal}, gamma_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, normal_lognormal_eff,
                  uncertain{95000.0, 1000.0, shape::normal}, lognormal_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, lognormal,
                  uncertain{95000.0, 1000.0, shape::lognormal}, no_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, lognormal_gamma_eff,
                  uncertain{90000.0, 3000.0, shape::lognormal}, gamma_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, lognormal_lognormal_eff,
                  uncertain{90000.0, 3000.0, shape::lognormal}, lognormal_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
// Mean 1e4 with sd 3e4 is sd = 3 b, the widest allowed, for both quadrature shapes.
BENCHMARK_CAPTURE(expected_limits_at_the_edge, wide_lognormal_lognormal_eff,
                  uncertain{10000.0, 30000.0, shape::lognormal}, lognormal_efficiency_sd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expected_limits_at_the_edge, wide_normal_lognormal_eff,
                  uncertain{10000.0, 30000.0, shape::normal}, lognormal_efficiency_sd)
    ->Unit(benchmark::kMillisecond);

// A background far beyond the largest count: refused from the prior alone
// (goal: well under a millisecond, whatever b).
void expected_limits_refused(benchmark::State& state, uncertain b) {
  for (auto _ : state) {
    // Each iteration must end in a domain_error; catching it moves on to the next iteration, so a
    // refusal is what is timed.
    try {
      benchmark::DoNotOptimize(effect_limit::expected_limits(b, 0.9));
    } catch (const std::domain_error&) {
      continue;
    }
    // Reaching here means a result came back without a throw: the benchmark is marked failed, and
    // the loop is left because SkipWithError does not end it by itself.
    state.SkipWithError("not refused");
    break;
  }
}
// Backgrounds from 1e6 up to 1e300 across all three shapes; each must be refused, so the times
// show whether refusal grows with b.
BENCHMARK_CAPTURE(expected_limits_refused, known_1e20, uncertain{1e20})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(expected_limits_refused, known_1e300, uncertain{1e300})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(expected_limits_refused, gamma_1e17, uncertain{1e17, 1.0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(expected_limits_refused, normal_1e10, uncertain{1e10, 1.0, shape::normal})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(expected_limits_refused, lognormal_1e6, uncertain{1e6, 1e4, shape::lognormal})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
