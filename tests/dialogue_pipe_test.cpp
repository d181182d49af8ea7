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
      {"5 1", "5.873833", "8.275783", "9.675424"},
      {"10 3", "9.293722", "12.407330", "14.163570"},
      {"3 10", "1.533362", "3.020329", "4.010453"},
      {"0 -5", "1.147907", "2.302585", "3.090043"},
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

TEST(DialogueThroughPipes, FloatingPointReportEndsTheRequestBeforeAnyResult) {
  const struct {
    const char* input;
    const char* report;
  } cases[] = {
      {"-1 0", "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
      {"-1000 0", "\r\nrun-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n"},
      {"10 200", "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
      {"-10 110", "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
  };
  for (const auto& c : cases) {
    const auto result = run(std::string(c.input) + "\n");
    EXPECT_EQ(result.out, expected::banner() + expected::prompt + "\r\n") << c.input;
    EXPECT_EQ(result.err, c.report) << c.input;
    EXPECT_EQ(result.exit_status, 1) << c.input;
  }
}

TEST(DialogueThroughPipes, LargeBackgroundStillSucceedsWhileItsSumIsPositive) {
  const auto result = run("10 130\n");
  EXPECT_EQ(result.err, expected::end_of_input_report());
  EXPECT_NE(result.out.find(expected::label95), std::string::npos);
}

}  // namespace
