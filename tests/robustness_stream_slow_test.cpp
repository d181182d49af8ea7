// The robustness tests that stream for seconds: a million requests, and
// endless input that only the test's own time limit ends.  Through pipes,
// each run keeps its memory flat however long the stream.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robustness_checks.hpp"
#include "robustness_report.hpp"
#include "robustness_stream.hpp"

namespace {

using robustness::expect_one_report_and_status_1;
using robustness::run_of;

// Growth of resident memory allowed over a long stream.  AddressSanitizer
// keeps freed blocks in a quarantine of up to 256 MB, so under it only a
// runaway is caught; the plain build holds the program to one megabyte.
constexpr long memory_slack_kb = EFFECT_LIMIT_SANITIZED ? 320 * 1024 : 1024;

// Memory after the first samples may not grow by more than `slack_kb`.
void expect_flat_memory(const std::vector<long>& samples, long slack_kb, const std::string& what) {
  ASSERT_GE(samples.size(), 4u) << what;
  const long settled = samples[samples.size() / 4];
  const long highest = *std::max_element(samples.begin() + long(samples.size() / 4), samples.end());
  EXPECT_LE(highest - settled, slack_kb)
      << what << ": resident memory rose from " << settled << " kB to " << highest << " kB";
}

TEST(RobustnessThroughPipes, AMillionSmallRequestsAreAllAnsweredInFlatMemory) {
  constexpr int requests = 1000000;
  static const char* const lines[] = {"0 0\n", "1 0.5\n", "2,1\n", "0 3\n"};
  int sent = 0;
  const auto result = robustness::stream_program(
      {EFFECT_LIMIT_BINARY},
      [&](std::string& piece) {
        if (sent == requests) return false;
        for (int i = 0; i < 4096 && sent < requests; ++i) piece += lines[sent++ % 4];
        return true;
      },
      600000, 200, robustness::environment_without_commands());
  expect_one_report_and_status_1(result, "a million requests");
  EXPECT_EQ(result.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of input\r\n");
  EXPECT_EQ(result.results_seen, std::size_t(requests));
  expect_flat_memory(result.rss_samples, memory_slack_kb, "a million requests");
}

// Input that never ends runs until the test's own time limit ends it; while
// it runs, memory stays flat, whether the stream holds no line end at all or
// requests without end.
TEST(RobustnessThroughPipes, EndlessStreamsRunInFlatMemoryUntilKilled) {
  const struct {
    const char* name;
    std::string unit;
    bool answers;
  } cases[] = {
      {"endless blanks without a line end", std::string(65536, ' '), false},
      {"an endless parenthesised value of blanks", run_of("(", 65535, ' '), false},
      {"endless requests",
       [] {
         std::string s;
         for (int i = 0; i < 8192; ++i) s += "0 0\n";
         return s;
       }(),
       true},
  };
  for (const auto& c : cases) {
    const auto result = robustness::stream_program(
        {EFFECT_LIMIT_BINARY},
        [&](std::string& piece) {
          piece = c.unit;
          return true;
        },
        4000, 100, robustness::environment_without_commands());
    EXPECT_TRUE(result.timed_out) << c.name;
    EXPECT_EQ(result.signal_number, SIGKILL) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    if (c.answers) {
      EXPECT_GT(result.results_seen, 1000u) << c.name;
    }
    expect_flat_memory(result.rss_samples, memory_slack_kb, c.name);
  }
}

}  // namespace
