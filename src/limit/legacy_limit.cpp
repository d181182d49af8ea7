#include "limit/legacy_limit.hpp"

#include "limit/legacy_math.hpp"
#include "limit/limit_equation.hpp"

namespace limit {

legacy_limit_outcome legacy_upper_limit(std::int32_t Nm, float b, float confidence,
                                        const pause_function& pause) {
  // alpha = 1 - confidence must be a positive probability below 1.
  if (!(confidence > 0.0f && confidence < 1.0f)) return {};
  try {
    return {true, search_upper_limit(limit_equation, pause, Nm, b, confidence)};
  } catch (const arithmetic_fault&) {
    return {};
  }
}

}  // namespace limit
