// The safeguarded Halley search: its root where the bracket holds, and a
// std::range_error, never a bracket end, where it does not.
#include "exact/halley_root.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace exact {
namespace {

// log 2 - log(1 + t): decreasing, root 1, concave like the solver's forms.
value_and_derivatives log_form(double t) {
  const double u = 1.0 + t;
  return {std::log(2.0) - std::log1p(t), -1.0 / u, 1.0 / (u * u)};
}

TEST(HalleyRoot, FindsTheRootFromAnyGuessInsideTheBracket) {
  for (const double guess : {1e-300, 0.5, 0.999, 1.0, 3.0, 1e6, 1e300}) {
    // Within the two ulps the evaluation of log1p leaves.
    EXPECT_NEAR(halley_root(log_form, guess, 1e-300, 1e300, "test"), 1.0, 4.5e-16)
        << "guess " << guess;
  }
}

TEST(HalleyRoot, ARootOutsideTheBracketThrowsRangeError) {
  const struct { double lo, hi; } brackets[] = {{2.0, 10.0}, {1e-300, 0.5}, {1.5, 1.5}};
  for (const auto& b : brackets) {
    EXPECT_THROW(halley_root(log_form, b.lo, b.lo, b.hi, "test"), std::range_error)
        << "[" << b.lo << ", " << b.hi << "]";
  }
}

// A finish is asked once, after the first evaluation whose step does not
// settle, with that evaluation and the bracket it left; its answer ends the
// search, and without one the steps go on to the same root.
TEST(HalleyRoot, AFinishEndsTheSearchAfterTheFirstEvaluationOrLetsItGoOn) {
  int evaluations = 0;
  const auto counted = [&evaluations](double t) {
    ++evaluations;
    return log_form(t);
  };
  int asked = 0;
  const auto finish = [&asked](double t, const value_and_derivatives& v, double next, double lo,
                               double hi) -> std::optional<double> {
    ++asked;
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(v.value, log_form(3.0).value);
    EXPECT_TRUE(next > 0.0 && next < 3.0);
    EXPECT_EQ(lo, 1e-300);
    EXPECT_EQ(hi, 3.0);  // the value at 3 is negative: the root lies below
    return 1.0;
  };
  EXPECT_EQ(halley_root(counted, 3.0, 1e-300, 1e300, "test", finish), 1.0);
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(asked, 1);

  evaluations = 0;
  const auto declines = [&asked](double, const value_and_derivatives&, double, double, double) {
    ++asked;
    return std::optional<double>();
  };
  EXPECT_NEAR(halley_root(counted, 3.0, 1e-300, 1e300, "test", declines), 1.0, 4.5e-16);
  EXPECT_GT(evaluations, 1);
  EXPECT_EQ(asked, 2);
}

TEST(HalleyRoot, ANonNumberThrowsRangeError) {
  const auto nan_form = [](double) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return value_and_derivatives{nan, -1.0, 0.0};
  };
  try {
    halley_root(nan_form, 1.0, 0.0, 2.0, "exact_upper_limit");
    FAIL() << "no exception";
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "exact_upper_limit: the root search did not settle inside its bracket");
  }
}

}  // namespace
}  // namespace exact
