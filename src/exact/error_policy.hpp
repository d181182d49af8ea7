// Boost.Math's errors in the project's own words.  Every Boost.Math call of
// the project names a policy that sends its errors to the user_error handlers
// of error_policy.cpp: solver_policy every kind, math_policy the domain,
// pole, overflow, evaluation and rounding errors (none uses Boost's default
// policy<>, whose meaning a program linking the library keeps as Boost's).
// A handler throws where Boost raises the error, with a message that says
// which function failed and how; Boost's own text (its message, its
// function's signature) never reaches a caller.
#pragma once

#include <string>

namespace exact {

/// The kinds of error Boost.Math raises.
enum class math_failure {
  domain,         ///< an argument outside the function's domain
  pole,           ///< an argument at one of the function's poles
  overflow,       ///< a result above the double range
  underflow,      ///< a result below the double range (where a policy makes it an error)
  evaluation,     ///< a series, fraction or iteration that did not converge
  rounding,       ///< a value too large for the integer it was rounded to
  indeterminate,  ///< a result with no defined value
};

/// What failed, in the project's words, for Boost.Math's `function` (the
/// name Boost raises the error with, as "boost::math::gamma_q<%1%>(%1%, %1%)",
/// or null): "the incomplete gamma function", "a root search", ...; "a
/// special function" for a name it does not know.
const char* math_function_description(const char* function);

/// The project's message for an error of `kind` raised by `function`:
/// "effect_limit: " followed by what failed and why, e.g. "effect_limit:
/// the incomplete gamma function did not converge".
std::string math_failure_message(math_failure kind, const char* function);

/// Throws the project's exception for an error of `kind` raised by
/// `function`, with math_failure_message: std::domain_error for a domain,
/// pole or indeterminate error, std::range_error for the others.
[[noreturn]] void throw_math_failure(math_failure kind, const char* function);

}  // namespace exact
