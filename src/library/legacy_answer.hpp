// The answer of the legacy arithmetic: the single-precision limit wherever
// that computation is sound, and elsewhere the exact limit rounded to single
// precision, so that no request fails or prints a wrong value.
#pragma once

#include <cstdint>

#include "limit/upper_limit.hpp"

namespace library {

/// The legacy limit for `Nm` (>= 0) events over background `b` (finite,
/// >= 0) at `confidence` (0 < confidence < 1), stopping through `pause`
/// where the search stops.  The single-precision computation works with the
/// level's single value; the exact one answers for the level as given.
/// The exact fallback runs with the floating-point exceptions masked, so it
/// is safe under the calculator's traps.
limit::search_result legacy_answer(std::int32_t Nm, float b, double confidence,
                                   const limit::pause_function& pause);

}  // namespace library
