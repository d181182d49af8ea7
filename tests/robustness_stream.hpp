// Drives the calculator with long or endless input through pipes, without
// keeping its output: what the robustness tests need to stream millions of
// requests or gigabytes of bytes and watch the process while it works.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"

namespace robustness {

/// What a streamed run left behind.
struct stream_result {
  std::size_t out_bytes = 0;      ///< bytes on standard output
  std::size_t results_seen = 0;   ///< occurrences of the 95.45 % label on standard output
  std::string out_tail;           ///< the last bytes of standard output
  std::string err;                ///< everything on standard error
  int exit_status = -1;           ///< exit status, or -1 when ended by a signal
  int signal_number = 0;          ///< the ending signal, or 0
  bool timed_out = false;         ///< the test's own time limit ended the run
  std::vector<long> rss_samples;  ///< resident memory of the child in kB, over time
};

/// Produces the next piece of input into `piece`; returns false when the
/// input ends (standard input is then closed).
using input_source = test_support::input_source;

/// Resident memory of process `pid` in kB, or -1 when it cannot be read.
inline long resident_kb(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(file);
  return kb;
}

/// Runs `argv` with environment `env` (the current one when empty), feeding
/// it from `source`, until it ends or `time_limit_ms` passes (then it is
/// killed with SIGKILL).  Samples the child's resident memory every
/// `sample_interval_ms` while it runs.
inline stream_result stream_program(const std::vector<std::string>& argv,
                                    const input_source& source, int time_limit_ms,
                                    int sample_interval_ms = 100,
                                    const std::vector<std::string>& env = {}) {
  static const std::string label = "95.45% = ";
  stream_result result;
  std::string carry;  // the end of the output read so far, for labels split across reads
  test_support::child_process child(test_support::program(argv, env));
  test_support::exchange_plan plan;
  plan.input = source;
  plan.out = [&](std::string_view chunk) {
    result.out_bytes += chunk.size();
    const std::string text = carry + std::string(chunk);
    for (std::size_t at = text.find(label); at != std::string::npos;
         at = text.find(label, at + label.size())) {
      if (at + label.size() > carry.size()) ++result.results_seen;
    }
    carry = text.size() > label.size() ? text.substr(text.size() - label.size() + 1) : text;
    result.out_tail += chunk;
    if (result.out_tail.size() > 8192) result.out_tail.erase(0, result.out_tail.size() - 4096);
  };
  plan.err = test_support::append_to(result.err);
  plan.deadline = test_support::deadline_in(time_limit_ms);
  plan.tick = [&] { result.rss_samples.push_back(resident_kb(child.pid())); };
  plan.tick_interval_ms = sample_interval_ms;
  const test_support::exchange_end end = child.exchange(plan);
  if (end == test_support::exchange_end::deadline) {
    result.timed_out = true;
    child.kill(SIGKILL);
  }
  const test_support::exit_outcome outcome = child.wait();
  result.exit_status = outcome.exit_status;
  result.signal_number = outcome.signal_number;
  return result;
}

}  // namespace robustness
