// The Boost.Math policies of the project's calls outside the solver.  Every
// call names one of these (or solver_policy) explicitly, so no object of the
// project instantiates Boost.Math with its default policy<>: a program that
// links the library and uses Boost.Math itself keeps Boost's own default, and
// the two never share a mangled name with different bodies.
#pragma once

#include <boost/math/policies/error_handling.hpp>
#include <boost/math/policies/policy.hpp>

#include "exact/error_policy.hpp"

namespace exact {

/// Boost's default policy but for where its errors go: domain, pole,
/// overflow, evaluation and rounding errors to the project's handlers
/// (exact/error_policy.hpp).  Underflow, denormals, indeterminate results,
/// the promotion of double to long double, the discrete quantiles and the
/// digits keep Boost's defaults, so every result keeps its bits.
using math_policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::user_error>,
    boost::math::policies::pole_error<boost::math::policies::user_error>,
    boost::math::policies::overflow_error<boost::math::policies::user_error>,
    boost::math::policies::evaluation_error<boost::math::policies::user_error>,
    boost::math::policies::rounding_error<boost::math::policies::user_error>>;

/// math_policy computing in double: no promotion to long double.
using math_policy_in_double = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::user_error>,
    boost::math::policies::pole_error<boost::math::policies::user_error>,
    boost::math::policies::overflow_error<boost::math::policies::user_error>,
    boost::math::policies::evaluation_error<boost::math::policies::user_error>,
    boost::math::policies::rounding_error<boost::math::policies::user_error>,
    boost::math::policies::promote_double<false>>;

/// f(), for a Boost.Math call that iterates with a tool taking no policy:
/// Boost 1.74's Newton and Halley iterations (the latter inside gamma_p_inv
/// and gamma_q_inv) raise their failures with Boost's default policy, as
/// boost::math::evaluation_error with Boost's text.  That failure is thrown
/// again as the project's, with the name `function` Boost would have given
/// the handlers.
template <class F>
auto with_iteration_failures_rethrown(const char* function, F f) -> decltype(f()) {
  try {
    return f();
  } catch (const boost::math::evaluation_error&) {
    throw_math_failure(math_failure::evaluation, function);
  }
}

}  // namespace exact
