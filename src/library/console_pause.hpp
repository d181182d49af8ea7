// PROVISIONAL: the legacy limit as this library has called it so far,
// stopping through the console's pause.  The pause is now a parameter of
// limit::upper_limit; this keeps the library's behaviour until its own
// legacy path replaces it.
#pragma once

#include <cstdint>

#include "console/pause.hpp"
#include "limit/upper_limit.hpp"

namespace limit {

/// upper_limit stopping through console::pause_prompt.
inline float upper_limit(std::int32_t Nm, float b, float confidence) {
  return upper_limit(Nm, b, confidence, console::pause_prompt);
}

}  // namespace limit
