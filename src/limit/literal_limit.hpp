// The limit equation and the upper-limit search written out literally, term by
// term, with no table and no skipped term.  Tests and benchmarks hold the fast
// path against it; the calculator itself never calls it.
#pragma once

#include <cstdint>

#include "limit/limit_equation.hpp"
#include "limit/upper_limit.hpp"

namespace limit {

/// limit_equation computed literally: for every k = 1 ... Nm both log_factorial
/// calls, both logarithms and both exponentials.
float limit_equation_literal(const limit_request& request, float s);

/// The upper-limit search solving limit_equation_literal, pausing through `pause`.
search_result upper_limit_literal(std::int32_t Nm, float b, float confidence,
                                  const pause_function& pause);

}  // namespace limit
