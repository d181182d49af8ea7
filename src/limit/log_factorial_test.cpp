#include "limit/log_factorial.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "limit/limit_state.hpp"

namespace limit {
namespace {

// Bit patterns of the series values as the calculator has always stored
// them; their decimal forms are the published 0.6931472, 4.787492, 15.10441
// and 363.7394.
TEST(LogFactorial, SeriesValuesAsStored) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(log_factorial(0)), 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(log_factorial(1)), 0u);
  const struct {
    std::int32_t n;
    std::uint32_t bits;
  } cases[] = {{2, 0x3f317218},   {5, 0x40993322},    {10, 0x4171abad},
               {100, 0x43b5dea4}, {1000, 0x45b8c107}, {2147483647, 0x5123e687}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(log_factorial(c.n)), c.bits) << "n=" << c.n;
  }
}

std::vector<std::int64_t> sample_k() {
  std::vector<std::int64_t> ks;
  for (std::int64_t k = 2; k <= 20000; ++k) ks.push_back(k);
  // Around every power of two from 2^14 on: the binades of the series value
  // and, from 2^24 on, of the single copy z of k + 1.
  for (int e = 14; e <= 31; ++e) {
    const std::int64_t p = std::int64_t(1) << e;
    for (std::int64_t d = -300; d <= 300; ++d) {
      if (p + d >= 2 && p + d <= INT32_MAX) ks.push_back(p + d);
    }
  }
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<std::int64_t> any(2, INT32_MAX);
  for (int i = 0; i < 100000; ++i) ks.push_back(any(random));
  for (std::int64_t k = INT32_MAX - 2000; k <= INT32_MAX; ++k) ks.push_back(k);
  return ks;
}

TEST(LogFactorialErrorBound, CoversTheSeriesOverTheWholeRange) {
  double worst_ratio = 0.0;
  for (const std::int64_t k : sample_k()) {
    const long double exact = std::lgamma((long double)(k) + 1.0L);
    const double deviation =
        double(std::fabs((long double)(log_factorial(std::int32_t(k))) - exact));
    const double bound = log_factorial_error_bound(k);
    ASSERT_LE(deviation, bound) << "k=" << k;
    if (deviation / bound > worst_ratio) worst_ratio = deviation / bound;
  }
  std::printf("worst deviation / bound: %.3f\n", worst_ratio);
  // The bound is not wildly loose either: the cut window grows with it.
  EXPECT_GT(worst_ratio, 0.25);
}

// The table gives the series values, and past its size it starts afresh
// without giving a wrong one.
TEST(LogFactorialTable, BlocksHoldTheSeriesValuesAndAreEvictedWhenFull) {
  thread_state = {};
  const float* block = log_factorial_block(1000);
  for (std::int64_t i = 0; i < log_factorial_block_size; ++i) {
    const std::int32_t n =
        std::int32_t(1000 / log_factorial_block_size * log_factorial_block_size + i);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(block[i]),
              std::bit_cast<std::uint32_t>(log_factorial(n)));
  }
  EXPECT_EQ(thread_state.log_factorials.size(), 1u);
  // Fill the table: one more block clears it and keeps only the new one.
  for (std::size_t i = thread_state.log_factorials.size(); i < log_factorial_max_blocks; ++i) {
    thread_state.log_factorials.emplace(std::int64_t(1000000 + i),
                                        std::make_unique<log_factorial_values>());
  }
  ASSERT_EQ(thread_state.log_factorials.size(), log_factorial_max_blocks);
  const std::int64_t k = 5 * log_factorial_block_size + 3;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(log_factorial_block(k)[3]),
            std::bit_cast<std::uint32_t>(log_factorial(std::int32_t(k))));
  EXPECT_EQ(thread_state.log_factorials.size(), 1u);
  // The last block holds values only up to 2^31 - 1.
  const float* last = log_factorial_block(INT32_MAX);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(last[INT32_MAX % log_factorial_block_size]), 0x5123e687u);
  thread_state = {};
}

}  // namespace
}  // namespace limit
