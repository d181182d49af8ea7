// The whole calculator through pipes: standard input and output are not a
// terminal, so input and output use separate console units.
#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "support/child_process.hpp"

namespace {

using test_support::run_program;

test_support::child_result run(const std::string& input) {
  return run_program({EFFECT_LIMIT_BINARY}, input);
}

TEST(DialogueThroughPipes, WholeRunEndsWithTheEndOfInputReport) {
  const auto result = run("0 0\n1,0\n");
  // The first result line continues the prompt's line, its leading blank
  // printed; the process end closes the last prompt's line.
  EXPECT_EQ(result.out, expected::banner() + expected::prompt +
                            expected::results(" ", "1.147907", "2.302585", "3.090043") +
                            expected::prompt +
                            expected::results(" ", "2.359784", "3.889720", "4.857821") +
                            expected::prompt + "\r\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(DialogueThroughPipes, EmptyInputEndsAtTheFirstPrompt) {
  const auto result = run("");
  EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_EQ(result.exit_status, 1);
}

TEST(DialogueThroughPipes, ReferenceRequests) {
  const struct {
    const char* input;
    const char* v68;
    const char* v90;
    const char* v95;
  } cases[] = {
      {"5 1", "5.873833", "8.275783", "9.675424"},  {"10 3", "9.293722", "12.407330", "14.163570"},
      {"3 10", "1.533362", "3.020329", "4.010453"}, {"0 5", "1.147907", "2.302585", "3.090043"},
      {"0 -0", "1.147907", "2.302585", "3.090043"},
  };
  for (const auto& c : cases) {
    const auto result = run(std::string(c.input) + "\n");
    EXPECT_EQ(result.out, expected::banner() + expected::prompt +
                              expected::results(" ", c.v68, c.v90, c.v95) + expected::prompt +
                              "\r\n")
        << c.input;
  }
}

TEST(DialogueThroughPipes, UnassignedValuesKeepThoseOfTheRequestBefore) {
  // "5 1" then only Nm (the slash ends the list): b stays 1.
  const auto a = run("5 1\n5/\n");
  const auto b = run("5 1\n5 1\n");
  EXPECT_EQ(a.out, b.out);
  // Only Nm on the first request: b is still 0.
  const auto c = run("1/\n");
  const auto d = run("1 0\n");
  EXPECT_EQ(c.out, d.out);
}

TEST(DialogueThroughPipes, NegativeInputIsAnInputErrorBeforeAnyResult) {
  const struct {
    const char* input;
    const char* report;
  } cases[] = {
      {"-1 0",
       "\r\nrun-time error F6505: READ(CON)\r\n- measured number of events must not be "
       "negative\r\n"},
      {"-1000 0",
       "\r\nrun-time error F6505: READ(CON)\r\n- measured number of events must not be "
       "negative\r\n"},
      {"-10 110",
       "\r\nrun-time error F6505: READ(CON)\r\n- measured number of events must not be "
       "negative\r\n"},
      {"1 -0.5", "\r\nrun-time error F6506: READ(CON)\r\n- background must not be negative\r\n"},
      {"0 -1e-30", "\r\nrun-time error F6506: READ(CON)\r\n- background must not be negative\r\n"},
  };
  for (const auto& c : cases) {
    const auto result = run(std::string(c.input) + "\n5 1\n");
    EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n") << c.input;
    EXPECT_EQ(result.err, c.report) << c.input;
    EXPECT_EQ(result.exit_status, 1) << c.input;
  }
}

// Where the single-precision sums leave the normal range, or a term would
// overflow, the exact limits are printed, rounded to single precision, and
// the requests after them are answered.  The digits are those of the exact
// limits for b as stored in single precision, computed once with 40- to
// 90-digit arithmetic (mpmath), rounded to single precision.
TEST(DialogueThroughPipes, RequestsSinglePrecisionCannotAnswerGetTheExactLimits) {
  const struct {
    const char* input;
    const char* v68;
    const char* v90;
    const char* v95;
  } cases[] = {
      {"10 200", "1.207804", "2.422352", "3.250425"},
      {"3 116", "1.177956", "2.362551", "3.170238"},
      {"10 130", "1.242236", "2.490837", "3.341806"},
      {"640 1200.59", "2.450632", "4.910049", "6.584073"},  // b = 1200.5899658203125
      {"91210 163810", "2.589995", "5.195212", "6.971869"},
      {"3 1e38", "1.147908", "2.302585", "3.090043"},
      {"100000000 0", "1.000048E+08", "1.000128E+08", "1.000169E+08"},
  };
  for (const auto& c : cases) {
    const auto result = run(std::string(c.input) + "\n5 1\n");
    EXPECT_EQ(result.out, expected::banner() + expected::prompt +
                              expected::results(" ", c.v68, c.v90, c.v95) + expected::prompt +
                              expected::results(" ", "5.873833", "8.275783", "9.675424") +
                              expected::prompt + "\r\n")
        << c.input;
    EXPECT_EQ(result.err, expected::end_of_input_report()) << c.input;
  }
}

}  // namespace
