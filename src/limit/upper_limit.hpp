// The upper limit on the effect: the root of limit_equation, bracketed by
// geometric expansion from Nm and refined by bisection.
#pragma once

#include <cstdint>

namespace limit {

inline constexpr float bracket_factor = 1.5f;
inline constexpr float root_tolerance = 1.0e-6f;
inline constexpr int max_halvings = 40;

/// A function of one single-precision value, as bisect_root searches it.
using real_function = float (*)(float);

/// What the search calls when it stops for the user: pause_prompt's shape.
using pause_function = void (*)(const char* text, std::int32_t length);

/// Bisects `func` between x1 and x2 down to a step below `xacc`, at most
/// max_halvings times.  Pauses through `pause` (and then goes on) when the
/// ends have no strict sign change or when the halvings run out.
float bisect_root(real_function func, float x1, float x2, float xacc, pause_function pause);

/// The upper limit on the effect for `Nm` measured events over background
/// `b` at `confidence`, stopping through `pause`; writes limit_parameters.
float upper_limit(std::int32_t Nm, float b, float confidence, pause_function pause);

/// upper_limit's search solving `equation` and stopping through `pause`.
float search_upper_limit(real_function equation, pause_function pause, std::int32_t Nm, float b,
                         float confidence);

}  // namespace limit
