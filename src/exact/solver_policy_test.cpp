// Every kind of Boost.Math error the solver's policy can raise reaches the
// caller as std::domain_error or std::range_error, through real calls.
#include "exact/solver_policy.hpp"

#include <gtest/gtest.h>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <boost/math/special_functions/round.hpp>
#include <stdexcept>
#include <string>

namespace exact {
namespace {

template <class F>
std::string domain_message(F f) {
  try {
    with_standard_errors("solver", f);
  } catch (const std::domain_error& e) {
    return e.what();
  }
  return "(no domain_error)";
}

template <class F>
std::string range_message(F f) {
  try {
    with_standard_errors("solver", f);
  } catch (const std::range_error& e) {
    return e.what();
  }
  return "(no range_error)";
}

TEST(SolverPolicy, DomainErrorsStayDomainErrors) {
  const solver_policy policy;
  // The message starts with the solver's context, then Boost's own text.
  EXPECT_EQ(domain_message([&] {
              return boost::math::gamma_q(-1.0, 1.0, policy);
            }).rfind("solver: Error in function boost::math::", 0),
            0u);
  EXPECT_NE(domain_message([&] { return boost::math::log1pmx(-2.0, policy); }),
            "(no domain_error)");
  EXPECT_NE(domain_message([&] { return boost::math::erfc_inv(3.0, policy); }),
            "(no domain_error)");
}

TEST(SolverPolicy, OverflowUnderflowEvaluationAndRoundingBecomeRangeErrors) {
  const solver_policy policy;
  EXPECT_EQ(range_message([&] {
              return boost::math::tgamma(200.0, policy);
            }).rfind("solver: Error in function boost::math::", 0),
            0u);
  // The pole of log1pmx at -1 and of erfc_inv at 0 are overflows too.
  EXPECT_NE(range_message([&] { return boost::math::log1pmx(-1.0, policy); }), "(no range_error)");
  EXPECT_NE(range_message([&] { return boost::math::erfc_inv(0.0, policy); }), "(no range_error)");
  EXPECT_NE(range_message([&] { return boost::math::gamma_p(1000.0, 1e-300, policy); }),
            "(no range_error)");
  EXPECT_NE(range_message([&] {
              return boost::math::policies::raise_evaluation_error<double>(
                  "f", "no convergence at %1%", 1.0, policy);
            }),
            "(no range_error)");
  EXPECT_NE(range_message([&] { return boost::math::iround(1e300, policy); }), "(no range_error)");
}

}  // namespace
}  // namespace exact
