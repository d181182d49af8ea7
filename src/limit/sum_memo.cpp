#include "limit/sum_memo.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace limit {

namespace {

// A request evaluates a few hundred trial effects at most; past this many
// the table starts afresh.
constexpr std::size_t max_signal_sums = 4096;

struct signal_entry {
  std::uint32_t s_bits;
  float sum;
};

// Keys are bit patterns: equal patterns give equal computations, whatever
// the value (even -0 against +0 is kept apart).
struct sum_memo {
  std::int32_t Nm = 0;
  std::uint32_t b_bits = 0;
  bool has_background = false;
  float background_sum = 0.0f;
  std::vector<signal_entry> signal_sums;
};
sum_memo memo;

}  // namespace

void select_sum_memo(std::int32_t Nm, float b) {
  const std::uint32_t b_bits = std::bit_cast<std::uint32_t>(b);
  if (Nm == memo.Nm && b_bits == memo.b_bits) return;
  memo.Nm = Nm;
  memo.b_bits = b_bits;
  memo.has_background = false;
  memo.signal_sums.clear();
}

void forget_sum_memo() {
  memo = sum_memo{};
}

const float* memo_background_sum() {
  return memo.has_background ? &memo.background_sum : nullptr;
}

const float* memo_signal_sum(float s) {
  const std::uint32_t s_bits = std::bit_cast<std::uint32_t>(s);
  for (const signal_entry& entry : memo.signal_sums) {
    if (entry.s_bits == s_bits) return &entry.sum;
  }
  return nullptr;
}

void remember_sums(float s, float signal_sum, float background_sum) {
  memo.has_background = true;
  memo.background_sum = background_sum;
  if (memo_signal_sum(s) != nullptr) return;
  if (memo.signal_sums.size() >= max_signal_sums) memo.signal_sums.clear();
  memo.signal_sums.push_back({std::bit_cast<std::uint32_t>(s), signal_sum});
}

}  // namespace limit
