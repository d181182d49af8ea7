// One request (the three confidence levels) by the literal limit path and by
// the calculator's, in the same run, with the ratio of their times; and the
// largest counts by the calculator's path alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console/pause.hpp"
#include "limit/limit_equation.hpp"
#include "limit/log_factorial_table.hpp"
#include "limit/reference_limit.hpp"
#include "limit/sum_memo.hpp"
#include "limit/upper_limit.hpp"
#include "runtime/floating_point.hpp"

namespace {

constexpr float confidences[3] = {0.6827f, 0.90f, 0.9545f};

// Both paths pause at the same points; the benchmark does not wait there.
void no_pause(const char*, std::int32_t) {}

void reference_request(std::int32_t Nm, float b) {
  for (const float confidence : confidences) {
    benchmark::DoNotOptimize(limit::upper_limit_reference(Nm, b, confidence, no_pause));
  }
}

// Every request starts cold: no kept sum, no log-factorial value.
void production_request(std::int32_t Nm, float b) {
  limit::forget_sum_memo();
  limit::clear_log_factorial_table();
  for (const float confidence : confidences) {
    benchmark::DoNotOptimize(
        limit::search_upper_limit(limit::limit_equation, no_pause, Nm, b, confidence));
  }
}

struct request {
  std::int32_t Nm;
  float b;
};

std::string request_name(const request& r) {
  char name[64];
  std::snprintf(name, sizeof name, "Nm=%d/b=%g", r.Nm, double(r.b));
  return name;
}

// A request that may end in a report runs in a child with the traps of a
// real run; the child's output, status, time and peak memory are kept.
struct child_run {
  std::string output;
  int status = -1;
  double seconds = 0.0;
  long peak_kib = 0;
};
std::map<std::string, child_run> child_runs;

child_run run_in_trapping_child(const request& r) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    runtime::floating_point_setup();
    for (const float confidence : confidences) {
      const float limit = limit::upper_limit(r.Nm, r.b, confidence, console::pause_prompt);
      std::printf("limit %.9g\n", double(limit));
      std::fflush(stdout);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  child_run run;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(n));
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.peak_kib = usage.ru_maxrss;
  return run;
}

// Keeps every run's real and CPU time per iteration, by registered name.
struct run_times {
  double real_seconds = 0.0;
  double cpu_seconds = 0.0;
};

class recording_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, run_times> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double multiplier = benchmark::GetTimeUnitMultiplier(run.time_unit);
      times[run.run_name.function_name] = {run.GetAdjustedRealTime() / multiplier,
                                           run.GetAdjustedCPUTime() / multiplier};
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<request> compared = {
      {10, 0.0f},     {10, 5.0f},         {1000, 0.0f},    {1000, 500.0f},
      {100000, 0.0f}, {100000, 50000.0f}, {1000000, 0.0f}, {1000000, 500000.0f},
  };
  const std::vector<request> production_only = {{10000000, 0.0f}, {10000000, 5000000.0f}};
  const std::vector<request> trapping = {{2147483647, 0.0f}};

  for (const request& r : compared) {
    auto* reference = benchmark::RegisterBenchmark(("reference/" + request_name(r)).c_str(),
                                                   [r](benchmark::State& state) {
                                                     for (auto _ : state)
                                                       reference_request(r.Nm, r.b);
                                                   });
    auto* production = benchmark::RegisterBenchmark(("production/" + request_name(r)).c_str(),
                                                    [r](benchmark::State& state) {
                                                      for (auto _ : state)
                                                        production_request(r.Nm, r.b);
                                                    });
    reference->Unit(benchmark::kMillisecond);
    production->Unit(benchmark::kMillisecond);
    // The literal path takes seconds per request from 10^5 on.
    if (r.Nm >= 100000) reference->Iterations(1);
  }
  for (const request& r : production_only) {
    benchmark::RegisterBenchmark(("production/" + request_name(r)).c_str(),
                                 [r](benchmark::State& state) {
                                   for (auto _ : state) production_request(r.Nm, r.b);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  for (const request& r : trapping) {
    const std::string name = "production_child/" + request_name(r);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [r, name](benchmark::State& state) {
                                   for (auto _ : state) {
                                     const child_run run = run_in_trapping_child(r);
                                     state.SetIterationTime(run.seconds);
                                     child_runs[name] = run;
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
  }

  benchmark::Initialize(&argc, argv);
  recording_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nOne request (three levels), cold, real (CPU) seconds; %u cores\n",
              std::thread::hardware_concurrency());
  std::printf("%-20s %24s %24s %16s\n", "request", "reference", "production", "ratio");
  for (const request& r : compared) {
    const std::string name = request_name(r);
    const auto ref = reporter.times.find("reference/" + name);
    const auto prod = reporter.times.find("production/" + name);
    if (ref == reporter.times.end() || prod == reporter.times.end()) continue;
    const run_times& a = ref->second;
    const run_times& b = prod->second;
    std::printf("%-20s %11.6f (%10.6f) %11.6f (%10.6f) %6.1fx (%6.1fx)\n", name.c_str(),
                a.real_seconds, a.cpu_seconds, b.real_seconds, b.cpu_seconds,
                a.real_seconds / b.real_seconds, a.cpu_seconds / b.cpu_seconds);
  }
  for (const request& r : production_only) {
    const auto prod = reporter.times.find("production/" + request_name(r));
    if (prod == reporter.times.end()) continue;
    std::printf("%-20s %24s %11.6f (%10.6f)\n", request_name(r).c_str(), "-",
                prod->second.real_seconds, prod->second.cpu_seconds);
  }
  for (const auto& [name, run] : child_runs) {
    std::printf("%s: %.3f s, exit status %d, peak resident %ld KiB, output:\n%s\n", name.c_str(),
                run.seconds, run.status, run.peak_kib, run.output.c_str());
  }
  return 0;
}
