// The upper limit on the effect in single precision: the root of
// limit_equation, bracketed by geometric expansion from Nm and refined by
// bisection.
#pragma once

#include <cstdint>
#include <functional>

#include "limit/limit_equation.hpp"

namespace limit {

inline constexpr float bracket_factor = 1.5f;
inline constexpr float root_tolerance = 1.0e-6f;
inline constexpr int max_halvings = 40;

/// A function of one single-precision value, as bisect_root searches it.
using real_function = std::function<float(float)>;

/// A form of the limit equation for a request at a trial effect:
/// limit_equation, limit_equation_literal, or a test's wrapper of one.
using equation_form = std::function<float(const limit_request& request, float s)>;

/// What the search calls when it stops for the user, with the message.
using pause_function = std::function<void(const char* text, std::int32_t length)>;

/// How a search stopped short of its tolerance, if it did.
enum class search_stop {
  none,                 ///< the tolerance was reached
  not_bracketed,        ///< the ends had no sign change (the search went on)
  too_many_bisections,  ///< the halvings ran out
};

/// A root with the way its search ended.
struct search_result {
  float value = 0.0f;
  search_stop stop = search_stop::none;  ///< not_bracketed wins when both occur
};

/// Bisects `func` between x1 and x2 down to a step below `xacc`, at most
/// max_halvings times.  Calls `pause` (and then goes on) when the ends have
/// no strict sign change or when the halvings run out.
search_result bisect_root(const real_function& func, float x1, float x2, float xacc,
                          const pause_function& pause);

/// The search for the upper limit on the effect for `Nm` measured events
/// over background `b` at `confidence`: solves `form` bound to that request.
/// Throws arithmetic_fault where the computation cannot give a sound result.
search_result search_upper_limit(const equation_form& form, const pause_function& pause,
                                 std::int32_t Nm, float b, float confidence);

}  // namespace limit
