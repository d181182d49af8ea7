// The sums of limit evaluations that have completed for the current Nm and b.
// The background sum is the same in every evaluation of a request, and the
// signal sum the same at every repeated trial effect (the bracket points and
// s = 0 recur at all three confidence levels); alpha enters only afterwards.
#pragma once

#include <cstdint>

namespace limit {

/// Makes Nm and b the current pair, forgetting the sums of any other pair.
void select_sum_memo(std::int32_t Nm, float b);

/// Forgets every kept sum (for measurements that must start cold).
void forget_sum_memo();

/// The background sum of the current pair, or null while none completed.
const float* memo_background_sum();

/// The signal sum of the current pair at trial effect `s`, or null.
const float* memo_signal_sum(float s);

/// Keeps the sums of an evaluation at `s` that has completed.
void remember_sums(float s, float signal_sum, float background_sum);

}  // namespace limit
