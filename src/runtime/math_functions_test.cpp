// The math functions and the floating-point trap, checked by the reports
// they end the process with.
#include "runtime/math_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>

#include "runtime/floating_point.hpp"
#include "support/child_process.hpp"

namespace {

using test_support::run_in_child;

std::string math_report(const std::string& number, const std::string& text) {
  return "\r\nrun-time error M" + number + ": MATH\r\n- " + text + "\r\n";
}

// Keeps the compiler from folding or dropping the arithmetic under test.
volatile double sink;
volatile float float_sink;
volatile double zero = 0.0;
volatile double hundred = 100.0;

// A computation that ends the process with a MATH report.
struct reporting_case {
  const char* what;
  void (*body)();
  std::string expected;
};

// Runs each case with the traps on and checks its report and status.
template <std::size_t N>
void expect_reports(const reporting_case (&cases)[N]) {
  for (const reporting_case& c : cases) {
    const auto result = run_in_child([&] {
      runtime::floating_point_setup();
      c.body();
    });
    EXPECT_EQ(result.err, c.expected) << c.what;
    EXPECT_EQ(result.exit_status, 1) << c.what;
  }
}

TEST(MathFunctions, ErrorsAreReportedWithTheFunctionName) {
  const reporting_case cases[] = {
      {"log(0)", [] { sink = math_log(zero); }, math_report("6202", "log: SING error")},
      {"log(-1)", [] { sink = math_log(-1.0); }, math_report("6201", "log: DOMAIN error")},
      {"log(-inf)", [] { sink = math_log(-HUGE_VAL); }, math_report("6201", "log: DOMAIN error")},
      {"exp(710)", [] { sink = math_exp(710.0); }, math_report("6203", "exp: OVERFLOW error")},
      {"pow(-8, 0.5)", [] { sink = math_pow(-8.0, 0.5); }, math_report("6201", "**: DOMAIN error")},
      {"pow(0, -1)", [] { sink = math_pow(zero, -1.0); }, math_report("6202", "**: SING error")},
      {"pow(10, 400)", [] { sink = math_pow(10.0, 400.0); },
       math_report("6203", "**: OVERFLOW error")},
  };
  expect_reports(cases);
}

TEST(MathFunctions, UnderflowAndLargeFiniteResultsAreNotErrors) {
  const auto result = run_in_child([] {
    runtime::floating_point_setup();
    const double tiny = math_exp(-1000.0);
    const double small = math_exp(-745.0);  // a subnormal double
    const double big = math_exp(100.0);
    const double p = math_pow(3.0, 7.0);
    const bool ok = tiny == 0.0 && float(tiny) == 0.0f && small > 0.0 && small < 1e-300 &&
                    std::fabs(big / 2.6881171418161356e43 - 1.0) < 1e-15 && p == 2187.0 &&
                    math_log(1.0) == 0.0;
    ::_exit(ok ? 0 : 2);
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(FloatingPointTrap, ArithmeticExceptionsAreReported) {
  const reporting_case cases[] = {
      {"float overflow", [] { float_sink = float(math_exp(hundred)); },
       math_report("6104", "floating-point error: overflow")},
      {"1/0", [] { sink = 1.0 / zero; },
       math_report("6103", "floating-point error: divide by zero")},
      {"0/0", [] { sink = zero / zero; }, math_report("6101", "floating-point error: invalid")},
      // An overflow just before a math call is the arithmetic's, not the function's.
      {"overflow then exp",
       [] { sink = math_exp(1e300 * hundred * hundred * hundred * hundred * hundred); },
       math_report("6104", "floating-point error: overflow")},
  };
  expect_reports(cases);
}

TEST(FloatingPointTrap, UnderflowAndSubnormalsPassSilently) {
  const auto result = run_in_child([] {
    runtime::floating_point_setup();
    volatile double tiny = 1e-300;
    const float f = float(tiny * 1e-10);    // below the single range: 0
    const float g = float(double(1e-40f));  // a single-precision subnormal
    float_sink = f + g * 0.5f;
    ::_exit(f == 0.0f && g > 0.0f ? 0 : 2);
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// A real integer division fault, also in a build that checks for undefined behaviour.
__attribute__((no_sanitize("undefined"))) void divide_by_zero() {
  volatile int divisor = 0;
  volatile int dividend = 7;
  // cppcheck-suppress zerodiv
  volatile int quotient = dividend / divisor;  // NOLINT(clang-analyzer-core.DivideZero)
  (void)quotient;
}

TEST(FloatingPointTrap, IntegerDivisionFaultIsLeftToTheDefaultAction) {
  // Not a floating-point error: no report, the process ends by SIGFPE's default action.
  const auto result = run_in_child([] {
    runtime::floating_point_setup();
    divide_by_zero();
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.signal_number, SIGFPE);
}

}  // namespace
