// The solver's policy: every kind of Boost.Math error goes to the project's
// handlers, and the solver computes in double.
#include "exact/solver_policy.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace exact {
namespace {

namespace policies = boost::math::policies;

TEST(SolverPolicy, EveryErrorGoesToTheProjectsHandlers) {
  EXPECT_TRUE((std::is_same_v<solver_policy::domain_error_type,
                              policies::domain_error<policies::user_error>>));
  EXPECT_TRUE(
      (std::is_same_v<solver_policy::pole_error_type, policies::pole_error<policies::user_error>>));
  EXPECT_TRUE((std::is_same_v<solver_policy::overflow_error_type,
                              policies::overflow_error<policies::user_error>>));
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
  EXPECT_FALSE(solver_policy::promote_double_type::value);
}

}  // namespace
}  // namespace exact
