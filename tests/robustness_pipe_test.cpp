// The whole calculator fed random and hostile byte streams through pipes:
// whatever arrives, a run ends with status 1 and exactly one well-formed
// report and reads every request it can.  The streams that run for seconds
// are in robustness_stream_slow_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "robustness_checks.hpp"
#include "robustness_report.hpp"
#include "robustness_stream.hpp"
#include "support/child_process.hpp"

namespace {

using robustness::expect_one_report_and_status_1;
using robustness::run_of;

constexpr int run_time_limit_ms = 60000;

robustness::stream_result run_bytes(const std::string& input,
                                    int time_limit_ms = run_time_limit_ms) {
  return robustness::stream_program({EFFECT_LIMIT_BINARY}, test_support::text_input(input),
                                    time_limit_ms, 100, robustness::environment_without_commands());
}

// The work of a request grows with Nm, so random texts keep every run of
// letters and digits to three characters: Nm stays below 4096 in any radix,
// and ninety runs stay quick even under the sanitizers.
std::string with_short_numbers(const std::string& text) {
  std::string result;
  int run = 0;
  for (const char c : text) {
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    run = alphanumeric ? run + 1 : 0;
    if (run > 3) {
      result.push_back(' ');
      run = 1;
    }
    result.push_back(c);
  }
  return result;
}

std::string random_bytes(std::mt19937& rng, std::size_t length) {
  std::string bytes(length, '\0');
  for (char& c : bytes) c = char(rng() & 0xff);
  return bytes;
}

// Bytes drawn from everything the free-form scanner treats specially.
std::string random_value_text(std::mt19937& rng, std::size_t length) {
  static const std::string alphabet =
      std::string("0123456789 ,/*#+-.eEdD()'\"\t\r\n\n\n xX") + std::string(1, '\0') + "\x1a";
  std::string text(length, ' ');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}

// Valid requests with a few bytes changed, dropped or repeated.
std::string damaged_requests(std::mt19937& rng, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(rng() % 30) + " " + std::to_string(rng() % 20) + "." +
            std::to_string(rng() % 100) + "\n";
  }
  for (int edits = int(rng() % 8); edits > 0 && !text.empty(); --edits) {
    const std::size_t at = rng() % text.size();
    switch (rng() % 3) {
      case 0:
        text[at] = char(rng() & 0xff);
        break;
      case 1:
        text.erase(at, 1);
        break;
      default:
        text.insert(at, std::string(rng() % 300, text[at]));
    }
  }
  return text;
}

TEST(RobustnessThroughPipes, RandomStreamsEndWithOneReportAndStatus1) {
  std::mt19937 rng(20260101);
  for (int run = 0; run < 90; ++run) {
    std::string input;
    switch (run % 3) {
      case 0:
        input = random_bytes(rng, rng() % 4000);
        break;
      case 1:
        input = random_value_text(rng, rng() % 4000);
        break;
      default:
        input = damaged_requests(rng, 1 + int(rng() % 40));
    }
    const auto result = run_bytes(with_short_numbers(input));
    expect_one_report_and_status_1(result, "run " + std::to_string(run));
  }
}

// Streams with a known meaning give exactly the output of their plain form:
// nothing that could be read is lost, nothing extra is read.
TEST(RobustnessThroughPipes, HostileFormsOfReadableRequestsLoseNothing) {
  const struct {
    const char* name;
    std::string hostile;
    std::string plain;
  } cases[] = {
      {"10 MB of blanks before the values", run_of("", 10u << 20, ' ', "5 1\n"), "5 1\n"},
      {"10 MB of blanks between the values", run_of("5", 10u << 20, ' ', "1\n10 3\n"),
       "5 1\n10 3\n"},
      {"10 MB of leftover bytes after the values", run_of("5 1 ", 10u << 20, 'x', "\n10 3\n"),
       "5 1\n10 3\n"},
      {"100000 empty lines before the values", run_of("", 100000, '\n', "5 1\n"), "5 1\n"},
      {"CR LF line ends", "5 1\r\n10 3\r\n", "5 1\n10 3\n"},
      {"a last line without line end", "5 1\n10 3", "5 1\n10 3\n"},
      {"a NUL after an integer", std::string("5\0 1\n", 5), "5 1\n"},
      {"an end-of-file mark after an integer", "5\x1a 1\n", "5 1\n"},
  };
  for (const auto& c : cases) {
    const auto hostile = run_bytes(c.hostile);
    const auto plain = test_support::run_program({EFFECT_LIMIT_BINARY}, c.plain,
                                                 robustness::environment_without_commands());
    expect_one_report_and_status_1(hostile, c.name);
    EXPECT_EQ(hostile.out_tail, plain.out) << c.name;
    EXPECT_EQ(hostile.err, plain.err) << c.name;
  }
}

// Streams with no sensible reading still end with one report.
TEST(RobustnessThroughPipes, HostileStreamsEndWithOneReport) {
  std::string cr_only;
  for (int i = 0; i < 100000; ++i) cr_only += "5 1\r";
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"1 MB of NUL bytes", std::string(1u << 20, '\0')},
      {"NUL bytes in every line", std::string("\0\0\n5 \0\n1\0\0\n", 11)},
      {"end-of-file marks", "\x1a\n\x1a\x1a\x1a\n5 1\n"},
      {"an end-of-file mark at the start of a chunk", "5 1\n\x1a"},
      {"CR without LF, 100000 times", cr_only},
      {"one 10 MB integer", run_of("", 10u << 20, '7', " 1\n")},
      {"one 10 MB real", run_of("5 ", 10u << 20, '7', "\n")},
      {"a 10 MB parenthesised value never closed", run_of("(", 10u << 20, '1', "\n")},
      {"a 10 MB quoted value never closed", run_of("'", 10u << 20, 'q', "\n")},
      {"10 MB of commas", std::string(10u << 20, ',')},
      {"10 MB of slashes", std::string(10u << 20, '/')},
      {"10 MB of repeat marks", std::string(10u << 20, '*')},
      {"10 MB of tabs and CRs",
       [] {
         std::string s;
         for (int i = 0; i < (5 << 20); ++i) s += "\t\r";
         return s;
       }()},
      {"a repeat count ending each line",
       [] {
         std::string s;
         for (int i = 0; i < 10000; ++i) s += "2*\n";
         return s;
       }()},
      {"bytes from 0x80 up",
       [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += char(0x80 + i % 128);
         return s;
       }()},
  };
  for (const auto& c : cases) {
    expect_one_report_and_status_1(run_bytes(c.input), c.name);
  }
}

}  // namespace
