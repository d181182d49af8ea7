// One request (the three confidence levels) by the literal limit path and by
// the calculator's, in the same run, with the ratio of their times; the
// largest counts by the calculator's path alone; and whole runs of the
// calculator on a file of requests.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "exact/exact_limit.hpp"
#include "library/legacy_answer.hpp"
#include "limit/limit_equation.hpp"
#include "limit/limit_state.hpp"
#include "limit/literal_limit.hpp"
#include "limit/upper_limit.hpp"

namespace {

// Floats, the confidence type both single-precision paths take.
constexpr float confidences[3] = {0.6827f, 0.90f, 0.9545f};

// Both paths pause at the same points; the benchmark does not wait there.
void no_pause(const char*, std::int32_t) {}

// Both paths start from an empty limit::thread_state; the three levels of one request then share
// whatever it gathers, so each timing covers one cold request.
void reference_request(std::int32_t Nm, float b) {
  limit::thread_state = {};
  for (const float confidence : confidences) {
    // The literal path takes (Nm, b, confidence, pause); the production path below takes the
    // equation and pause first.
    benchmark::DoNotOptimize(limit::upper_limit_literal(Nm, b, confidence, no_pause));
  }
}

// Every request starts cold: no kept sum, no log-factorial value.
void production_request(std::int32_t Nm, float b) {
  limit::thread_state = {};
  for (const float confidence : confidences) {
    // Same reset, same levels and same pause as reference_request, so the two timings differ only
    // in the search.
    benchmark::DoNotOptimize(
        limit::search_upper_limit(limit::limit_equation, no_pause, Nm, b, confidence));
  }
}

// A float background, the precision both single-precision paths work in.
struct request {
  std::int32_t Nm;
  float b;
};

std::string request_name(const request& r) {
  char name[64];
  // The name is a map key that pairs the reference and production runs in main; %g shortens large
  // values, so {10000000, 5e6} becomes "Nm=10000000/b=5e+06".
  std::snprintf(name, sizeof name, "Nm=%d/b=%g", r.Nm, double(r.b));
  return name;
}

// A whole run of the calculator on `input`, as a user would time it: the
// process's real time and peak memory.
struct child_run {
  // Stays -1 when the pipes could not be made, the input was not all written, or the child did not
  // exit normally.
  int status = -1;
  double seconds = 0.0;
  // Filled from rusage's ru_maxrss, which is in kilobytes on Linux.
  long peak_kib = 0;
  // Bytes from stdout and stderr together, since the child writes both into one pipe.
  std::size_t output_bytes = 0;
};
// Keyed by benchmark name; each iteration overwrites its entry, so only the last run is printed.
std::map<std::string, child_run> child_runs;

// Runs the calculator with `arguments`, feeding `input` from another thread
// (it may be far larger than a pipe holds) and counting what it writes.
child_run run_calculator(const std::vector<std::string>& arguments, const std::string& input) {
  int to_child[2];
  int from_child[2];
  // On failure the default child_run comes back with status -1.
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return {};
  std::vector<char*> argv;
  std::string program = EFFECT_LIMIT_BINARY;
  argv.push_back(program.data());
  // execv takes non-const char*, so argv points into these copies, which live until the function
  // returns.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  // execv needs a null-terminated argument list.
  argv.push_back(nullptr);
  // The clock starts before fork, so process creation counts in the real time.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  // In the child, stdin comes from to_child and both stdout and stderr go into from_child; exit
  // code 127 is left when execv fails.
  if (pid == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::dup2(from_child[1], 2);
    ::close(to_child[1]);
    ::close(from_child[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  bool written = true;
  // The input is written from another thread while this one reads: writing it all first could
  // block once the child stops reading because its own output pipe is full. Closing the write end
  // gives the child end of input.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = ::write(to_child[1], input.data() + done, input.size() - done);
      if (n <= 0) {
        written = false;
        break;
      }
      done += std::size_t(n);
    }
    ::close(to_child[1]);
  });
  child_run run;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(from_child[0], buffer, sizeof buffer)) > 0) run.output_bytes += std::size_t(n);
  ::close(from_child[0]);
  // The writer must finish before written is read below.
  writer.join();
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // Measured after the child has exited, so its shutdown counts in the time.
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = written && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

