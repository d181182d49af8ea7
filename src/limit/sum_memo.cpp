/*
 * Keeps, per thread, the sums of completed limit evaluations for one (Nm, b) pair. select_sum_memo
 * picks the pair, the lookups return a pointer into the memo or null, and remember_sums adds to
 * it.
 */
#include "limit/sum_memo.hpp"

#include <bit>

#include "limit/limit_state.hpp"

namespace limit {

void select_sum_memo(std::int32_t Nm, float b) {
  sum_memo& memo = thread_state.memo;
  const std::uint32_t b_bits = std::bit_cast<std::uint32_t>(b);
  // Comparing b's bits keeps -0 apart from +0 and lets a NaN b match itself.
  if (Nm == memo.Nm && b_bits == memo.b_bits) return;
  memo.Nm = Nm;
  memo.b_bits = b_bits;
  memo.has_background = false;
  memo.signal_sums.clear();
}

const float* memo_background_sum() {
  const sum_memo& memo = thread_state.memo;
  return memo.has_background ? &memo.background_sum : nullptr;
}

const float* memo_signal_sum(float s) {
  const std::uint32_t s_bits = std::bit_cast<std::uint32_t>(s);
  for (const signal_entry& entry : thread_state.memo.signal_sums) {
    if (entry.s_bits == s_bits) return &entry.sum;
  }
  return nullptr;
}

void remember_sums(float s, float signal_sum, float background_sum) {
  sum_memo& memo = thread_state.memo;
  memo.has_background = true;
  memo.background_sum = background_sum;
  // A repeated s keeps its first signal sum; only the background sum is refreshed.
  if (memo_signal_sum(s) != nullptr) return;
  // The whole list is dropped, not one entry, so after 4096 kept sums the next new s leaves just
  // one.
  if (memo.signal_sums.size() >= max_signal_sums) memo.signal_sums.clear();
  memo.signal_sums.push_back({std::bit_cast<std::uint32_t>(s), signal_sum});
}

}  // namespace limit
