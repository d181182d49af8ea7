// The Boost.Math policy of the exact solver: no error throws, sets errno or
// prints; each is answered by the function's natural limit (0, infinity or
// NaN), which the solver's callers of Boost are written to tolerate.
#pragma once

#include <boost/math/policies/policy.hpp>

namespace exact {

/// Boost.Math policy for every call in the solver: errors ignored, double kept double.
using no_throw_policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::ignore_error>,
    boost::math::policies::promote_double<false>>;

}  // namespace exact
