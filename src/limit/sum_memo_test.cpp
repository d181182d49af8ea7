#include "limit/sum_memo.hpp"

#include <gtest/gtest.h>

#include "limit/limit_state.hpp"

namespace limit {
namespace {

TEST(SumMemo, KeepsTheSumsOfOnePairAndForgetsThemForAnother) {
  thread_state = {};
  select_sum_memo(10, 3.0f);
  EXPECT_EQ(memo_background_sum(), nullptr);
  remember_sums(2.5f, 0.25f, 0.5f);
  ASSERT_NE(memo_signal_sum(2.5f), nullptr);
  EXPECT_EQ(*memo_signal_sum(2.5f), 0.25f);
  EXPECT_EQ(*memo_background_sum(), 0.5f);
  EXPECT_EQ(memo_signal_sum(-0.0f), nullptr);
  select_sum_memo(10, 3.0f);  // the same pair keeps its sums
  EXPECT_NE(memo_signal_sum(2.5f), nullptr);
  select_sum_memo(10, -0.0f);  // another pair, even by its sign bit only
  select_sum_memo(10, 0.0f);
  EXPECT_EQ(memo_signal_sum(2.5f), nullptr);
  EXPECT_EQ(memo_background_sum(), nullptr);
}

TEST(SumMemo, StartsAfreshWhenFull) {
  thread_state = {};
  select_sum_memo(5, 1.0f);
  for (std::size_t i = 0; i < max_signal_sums; ++i) remember_sums(float(i), 0.5f, 0.75f);
  // Full, it still holds every sum it took, the first and the last.
  EXPECT_NE(memo_signal_sum(0.0f), nullptr);
  EXPECT_NE(memo_signal_sum(float(max_signal_sums - 1)), nullptr);
  remember_sums(-1.0f, 0.125f, 0.75f);
  EXPECT_EQ(memo_signal_sum(0.0f), nullptr);
  EXPECT_EQ(memo_signal_sum(float(max_signal_sums - 1)), nullptr);
  EXPECT_EQ(*memo_signal_sum(-1.0f), 0.125f);
  EXPECT_EQ(*memo_background_sum(), 0.75f);
}

}  // namespace
}  // namespace limit
