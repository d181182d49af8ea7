// The exact solver: time per confidence level (one call per iteration) for
// representative requests, each beside Boost's closed form
//   gamma_q_inv(n, (1 - CL) gamma_q(n, b)) - b,
// in double precision throughout (no promotion to long double, as the
// solver's own calls), errors answered by infinity instead of an exception:
// the same number of special-function calls, no care for digits, wrong or
// infinite once b >> Nm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "exact/exact_limit.hpp"

namespace {

void exact_limit_level(benchmark::State& state, std::int64_t Nm, double b, double level) {
  for (auto _ : state) benchmark::DoNotOptimize(exact::exact_upper_limit(Nm, b, level));
}

using closed_form_policy = boost::math::policies::policy<
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::promote_double<false>>;

double closed_form(std::int64_t Nm, double b, double level) {
  const double n = double(Nm) + 1.0;
  const double target = (1.0 - level) * boost::math::gamma_q(n, b, closed_form_policy());
  return boost::math::gamma_q_inv(n, target, closed_form_policy()) - b;
}

// Labelled "no answer" where the closed form gives none (Q(n, b) underflows).
void closed_form_level(benchmark::State& state, std::int64_t Nm, double b, double level) {
  for (auto _ : state) benchmark::DoNotOptimize(closed_form(Nm, b, level));
  const double value = closed_form(Nm, b, level);
  if (!(std::isfinite(value) && value > 0.0)) state.SetLabel("no answer");
}

// The three levels of the command line's default for one request: the
// solver shares its work at b between them; the closed form shares
// gamma_q(n, b).  Each time is per level.
constexpr double three_levels[] = {0.6827, 0.9, 0.9545};

void exact_three_levels(benchmark::State& state, std::int64_t Nm, double b) {
  // As a batch takes them: log(1 - CL) once for every request.
  double log_alphas[3];
  for (std::size_t i = 0; i < 3; ++i) log_alphas[i] = exact::log_alpha(three_levels[i]);
  double limits[3];
  for (auto _ : state) {
    exact::exact_upper_limits(Nm, b, three_levels, log_alphas, 3, limits);
    benchmark::DoNotOptimize(limits);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 3);
}

void closed_form_three_levels(benchmark::State& state, std::int64_t Nm, double b) {
  const double n = double(Nm) + 1.0;
  for (auto _ : state) {
    const double q = boost::math::gamma_q(n, b, closed_form_policy());
    for (const double level : three_levels) {
      benchmark::DoNotOptimize(
          boost::math::gamma_q_inv(n, (1.0 - level) * q, closed_form_policy()) - b);
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 3);
}

// Small counts to the largest, below, at and far above the count's bulk,
// the levels of the command line and the lowest.
struct request {
  const char* name;
  std::int64_t Nm;
  double b;
  double level;
};
constexpr request requests[] = {
    {"Nm1_b0_CL0_9", 1, 0.0, 0.9},
    {"Nm3_b10_CL0_6827", 3, 10.0, 0.6827},
    {"Nm5_b1_CL0_9", 5, 1.0, 0.9},
    {"Nm10_b3_CL0_9545", 10, 3.0, 0.9545},
    {"Nm10_b10_CL0_9", 10, 10.0, 0.9},
    {"Nm100_b50_CL0_9", 100, 50.0, 0.9},
    {"Nm100_b100_CL0_6827", 100, 100.0, 0.6827},
    {"Nm1e3_b0_CL0_9", 1000, 0.0, 0.9},
    {"Nm1e3_b1e3_CL0_9545", 1000, 1000.0, 0.9545},
    {"Nm1e3_b1100_CL0_9", 1000, 1100.0, 0.9},
    {"Nm10_b200_CL0_9", 10, 200.0, 0.9},
    {"Nm1e4_b5e3_CL0_6827", 10000, 5e3, 0.6827},
    {"Nm1e4_b5e3_CL0_9545", 10000, 5e3, 0.9545},
    {"Nm1e7_b1e7_CL0_6827", 10000000, 1e7, 0.6827},
    {"Nm1e7_b0_CL0_90", 10000000, 0.0, 0.90},
    {"Nm2147483647_b0_CL0_6827", 2147483647, 0.0, 0.6827},
    {"Nm2147483647_b2147483646_CL0_9", 2147483647, 2147483646.0, 0.9},
    {"Nm2147483647_b2_2e9_CL0_9545", 2147483647, 2.2e9, 0.9545},
    {"Nm10_b1e6_CL0_6827", 10, 1e6, 0.6827},
    {"Nm10_b1e12_CL0_9545", 10, 1e12, 0.9545},
    {"Nm10_b3_CL1e_6", 10, 3.0, 1e-6},
    {"Nm1e3_b1e3_CL0_25", 1000, 1000.0, 0.25},
    {"Nm1e4_b5e3_CL1e_6", 10000, 5e3, 1e-6},
    {"Nm1e7_b1e7_CL1e_6", 10000000, 1e7, 1e-6},
    {"Nm10_b1e6_CL1e_6", 10, 1e6, 1e-6},
    {"Nm2147483647_b0_CL1e_6", 2147483647, 0.0, 1e-6},
};

// Each compared benchmark is timed five times for 0.1 s, and the fastest counts: on a
// shared machine another process only ever adds time, so the minimum is the
// steadiest estimate of the work's own cost.  main runs the repetitions of
// every benchmark interleaved in random order, so that a slow spell of the
// machine falls on both sides of a comparison alike.
constexpr int repetitions = 5;
benchmark::internal::Benchmark* compared(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMicrosecond)
      ->MinTime(0.1)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", [](const std::vector<double>& times) {
        return *std::min_element(times.begin(), times.end());
      });
}

// main, in limit_bench.cpp, runs what is registered before it starts, and
// prints the two side by side.
const bool registered = [] {
  for (const request& r : requests) {
    compared(benchmark::RegisterBenchmark((std::string("exact_limit_level/") + r.name).c_str(),
                                          exact_limit_level, r.Nm, r.b, r.level));
    compared(benchmark::RegisterBenchmark((std::string("closed_form_level/") + r.name).c_str(),
                                          closed_form_level, r.Nm, r.b, r.level));
  }
  // Once per (Nm, b): the request's name up to its level.
  std::set<std::string> pairs;
  for (const request& r : requests) {
    const std::string pair = std::string(r.name).substr(0, std::string(r.name).find("_CL"));
    if (!pairs.insert(pair).second) continue;
    compared(benchmark::RegisterBenchmark(("exact_three_levels/" + pair).c_str(),
                                          exact_three_levels, r.Nm, r.b));
    compared(benchmark::RegisterBenchmark(("closed_form_three_levels/" + pair).c_str(),
                                          closed_form_three_levels, r.Nm, r.b));
  }
  return true;
}();

}  // namespace
