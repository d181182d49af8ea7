// The two paths at the counts where the literal one takes tens of seconds.
#include <gtest/gtest.h>

#include "limit/literal_limit_test_support.hpp"

namespace limit {

namespace {

class SlowLimitPaths : public testing::TestWithParam<request_case> {};

TEST_P(SlowLimitPaths, ProductionEqualsLiteral) {
  expect_paths_equal(GetParam());
}

// From an upper bracket end of 2^40 * 1e-6 on, every search ends with the
// pause for too many bisections.
INSTANTIATE_TEST_SUITE_P(BeyondTheHalvings, SlowLimitPaths,
                         testing::Values(request_case{750000, 0.0f, false}));

// From about 6.5e7 events on, the single-precision log-factorial is off by
// so much that some term near k = s exceeds the single-precision range: the
// first evaluation faults, at that very term.
INSTANTIATE_TEST_SUITE_P(LoopTermOverflow, SlowLimitPaths,
                         testing::Values(request_case{70000000, 0.0f, true}));

}  // namespace
}  // namespace limit
