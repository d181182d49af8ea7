// The Boost.Math policy of the exact solver and the translation of its
// errors: the solver calls only public functions, each with this policy, so
// that any error Boost finds reaches the caller as a standard exception:
// std::domain_error for an argument outside a function's domain, and
// std::range_error for a result outside the double range or a computation
// that did not converge (Boost's overflow, underflow, evaluation and
// rounding errors).
#pragma once

#include <boost/math/policies/error_handling.hpp>
#include <boost/math/policies/policy.hpp>
#include <stdexcept>
#include <string>

namespace exact {

/// Boost.Math policy for every call in the solver: every error throws, double kept double.
using solver_policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::throw_on_error>,
    boost::math::policies::pole_error<boost::math::policies::throw_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::throw_on_error>,
    boost::math::policies::underflow_error<boost::math::policies::throw_on_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>,
    boost::math::policies::rounding_error<boost::math::policies::throw_on_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::throw_on_error>,
    boost::math::policies::promote_double<false>>;

/// Runs `computation`, turning each Boost.Math error into std::domain_error
/// or std::range_error whose message starts with `context`.  The context
/// is a plain string so that a call that succeeds allocates nothing.
template <class F>
auto with_standard_errors(const char* context, F computation) -> decltype(computation()) {
  try {
    return computation();
  } catch (const std::domain_error& e) {
    throw std::domain_error(std::string(context) + ": " + e.what());
  } catch (const std::overflow_error& e) {
    throw std::range_error(std::string(context) + ": " + e.what());
  } catch (const std::underflow_error& e) {
    throw std::range_error(std::string(context) + ": " + e.what());
  } catch (const boost::math::evaluation_error& e) {
    throw std::range_error(std::string(context) + ": " + e.what());
  } catch (const boost::math::rounding_error& e) {
    throw std::range_error(std::string(context) + ": " + e.what());
  }
}

}  // namespace exact
