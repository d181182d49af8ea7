// The floating-point trap, checked by the reports it ends the process with,
// and the masked section that lets a conversion overflow on purpose.
#include "runtime/floating_point.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/child_process.hpp"

namespace runtime {
namespace {

using test_support::run_in_child;

std::string math_report(const std::string& number, const std::string& text) {
  return "\r\nrun-time error M" + number + ": MATH\r\n- " + text + "\r\n";
}

// A computation the trap ends with a MATH report.
struct reporting_case {
  const char* what;
  void (*body)();
  std::string expected;
};

TEST(FloatingPointTrap, ArithmeticExceptionsAreReported) {
  // Volatile operands and results keep the compiler from folding or dropping
  // the arithmetic under test.
  const reporting_case cases[] = {
      {"float overflow",
       [] {
         volatile double big = 1e300;
         volatile float f = float(big);
         (void)f;
       },
       math_report("6104", "floating-point error: overflow")},
      {"double overflow",
       [] {
         volatile double big = 1e300;
         volatile double d = big * big;
         (void)d;
       },
       math_report("6104", "floating-point error: overflow")},
      {"1/0",
       [] {
         volatile double zero = 0.0;
         volatile double d = 1.0 / zero;
         (void)d;
       },
       math_report("6103", "floating-point error: divide by zero")},
      {"0/0",
       [] {
         volatile double zero = 0.0;
         volatile double d = zero / zero;
         (void)d;
       },
       math_report("6101", "floating-point error: invalid")},
  };
  for (const reporting_case& c : cases) {
    const auto result = run_in_child([&] {
      floating_point_setup();
      c.body();
    });
    EXPECT_EQ(result.err, c.expected) << c.what;
    EXPECT_EQ(result.exit_status, 1) << c.what;
  }
}

TEST(FloatingPointTrap, UnderflowAndSubnormalsPassSilently) {
  const auto result = run_in_child([] {
    floating_point_setup();
    volatile double tiny = 1e-300;
    const float f = float(tiny * 1e-10);    // below the single range: 0
    const float g = float(double(1e-40f));  // a single-precision subnormal
    volatile float sink = f + g * 0.5f;
    (void)sink;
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
    floating_point_setup();
    divide_by_zero();
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.signal_number, SIGFPE);
}

TEST(MaskedFloatingPoint, AnOverflowInsideIsNoReportAndTheTrapIsBackAfter) {
  const auto result = run_in_child([] {
    floating_point_setup();
    volatile double big = 1e300;
    bool infinite;
    {
      const masked_floating_point masked;
      volatile double d = big * big;
      infinite = d > 1e308;
    }
    if (!infinite) ::_exit(2);
    // No flag is left pending, and the trap is armed again.
    volatile double d = big * big;
    (void)d;
    ::_exit(3);
  });
  EXPECT_EQ(result.err, math_report("6104", "floating-point error: overflow"));
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace runtime
