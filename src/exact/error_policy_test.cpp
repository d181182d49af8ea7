// Boost.Math's errors reach the caller in the project's words: each kind of
// error the handlers receive, each function name they describe, and real
// calls that raise them under the project's math_policy (double promoted to
// long double) and under the solver's.
#include "exact/error_policy.hpp"

#include <gtest/gtest.h>

#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/round.hpp>
#include <boost/math/tools/roots.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "exact/math_policy.hpp"
#include "exact/solver_policy.hpp"

namespace exact {
namespace {

// The outcomes thrown_by tells apart: std::domain_error and std::range_error separately, because
// throw_math_failure chooses between those two by the kind of error, `other` for any other
// std::exception, and `none` when the call returns.
enum class thrown { domain_error, range_error, other, none };

// The type and message of what `f` throws.
std::pair<thrown, std::string> thrown_by(const std::function<void()>& f) {
  // The two specific handlers come before std::exception, which would otherwise catch both of
  // them, so a domain or range error is never reported as `other`.
  try {
    f();
  } catch (const std::domain_error& e) {
    return {thrown::domain_error, e.what()};
  } catch (const std::range_error& e) {
    return {thrown::range_error, e.what()};
  } catch (const std::exception& e) {
    return {thrown::other, e.what()};
  }
  // A call that returns normally gives `none` and an empty message, so any case that expects a
  // throw fails on both its type and its message.
  return {thrown::none, ""};
}

// Checks that none of Boost's own text survives in a message: a name from its namespace, its
// default message prefix, or the %1% placeholder it uses for the type name.
void expect_no_boost_text(const std::string& message) {
  EXPECT_EQ(message.find("boost"), std::string::npos) << message;
  EXPECT_EQ(message.find("Error in function"), std::string::npos) << message;
  EXPECT_EQ(message.find("%1%"), std::string::npos) << message;
}

// Calls throw_math_failure directly with one Boost-style name for every kind, so each message and
// exception type is checked even for kinds that no real call below raises.
TEST(ErrorPolicy, EachKindOfErrorHasTheProjectsMessageAndType) {
  const char* gamma_q = "boost::math::gamma_q<%1%>(%1%, %1%)";
  const struct {
    math_failure kind;
    thrown type;
    const char* message;
  } cases[] = {
      {math_failure::domain, thrown::domain_error,
       "effect_limit: the computation needs the incomplete gamma function outside its domain"},
      {math_failure::pole, thrown::domain_error,
       "effect_limit: the computation needs the incomplete gamma function at one of its poles"},
      {math_failure::overflow, thrown::range_error,
       "effect_limit: the incomplete gamma function overflows the double range"},
      {math_failure::underflow, thrown::range_error,
       "effect_limit: the incomplete gamma function underflows the double range"},
      {math_failure::evaluation, thrown::range_error,
       "effect_limit: the incomplete gamma function did not converge"},
      {math_failure::rounding, thrown::range_error,
       "effect_limit: the incomplete gamma function gave a value beyond the integer range"},
      {math_failure::indeterminate, thrown::domain_error,
       "effect_limit: the incomplete gamma function has no defined value here"},
  };
  // Each case checks the message builder on its own and then the thrown exception: domain, pole
  // and indeterminate must give std::domain_error, and the other four std::range_error.
  for (const auto& c : cases) {
    EXPECT_EQ(math_failure_message(c.kind, gamma_q), c.message);
    const auto [type, message] = thrown_by([&] { throw_math_failure(c.kind, gamma_q); });
    EXPECT_EQ(type, c.type) << c.message;
    EXPECT_EQ(message, c.message);
  }
}

// The names exercise the first-match order of the table: "gamma_q_inv" must not stop at "gamma_q",
// and "lgamma" must not stop at "gamma". Two-argument tgamma, with or without a space, contains
// "tgamma<%1%>(%1%," but one-argument tgamma does not. log1pmx is caught by "log1p", gauss_kronrod
// by "quadrature" and ibeta by "beta".
TEST(ErrorPolicy, BoostsFunctionNamesAreDescribedInTheProjectsWords) {
  const struct {
    const char* function;
    const char* description;
  } cases[] = {
      {"boost::math::gamma_q<%1%>(%1%, %1%)", "the incomplete gamma function"},
      {"boost::math::gamma_p<%1%>(%1%, %1%)", "the incomplete gamma function"},
      {"boost::math::tgamma<%1%>(%1%,%1%)", "the incomplete gamma function"},
      {"boost::math::tgamma<%1%>(%1%, %1%)", "the incomplete gamma function"},
      {"boost::math::detail::lower_gamma_series<%1%>(%1%)", "the incomplete gamma function"},
      {"exact::gamma_tails_at", "the incomplete gamma function"},
      {"boost::math::gamma_q_inv<%1%>(%1%, %1%)", "the inverse of the incomplete gamma function"},
      {"boost::math::gamma_p_derivative<%1%>(%1%, %1%)", "the gamma density"},
      {"boost::math::tgamma<%1%>(%1%)", "the gamma function"},
      {"boost::math::lgamma<%1%>(%1%)", "the logarithm of the gamma function"},
      {"boost::math::cdf(const negative_binomial_distribution<%1%>&, %1%)",
       "the negative binomial distribution"},
      {"boost::math::ibeta<%1%>(%1%, %1%, %1%)", "the incomplete beta function"},
      {"boost::math::erfc<%1%>(%1%, %1%)", "the complementary error function"},
      {"boost::math::erfc_inv<%1%>(%1%, %1%)", "the inverse of the complementary error function"},
      {"boost::math::erf<%1%>(%1%)", "the error function"},
      {"boost::math::log1pmx<%1%>(%1%)", "the logarithm of 1 + x"},
      {"tanh_sinh<%1%>::integrate", "a numerical integration"},
      {"boost::math::quadrature::exp_sinh<%1%>::integrate", "a numerical integration"},
      {"boost::math::quadrature::gauss_kronrod<%1%>::integrate(f, %1%, %1%)",
       "a numerical integration"},
      {"boost::math::tools::toms748_solve<%1%>", "a root search"},
      {"boost::math::tools::newton_raphson_iterate<%1%>", "a root search"},
      {"boost::math::iround<%1%>(%1%)", "a rounding to an integer"},
      {"boost::math::owens_t<%1%>(%1%, %1%)", "a special function"},
      {"", "a special function"},
      {nullptr, "a special function"},
  };
  // EXPECT_STREQ compares the text, not the pointer. A null name is streamed as "(null)" because
  // streaming a null char pointer is undefined.
  for (const auto& c : cases) {
    EXPECT_STREQ(math_function_description(c.function), c.description)
        << (c.function ? c.function : "(null)");
  }
}

// Real calls, each raising one kind of error inside Boost.Math.
struct raised {
  // A label that appears in failure output, naming which call misbehaved.
  const char* call;
  // The call, which must raise exactly one error inside Boost.Math.
  std::function<void()> run;
  thrown type;
  const char* message;
};

// Besides the expected type and exact message, each real call must leave no trace of Boost's
// wording.
void expect_raised(const raised& r) {
  const auto [type, message] = thrown_by(r.run);
  EXPECT_EQ(type, r.type) << r.call << ": " << message;
  EXPECT_EQ(message, r.message) << r.call;
  expect_no_boost_text(message);
}

// Every call passes math_policy explicitly or names it in its type; none relies on Boost's default
// policy.
TEST(ErrorPolicy, BoostErrorsUnderTheMathPolicyThrowTheProjectsMessage) {
  const math_policy policy;
  // Storing each result in a volatile keeps the compiler from discarding a call whose value is
  // otherwise unused.
  volatile double keep = 0.0;  // so that no call is dropped as unused
  const raised cases[] = {
      {"gamma_q(-1, 1)", [&] { keep = boost::math::gamma_q(-1.0, 1.0, policy); },
       thrown::domain_error,
       "effect_limit: the computation needs the incomplete gamma function outside its domain"},
      {"tgamma(-2)", [&] { keep = boost::math::tgamma(-2.0, policy); }, thrown::domain_error,
       "effect_limit: the computation needs the gamma function at one of its poles"},
      {"tgamma(200)", [&] { keep = boost::math::tgamma(200.0, policy); }, thrown::range_error,
       "effect_limit: the gamma function overflows the double range"},
      {"erfc_inv(3)", [&] { keep = boost::math::erfc_inv(3.0, policy); }, thrown::domain_error,
       "effect_limit: the computation needs the inverse of the complementary error function "
       "outside its domain"},
      {"iround(1e300)", [&] { keep = boost::math::iround(1e300, policy); }, thrown::range_error,
       "effect_limit: a rounding to an integer gave a value beyond the integer range"},
      {"lltrunc(-inf)",
       [&] {
         // Rounding minus infinity to long long has no representable result, so it raises a
         // rounding error. The cast to double is only there to store the value in `keep`.
         keep = double(boost::math::lltrunc(-std::numeric_limits<double>::infinity(), policy));
       },
       thrown::range_error,
       "effect_limit: a rounding to an integer gave a value beyond the integer range"},
      {"cdf(negative_binomial(-1, 0.5), 3)",
       [&] {
         // cdf takes no policy argument, so the policy is given as the distribution's template
         // parameter. A negative first parameter is outside the domain when the distribution is
         // constructed.
         keep = boost::math::cdf(
             boost::math::negative_binomial_distribution<double, math_policy>(-1.0, 0.5), 3.0);
       },
       thrown::domain_error,
       "effect_limit: the computation needs the negative binomial distribution outside its "
       "domain"},
      {"toms748_solve(x^2 + 1, 0, 1)",
       [&] {
         // The iteration budget is passed by reference. x^2 + 1 is positive at both ends of [0,
         // 1], so there is no sign change to bracket a root, and toms748 raises a domain error
         // before iterating.
         std::uintmax_t iterations = 50;
         keep = boost::math::tools::toms748_solve([](double x) { return x * x + 1.0; }, 0.0, 1.0,
                                                  boost::math::tools::eps_tolerance<double>(40),
                                                  iterations, policy)
                    .first;
       },
       thrown::domain_error,
       "effect_limit: the computation needs a root search outside its domain"},
      {"tanh_sinh over [1, 0]",
       [&] {
         // A NaN endpoint makes the integration interval invalid, which raises a domain error
         // before the integrand is ever called.
         boost::math::quadrature::tanh_sinh<double, math_policy> rule;
         keep = rule.integrate([](double x) { return x; }, 1.0,
                               std::numeric_limits<double>::quiet_NaN());
       },
       thrown::domain_error,
       "effect_limit: the computation needs a numerical integration outside its domain"},
      // The series of tgamma(a, x) in long double runs past its iterations.
      {"gamma_q(1e12, 1e12 + 1e7)", [&] { keep = boost::math::gamma_q(1e12, 1e12 + 1e7, policy); },
       thrown::range_error, "effect_limit: the incomplete gamma function did not converge"},
  };
  // Every case is checked even after one fails, since EXPECT rather than ASSERT is used
  // throughout.
  for (const raised& r : cases) expect_raised(r);
}

// The solver's policy makes an underflow an error too.
TEST(ErrorPolicy, BoostErrorsUnderTheSolversPolicyThrowTheProjectsMessage) {
  // The same handlers serve this policy, so the messages here follow the same wording as under
  // math_policy.
  const solver_policy policy;
  volatile double keep = 0.0;
  const raised cases[] = {
      {"tgamma(-171.5)", [&] { keep = boost::math::tgamma(-171.5, policy); }, thrown::range_error,
       "effect_limit: the gamma function underflows the double range"},
      // Boost raises an error of a function it calls inside, and names that one.
      {"gamma_p(1000, 1e-300)", [&] { keep = boost::math::gamma_p(1000.0, 1e-300, policy); },
       thrown::range_error, "effect_limit: the gamma function overflows the double range"},
      {"lgamma(0)", [&] { keep = boost::math::lgamma(0.0, policy); }, thrown::domain_error,
       "effect_limit: the computation needs the logarithm of the gamma function at one of its "
       "poles"},
      {"log1pmx(-2)", [&] { keep = boost::math::log1pmx(-2.0, policy); }, thrown::domain_error,
       "effect_limit: the computation needs the logarithm of 1 + x outside its domain"},
      {"log1pmx(-1)", [&] { keep = boost::math::log1pmx(-1.0, policy); }, thrown::range_error,
       "effect_limit: the logarithm of 1 + x overflows the double range"},
      {"erfc_inv(0)", [&] { keep = boost::math::erfc_inv(0.0, policy); }, thrown::range_error,
       "effect_limit: the inverse of the complementary error function overflows the double "
       "range"},
      {"the gamma tails' fraction past its terms",
       [&] {
         // The error is raised directly under the name exact::gamma_tails_at, so the description
         // of that project name is checked without having to make a real fraction fail to
         // converge.
         keep = boost::math::policies::raise_evaluation_error<double>(
             "exact::gamma_tails_at", "upper fraction did not converge at %1%", 3.0, policy);
       },
       thrown::range_error, "effect_limit: the incomplete gamma function did not converge"},
  };
  // The last case also checks that an evaluation error raised by hand goes through the same
  // handler as one raised inside Boost.
  for (const raised& r : cases) expect_raised(r);
}

// Boost's Newton iteration takes no policy and raises its failures with
// Boost's default one, as boost::math::evaluation_error with Boost's text;
// the wrapper throws them again in the project's words.
TEST(ErrorPolicy, IterationFailuresUnderBoostsDefaultPolicyAreThrownInTheProjectsWords) {
  // Passing min 1 and max 0 reverses the search range given to newton_raphson_iterate, which takes
  // no policy and so fails under Boost's default one.
  volatile double keep = 0.0;
  const auto reversed_range = [&] {
    keep = boost::math::tools::newton_raphson_iterate(
        [](double x) { return std::make_pair(x, 1.0); }, 0.5, 1.0, 0.0, 52);
  };
  // This first confirms that the unwrapped call really throws Boost's own exception type, so the
  // wrapped check below tests a real default-policy failure.
  EXPECT_THROW(reversed_range(), boost::math::evaluation_error);
  expect_raised({"newton_raphson_iterate over [1, 0]",
                 [&] {
                   // The wrapper is given Boost's name for the iteration, and the test expects a
                   // std::range_error whose message describes a root search that did not converge.
                   with_iteration_failures_rethrown(
                       "boost::math::tools::newton_raphson_iterate<%1%>", [&] {
                         reversed_range();
                         // This return only gives the wrapped lambda a value; reversed_range
                         // throws before it is reached.
                         return 0.0;
                       });
                 },
                 thrown::range_error, "effect_limit: a root search did not converge"});
}

}  // namespace
}  // namespace exact
