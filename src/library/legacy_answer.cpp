/*
 * Tries the single-precision legacy limit at the level rounded to float. Only when that outcome is
 * not sound does it compute the exact limit in double at the level as given, under a
 * floating_point_hold, and return it rounded to float with no search stop.
 */
#include "library/legacy_answer.hpp"

#include "exact/exact_limit.hpp"
#include "library/floating_point_hold.hpp"
#include "limit/legacy_limit.hpp"

namespace library {

limit::search_result legacy_answer(std::int32_t Nm, float b, double confidence,
                                   const limit::pause_function& pause) {
  const float stored_confidence = float(confidence);
  const limit::legacy_limit_outcome outcome =
      limit::legacy_upper_limit(Nm, b, stored_confidence, pause);
  if (outcome.sound) return outcome.result;
  double exact;
  {
    const effect_limit::floating_point_hold hold;
    exact = exact::exact_upper_limit(Nm, double(b), confidence);
  }
  return {float(exact), limit::search_stop::none};
}

}  // namespace library
