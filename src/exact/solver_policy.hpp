// The Boost.Math policy of the exact solver: every error Boost finds goes to
// the project's handlers (exact/error_policy.hpp), which throw it in the
// project's words where it is raised: std::domain_error for an argument
// outside a function's domain, std::range_error for a result outside the
// double range or a computation that did not converge.
#pragma once

#include <boost/math/policies/error_handling.hpp>
#include <boost/math/policies/policy.hpp>

namespace exact {

/// Boost.Math policy for every call in the solver: every error, underflow
/// included, goes to the project's handlers; double is kept double.
using solver_policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::user_error>,
    boost::math::policies::pole_error<boost::math::policies::user_error>,
    boost::math::policies::overflow_error<boost::math::policies::user_error>,
    boost::math::policies::underflow_error<boost::math::policies::user_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::user_error>,
    boost::math::policies::rounding_error<boost::math::policies::user_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::user_error>,
    boost::math::policies::promote_double<false>>;

}  // namespace exact
