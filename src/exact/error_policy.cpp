// The user_error handlers of Boost.Math, defined once for the whole project,
// and the messages they throw.
#include "exact/error_policy.hpp"

#include <boost/math/policies/error_handling.hpp>
#include <boost/math/policies/policy.hpp>
#include <cstring>
#include <stdexcept>

namespace exact {

namespace {

struct described {
  const char* name_part;  // a part of Boost's name for the function
  const char* description;
};

// The first entry whose part Boost's name contains; more specific parts come
// first ("gamma_q_inv" before "gamma_q", "lgamma" before "tgamma").  Boost
// names the incomplete gamma function tgamma<%1%>(%1%,%1%) too, with one
// argument more than the complete one.
constexpr described descriptions[] = {
    {"gamma_tails", "the incomplete gamma function"},
    {"gamma_p_derivative", "the gamma density"},
    {"gamma_q_inv", "the inverse of the incomplete gamma function"},
    {"gamma_p_inv", "the inverse of the incomplete gamma function"},
    {"gamma_q", "the incomplete gamma function"},
    {"gamma_p", "the incomplete gamma function"},
    {"igamma", "the incomplete gamma function"},
    {"tgamma_lower", "the incomplete gamma function"},
    {"tgamma_small_upper_part", "the incomplete gamma function"},
    {"lower_gamma_series", "the incomplete gamma function"},
    {"tgamma<%1%>(%1%,", "the incomplete gamma function"},
    {"lgamma", "the logarithm of the gamma function"},
    {"gamma", "the gamma function"},
    {"negative_binomial", "the negative binomial distribution"},
    {"beta", "the incomplete beta function"},
    {"erfc_inv", "the inverse of the complementary error function"},
    {"erf_inv", "the inverse of the error function"},
    {"erfc", "the complementary error function"},
    {"erf", "the error function"},
    {"log1p", "the logarithm of 1 + x"},
    {"quadrature", "a numerical integration"},
    {"tanh_sinh", "a numerical integration"},
    {"exp_sinh", "a numerical integration"},
    {"sinh_sinh", "a numerical integration"},
    {"toms748", "a root search"},
    {"newton", "a root search"},
    {"halley", "a root search"},
    {"schroder", "a root search"},
    {"bracket_and_solve", "a root search"},
    {"bisect", "a root search"},
    {"brent", "a minimum search"},
    {"round", "a rounding to an integer"},
    {"trunc", "a rounding to an integer"},
};

}  // namespace

const char* math_function_description(const char* function) {
  if (function != nullptr) {
    for (const described& d : descriptions) {
      if (std::strstr(function, d.name_part) != nullptr) return d.description;
    }
  }
  return "a special function";
}

std::string math_failure_message(math_failure kind, const char* function) {
  const std::string what = math_function_description(function);
  switch (kind) {
    case math_failure::domain:
      return "effect_limit: the computation needs " + what + " outside its domain";
    case math_failure::pole:
      return "effect_limit: the computation needs " + what + " at one of its poles";
    case math_failure::overflow:
      return "effect_limit: " + what + " overflows the double range";
    case math_failure::underflow:
      return "effect_limit: " + what + " underflows the double range";
    case math_failure::evaluation:
      return "effect_limit: " + what + " did not converge";
    case math_failure::rounding:
      return "effect_limit: " + what + " gave a value beyond the integer range";
    case math_failure::indeterminate:
      return "effect_limit: " + what + " has no defined value here";
  }
  return "effect_limit: " + what + " failed";
}

void throw_math_failure(math_failure kind, const char* function) {
  switch (kind) {
    case math_failure::domain:
    case math_failure::pole:
    case math_failure::indeterminate:
      throw std::domain_error(math_failure_message(kind, function));
    case math_failure::overflow:
    case math_failure::underflow:
    case math_failure::evaluation:
    case math_failure::rounding:
      break;
  }
  throw std::range_error(math_failure_message(kind, function));
}

}  // namespace exact

// Boost declares the handlers and leaves their definitions to the program.
// They are instantiated here for every floating type Boost computes in (a
// double computation may be promoted to long double), and a rounding's for
// every type it rounds to; a call for any other type fails to link, so
// none can slip past them.
namespace boost::math::policies {

template <class T>
T user_domain_error(const char* function, const char*, const T&) {
  exact::throw_math_failure(exact::math_failure::domain, function);
}

template <class T>
T user_pole_error(const char* function, const char*, const T&) {
  exact::throw_math_failure(exact::math_failure::pole, function);
}

template <class T>
T user_overflow_error(const char* function, const char*, const T&) {
  exact::throw_math_failure(exact::math_failure::overflow, function);
}

template <class T>
T user_underflow_error(const char* function, const char*, const T&) {
  exact::throw_math_failure(exact::math_failure::underflow, function);
}

template <class T>
T user_denorm_error(const char*, const char*, const T& val) {
  // A subnormal result is a result: no policy of the project makes it an error.
  return val;
}

template <class T>
T user_evaluation_error(const char* function, const char*, const T&) {
  exact::throw_math_failure(exact::math_failure::evaluation, function);
}

template <class T, class TargetType>
T user_rounding_error(const char* function, const char*, const T&, const TargetType&) {
  exact::throw_math_failure(exact::math_failure::rounding, function);
}

template <class T>
T user_indeterminate_result_error(const char* function, const char*, const T&) {
  exact::throw_math_failure(exact::math_failure::indeterminate, function);
}

#define EFFECT_LIMIT_ROUNDING_HANDLER(T, TargetType)                                \
  template T user_rounding_error<T, TargetType>(const char*, const char*, const T&, \
                                                const TargetType&);

#define EFFECT_LIMIT_MATH_HANDLERS(T)                                                \
  template T user_domain_error<T>(const char*, const char*, const T&);               \
  template T user_pole_error<T>(const char*, const char*, const T&);                 \
  template T user_overflow_error<T>(const char*, const char*, const T&);             \
  template T user_underflow_error<T>(const char*, const char*, const T&);            \
  template T user_denorm_error<T>(const char*, const char*, const T&);               \
  template T user_evaluation_error<T>(const char*, const char*, const T&);           \
  template T user_indeterminate_result_error<T>(const char*, const char*, const T&); \
  EFFECT_LIMIT_ROUNDING_HANDLER(T, int)                                              \
  EFFECT_LIMIT_ROUNDING_HANDLER(T, long)                                             \
  EFFECT_LIMIT_ROUNDING_HANDLER(T, long long)                                        \
  EFFECT_LIMIT_ROUNDING_HANDLER(T, float)                                            \
  EFFECT_LIMIT_ROUNDING_HANDLER(T, double)                                           \
  EFFECT_LIMIT_ROUNDING_HANDLER(T, long double)

EFFECT_LIMIT_MATH_HANDLERS(float)
EFFECT_LIMIT_MATH_HANDLERS(double)
EFFECT_LIMIT_MATH_HANDLERS(long double)

#undef EFFECT_LIMIT_MATH_HANDLERS
#undef EFFECT_LIMIT_ROUNDING_HANDLER

}  // namespace boost::math::policies