// `count` requests with Nm up to 10^4 and b up to 10^4, one a line.
std::string spread_requests(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[64];
    // Nm = i·7919 mod 10001 lies in [0, 10000] and b = (i·104729 mod 100000)/10 in [0, 9999.9];
    // for i = 1 the line is "7919 472.9". The 64-bit product keeps i·104729 from overflowing at i
    // = 10^6.
    std::snprintf(line, sizeof line, "%d %.1f\n", int(std::int64_t(i) * 7919 % 10001),
                  double(std::int64_t(i) * 104729 % 100000) / 10.0);
    text += line;
  }
  return text;
}

// Registers a whole run of the calculator, timed by its real time.
void register_process_run(const std::string& name, std::vector<std::string> arguments,
                          std::string input, int iterations) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [name, arguments, input](benchmark::State& state) {
                                 for (auto _ : state) {
                                   const child_run run = run_calculator(arguments, input);
                                   // With UseManualTime, the reported time is the child's wall
                                   // time, not this thread's clock.
                                   state.SetIterationTime(run.seconds);
                                   child_runs[name] = run;
                                 }
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(iterations);
}

// 50 requests at Nm = 10^5, b from 50,000 up in steps of 37.5.
std::string fifty_large_requests() {
  std::string text;
  for (int i = 0; i < 50; ++i) {
    char line[64];
    // i from 0 to 49 gives b from 50000.0 to 51837.5.
    std::snprintf(line, sizeof line, "100000 %.1f\n", 50000.0 + 37.5 * i);
    text += line;
  }
  return text;
}

// Keeps every run's real and CPU time per iteration, by registered name.
struct run_times {
  double real_seconds = 0.0;
  double cpu_seconds = 0.0;
  // The run's report label, empty unless the benchmark set one; "no answer" from closed_form_level
  // shows up here.
  std::string label;
};

