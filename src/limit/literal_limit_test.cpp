// The calculator's limit path against the literal one, request by request:
// every evaluated trial effect and value, every pause and every result must
// be the same bits, and a request whose computation cannot be sound must
// fault at the same evaluation.
#include "limit/literal_limit.hpp"

#include <gtest/gtest.h>

#include "limit/literal_limit_test_support.hpp"

namespace limit {

namespace {

class LimitPaths : public testing::TestWithParam<request_case> {};

TEST_P(LimitPaths, ProductionEqualsLiteral) {
  expect_paths_equal(GetParam());
}

INSTANTIATE_TEST_SUITE_P(NoEvents, LimitPaths,
                         testing::Values(request_case{0, 0.0f, false},
                                         request_case{0, 1e30f, false}));

INSTANTIATE_TEST_SUITE_P(
    SmallCounts, LimitPaths,
    testing::Values(request_case{1, 0.0f, false}, request_case{1, 1e-45f, false},
                    request_case{1, 0.999f, false}, request_case{2, 0.5f, false},
                    request_case{3, 10.0f, false}, request_case{5, 1.0f, false},
                    request_case{10, 3.0f, false}, request_case{10, 120.0f, false},
                    request_case{10, 120.5f, true}, request_case{10, 130.0f, true},
                    request_case{10, 200.0f, true}, request_case{20, 1e-30f, false},
                    request_case{50, 25.0f, false}, request_case{50, 50.0f, false},
                    request_case{100, 0.0f, false}, request_case{100, 250.0f, false},
                    request_case{100, 300.0f, true}, request_case{100, 1000.0f, true},
                    request_case{100, 1e30f, true}, request_case{1000, 0.0f, false},
                    request_case{1000, 500.0f, false}, request_case{1000, 1000.0f, false},
                    request_case{1000, 5000.0f, true}));

INSTANTIATE_TEST_SUITE_P(
    LargeCounts, LimitPaths,
    testing::Values(request_case{10000, 0.0f, false}, request_case{10000, 5000.0f, false},
                    request_case{10000, 10000.0f, false}, request_case{10000, 11000.0f, false},
                    request_case{10000, 11400.0f, true}, request_case{10000, 13000.0f, true},
                    request_case{100000, 0.0f, false}, request_case{100000, 1e-3f, false},
                    request_case{100000, 50000.0f, false}, request_case{100000, 100000.0f, false}));

}  // namespace
}  // namespace limit
