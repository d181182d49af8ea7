// The exact solver: time per confidence level (one call per iteration) for
// representative requests.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "exact/exact_limit.hpp"

namespace {

void exact_limit_level(benchmark::State& state, std::int64_t Nm, double b, double level) {
  for (auto _ : state) benchmark::DoNotOptimize(exact::exact_upper_limit(Nm, b, level));
}

// Small counts to the largest, far above the count's bulk, and the lowest
// level.
struct request {
  const char* name;
  std::int64_t Nm;
  double b;
  double level;
};
constexpr request requests[] = {
    {"Nm3_b10_CL0_6827", 3, 10.0, 0.6827},
    {"Nm10_b3_CL0_9545", 10, 3.0, 0.9545},
    {"Nm1e4_b5e3_CL0_6827", 10000, 5e3, 0.6827},
    {"Nm1e4_b5e3_CL0_9545", 10000, 5e3, 0.9545},
    {"Nm1e7_b1e7_CL0_6827", 10000000, 1e7, 0.6827},
    {"Nm1e7_b0_CL0_90", 10000000, 0.0, 0.90},
    {"Nm2147483647_b0_CL0_6827", 2147483647, 0.0, 0.6827},
    {"Nm2147483647_b2_2e9_CL0_9545", 2147483647, 2.2e9, 0.9545},
    {"Nm10_b1e6_CL0_6827", 10, 1e6, 0.6827},
    {"Nm10_b1e12_CL0_9545", 10, 1e12, 0.9545},
    {"Nm1e4_b5e3_CL1e_6", 10000, 5e3, 1e-6},
    {"Nm1e7_b1e7_CL1e_6", 10000000, 1e7, 1e-6},
    {"Nm10_b1e6_CL1e_6", 10, 1e6, 1e-6},
    {"Nm2147483647_b0_CL1e_6", 2147483647, 0.0, 1e-6},
};

// main, in limit_bench.cpp, runs what is registered before it starts.
const bool registered = [] {
  for (const request& r : requests) {
    benchmark::RegisterBenchmark((std::string("exact_limit_level/") + r.name).c_str(),
                                 exact_limit_level, r.Nm, r.b, r.level)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