// Records each run's times by name for main's summary tables, then passes the runs on to the
// normal console output.
class recording_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, run_times> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A repeated benchmark counts by its fastest repetition.
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      // Repeated benchmarks report only aggregates, of which just the minimum is kept; mean,
      // median and the rest are skipped, and single runs are taken as they come.
      if (run.run_type != Run::RT_Iteration && !fastest) continue;
      // The adjusted times are per iteration in the run's unit; dividing by the unit's multiplier
      // turns them into seconds, so 2.5 in milliseconds becomes 0.0025 s.
      const double multiplier = benchmark::GetTimeUnitMultiplier(run.time_unit);
      times[run.run_name.function_name] = {run.GetAdjustedRealTime() / multiplier,
                                           run.GetAdjustedCPUTime() / multiplier, run.report_label};
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// The exact solver's time per level beside Boost's closed form, by CPU
// time; the median over the requests with Nm <= 1e3 and the largest overall.
void print_exact_against_closed_form(const std::map<std::string, run_times>& times) {
  const std::string exact_prefix = "exact_limit_level/";
  std::vector<double> small_counts;
  double slowest = 0.0;
  double worst_ratio = 0.0;
  std::printf("\nExact limit per level against the closed form, CPU microseconds\n");
  std::printf("%-34s %10s %12s %8s\n", "request", "exact", "closed form", "ratio");
  for (const auto& [name, exact] : times) {
    // Keeps only names that begin with the prefix (rfind from position 0).
    if (name.rfind(exact_prefix, 0) != 0) continue;
    const std::string request = name.substr(exact_prefix.size());
    const auto closed = times.find("closed_form_level/" + request);
    const double exact_us = exact.cpu_seconds * 1e6;
    // A missing closed-form entry counts as 0, which makes that ratio infinite.
    const double closed_us = closed == times.end() ? 0.0 : closed->second.cpu_seconds * 1e6;
    const bool answered = closed != times.end() && closed->second.label.empty();
    std::printf("%-34s %10.3f %12.3f %8.2f%s\n", request.c_str(), exact_us, closed_us,
                exact_us / closed_us, answered ? "" : "  (closed form: no answer)");
    // Request names read "Nm<count>_...": counts up to 1e3 are written out
    // (Nm1..Nm100) or as Nm1e3.
    const std::string count = request.substr(2, request.find('_') - 2);
    // "Nm100_b50_CL0_9" yields "100" and is kept; "Nm1e4_..." holds an 'e' other than 1e3 and
    // "Nm2147483647" is too long, so both are left out.
    if (count == "1e3" || (count.find('e') == std::string::npos && count.size() <= 3)) {
      small_counts.push_back(exact_us);
    }
    slowest = std::max(slowest, exact_us);
    // Requests where the closed form gives no answer do not count toward the largest ratio.
    if (answered) worst_ratio = std::max(worst_ratio, exact_us / closed_us);
  }
  std::sort(small_counts.begin(), small_counts.end());
  if (!small_counts.empty()) {
    std::printf(
        "median for Nm <= 1e3: %.3f us; slowest: %.3f us; largest ratio where the "
        "closed form answers: %.2f\n",
        small_counts[small_counts.size() / 2], slowest, worst_ratio);
  }
  // The command line's default: three levels of one request together.
  const std::string three_prefix = "exact_three_levels/";
  double worst_three = 0.0;
  std::printf(
      "\nThree levels (68.27, 90, 95.45 %%) of one request together, CPU microseconds per "
      "level\n");
  std::printf("%-34s %10s %12s %8s\n", "request", "exact", "closed form", "ratio");
  for (const auto& [name, exact] : times) {
    if (name.rfind(three_prefix, 0) != 0) continue;
    const std::string request = name.substr(three_prefix.size());
    const auto closed = times.find("closed_form_three_levels/" + request);
    // The three-level runs time all three levels per iteration, so dividing by 3 gives a time per
    // level.
    const double exact_us = exact.cpu_seconds * 1e6 / 3.0;
    const double closed_us = closed == times.end() ? 0.0 : closed->second.cpu_seconds * 1e6 / 3.0;
    std::printf("%-34s %10.3f %12.3f %8.2f\n", request.c_str(), exact_us, closed_us,
                exact_us / closed_us);
    // Unlike the per-level table, this maximum includes requests the closed form does not answer.
    worst_three = std::max(worst_three, exact_us / closed_us);
  }
  std::printf("largest ratio (where the closed form has no answer too): %.2f\n", worst_three);
}

}  // namespace

