// The sums of limit evaluations that have completed for the current Nm and b.
// The background sum is the same in every evaluation of a request, and the
// signal sum the same at every repeated trial effect (the bracket points and
// s = 0 recur at every confidence level); alpha enters only afterwards.
#pragma once

#include <cstdint>
#include <vector>

namespace limit {

/// A request evaluates a few hundred trial effects at most; past this many
/// kept signal sums the memo starts afresh.
inline constexpr std::size_t max_signal_sums = 4096;

/// A signal sum kept for the trial effect with bit pattern `s_bits`.
struct signal_entry {
  std::uint32_t s_bits;
  float sum;
};

/// The kept sums of one Nm and b.  Keys are bit patterns: equal patterns give
/// equal computations, whatever the value (even -0 against +0 is kept apart).
struct sum_memo {
  std::int32_t Nm = 0;                    ///< the pair the sums belong to
  std::uint32_t b_bits = 0;               ///< b's bit pattern
  bool has_background = false;            ///< background_sum is known
  float background_sum = 0.0f;            ///< the background sum of the pair
  std::vector<signal_entry> signal_sums;  ///< signal sums by trial effect
};

/// Makes Nm and b the current pair of the calling thread's memo, forgetting
/// the sums of any other pair.
void select_sum_memo(std::int32_t Nm, float b);

/// The background sum of the current pair, or null while none completed.
const float* memo_background_sum();

/// The signal sum of the current pair at trial effect `s`, or null.
const float* memo_signal_sum(float s);

/// Keeps the sums of an evaluation at `s` that has completed.
void remember_sums(float s, float signal_sum, float background_sum);

}  // namespace limit
