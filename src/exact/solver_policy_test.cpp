// The solver's policy: every kind of Boost.Math error goes to the project's
// handlers, and the solver computes in double.  The other calls' policies:
// Boost's default but for where its errors go.
#include "exact/solver_policy.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include "exact/math_policy.hpp"

namespace exact {
namespace {

namespace policies = boost::math::policies;

// Each check compares the policy's nested type with the exact handler type, so a kind switched to
// ignore_error, errno_on_error or Boost's throw_on_error fails here. Denormals are the one kind
// not sent to the handlers, and they are checked apart below.
TEST(SolverPolicy, EveryErrorGoesToTheProjectsHandlers) {
  EXPECT_TRUE((std::is_same_v<solver_policy::domain_error_type,
                              policies::domain_error<policies::user_error>>));
  EXPECT_TRUE(
      (std::is_same_v<solver_policy::pole_error_type, policies::pole_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<solver_policy::overflow_error_type,
                              policies::overflow_error<policies::user_error>>));
  // Underflow goes to the handlers here, while math_policy leaves it at Boost's default, so the
  // two policies differ on this kind.
  EXPECT_TRUE((std::is_same_v<solver_policy::underflow_error_type,
                              policies::underflow_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<solver_policy::evaluation_error_type,
                              policies::evaluation_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<solver_policy::rounding_error_type,
                              policies::rounding_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<solver_policy::indeterminate_result_error_type,
                              policies::indeterminate_result_error<policies::user_error>>));
  // A subnormal result is a result.
  EXPECT_TRUE((std::is_same_v<solver_policy::denorm_error_type,
                              policies::denorm_error<policies::ignore_error>>));
  // promote_double_type is a bool constant type, so a false value means double arguments are
  // evaluated in double rather than promoted to long double.
  EXPECT_FALSE(solver_policy::promote_double_type::value);
}

// Every setting but the five error handlings is Boost's default, so a call
// given math_policy computes what it computed under Boost's default policy.
template <class P>
void expect_boost_defaults_but_errors() {
  using boost_default = policies::policy<>;
  // The five redirected kinds are checked against user_error directly, and every other setting is
  // checked against policy<>'s own nested types below.
  EXPECT_TRUE((
      std::is_same_v<typename P::domain_error_type, policies::domain_error<policies::user_error>>));
  EXPECT_TRUE(
      (std::is_same_v<typename P::pole_error_type, policies::pole_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<typename P::overflow_error_type,
                              policies::overflow_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<typename P::evaluation_error_type,
                              policies::evaluation_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<typename P::rounding_error_type,
                              policies::rounding_error<policies::user_error>>));
  // Comparing with policy<>'s types rather than restating them keeps the test tied to Boost's
  // defaults as Boost defines them.
  EXPECT_TRUE(
      (std::is_same_v<typename P::underflow_error_type, boost_default::underflow_error_type>));
  EXPECT_TRUE((std::is_same_v<typename P::denorm_error_type, boost_default::denorm_error_type>));
  EXPECT_TRUE((std::is_same_v<typename P::indeterminate_result_error_type,
                              boost_default::indeterminate_result_error_type>));
  // The precision type and the series and root iteration caps decide how many digits and steps
  // Boost works to, so equal types mean the same arithmetic as the default policy.
  EXPECT_TRUE((std::is_same_v<typename P::precision_type, boost_default::precision_type>));
  EXPECT_TRUE((std::is_same_v<typename P::promote_float_type, boost_default::promote_float_type>));
  EXPECT_TRUE(
      (std::is_same_v<typename P::discrete_quantile_type, boost_default::discrete_quantile_type>));
  EXPECT_TRUE(
      (std::is_same_v<typename P::assert_undefined_type, boost_default::assert_undefined_type>));
  EXPECT_TRUE((std::is_same_v<typename P::max_series_iterations_type,
                              boost_default::max_series_iterations_type>));
  EXPECT_TRUE((std::is_same_v<typename P::max_root_iterations_type,
                              boost_default::max_root_iterations_type>));
}

// The helper leaves promote_double out so that math_policy_in_double can share it, which is why
// math_policy's promotion is checked here apart.
TEST(MathPolicy, IsBoostsDefaultButForWhereItsErrorsGo) {
  expect_boost_defaults_but_errors<math_policy>();
  EXPECT_TRUE(
      (std::is_same_v<math_policy::promote_double_type, policies::policy<>::promote_double_type>));
}

TEST(MathPolicy, InDoubleDiffersOnlyByKeepingDoubleDouble) {
  expect_boost_defaults_but_errors<math_policy_in_double>();
  EXPECT_FALSE(math_policy_in_double::promote_double_type::value);
}

}  // namespace
}  // namespace exact