int main(int argc, char** argv) {
  // At each of four counts, one request with no background and one with b = Nm / 2.
  const std::vector<request> compared = {
      {10, 0.0f},     {10, 5.0f},         {1000, 0.0f},    {1000, 500.0f},
      {100000, 0.0f}, {100000, 50000.0f}, {1000000, 0.0f}, {1000000, 500000.0f},
  };
  // Counts of 10^7 are registered only on the production path, for three iterations each.
  const std::vector<request> production_only = {{10000000, 0.0f}, {10000000, 5000000.0f}};
  // Where single precision overflows, the exact answer is given instead.
  const std::vector<request> answered_exactly = {{2147483647, 0.0f},
                                                 {2147483647, 2147483647.0f},
                                                 {100000000, 0.0f},
                                                 {100000000, 100000000.0f},
                                                 {65000000, 65000000.0f}};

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
  for (const request& r : answered_exactly) {
    benchmark::RegisterBenchmark(("legacy_answer/" + request_name(r)).c_str(),
                                 [r](benchmark::State& state) {
                                   for (auto _ : state) {
                                     // Cold caches, emptied outside the timing.
                                     state.PauseTiming();
                                     // The reset happens while timing is paused, unlike in
                                     // production_request, where it is inside the timed call.
                                     limit::thread_state = {};
                                     state.ResumeTiming();
                                     for (const float confidence : confidences) {
                                       benchmark::DoNotOptimize(library::legacy_answer(
                                           r.Nm, r.b, double(confidence), no_pause));
                                     }
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1000);
    // The same three levels answered exactly, for the legacy path to be held against.
    benchmark::RegisterBenchmark(("exact_answer/" + request_name(r)).c_str(), [r](benchmark::State&
                                                                                      state) {
      for (auto _ : state) {
        for (const float confidence : confidences) {
          // The exact path is called with the same three levels, widened to double, and without a
          // state reset.
          benchmark::DoNotOptimize(exact::exact_upper_limit(r.Nm, double(r.b), double(confidence)));
        }
      }
    })->Unit(benchmark::kMillisecond);
  }
  // No arguments, so the calculator reads its requests as a dialogue; each of these is a whole
  // process run, timed by wall clock.
  register_process_run("calculator_process/dialogue, 50 requests Nm=1e5", {},
                       fifty_large_requests(), 5);
  register_process_run("calculator_process/--legacy -f csv, 50 requests Nm=1e5",
                       {"--legacy", "-f", "csv"}, fifty_large_requests(), 5);
  register_process_run("calculator_process/-f csv, 1000 requests Nm<=1e4", {"-f", "csv"},
                       spread_requests(1000), 10);
  // The million-request run is timed once.
  register_process_run("calculator_process/-f csv, 1000000 requests Nm<=1e4", {"-f", "csv"},
                       spread_requests(1000000), 1);

  // Repetitions interleaved in random order unless the command line says otherwise.
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  const bool asked = std::any_of(arguments.begin(), arguments.end(), [](const char* a) {
    return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  });
  // The flag is inserted just after the program name, where Initialize parses it; a user's own
  // setting of it is left alone. The string lives to the end of main, as the pointer must.
  if (!asked) arguments.insert(arguments.begin() + 1, interleaving.data());
  // The count leaves out the trailing null pointer that ends the argument list.
  int count = int(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  recording_reporter reporter;
  // Every benchmark's times land in reporter.times as well as on the console.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nOne request (three levels), cold, real (CPU) seconds; %u cores\n",
              std::thread::hardware_concurrency());
  std::printf("%-20s %24s %24s %16s\n", "request", "reference", "production", "ratio");
  for (const request& r : compared) {
    const std::string name = request_name(r);
    const auto ref = reporter.times.find("reference/" + name);
    const auto prod = reporter.times.find("production/" + name);
    // Benchmarks left out by a --benchmark_filter have no entry and are skipped.
    if (ref == reporter.times.end() || prod == reporter.times.end()) continue;
    const run_times& a = ref->second;
    const run_times& b = prod->second;
    // Ratios are reference over production, so 12.0x means production was twelve times faster.
    std::printf("%-20s %11.6f (%10.6f) %11.6f (%10.6f) %6.1fx (%6.1fx)\n", name.c_str(),
                a.real_seconds, a.cpu_seconds, b.real_seconds, b.cpu_seconds,
                a.real_seconds / b.real_seconds, a.cpu_seconds / b.cpu_seconds);
  }
  for (const request& r : production_only) {
    const auto prod = reporter.times.find("production/" + request_name(r));
    if (prod == reporter.times.end()) continue;
    // "-" fills the reference column, since these counts have no literal run.
    std::printf("%-20s %24s %11.6f (%10.6f)\n", request_name(r).c_str(), "-",
                prod->second.real_seconds, prod->second.cpu_seconds);
  }
  print_exact_against_closed_form(reporter.times);
  // std::map prints the process runs in name order.
  for (const auto& [name, run] : child_runs) {
    std::printf("%s: last run %.3f s, exit status %d, peak resident %ld KiB, %zu bytes out\n",
                name.c_str(), run.seconds, run.status, run.peak_kib, run.output_bytes);
  }
  return 0;
}
