// The calculator's limit path against the literal one, request by request:
// every evaluated trial effect and value, every pause and every result must
// be the same bits, and a request that ends in a report must end with the
// same report at the same evaluation.  Each path runs in its own child with
// the floating-point traps of a real run, and logs as it goes.
#include "limit/reference_limit.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "limit/limit_equation.hpp"
#include "limit/upper_limit.hpp"
#include "runtime/floating_point.hpp"
#include "support/child_process.hpp"

namespace limit {
namespace {

constexpr float confidences[3] = {0.6827f, 0.90f, 0.9545f};

// Written at once: a report ends the child without flushing anything.
void emit(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(1, text, length);
    if (n <= 0) return;
    text += n;
    length -= std::size_t(n);
  }
}

void emit_hex(const char* label, float value, const char* end) {
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%s%08x%s", label,
                              unsigned(std::bit_cast<std::uint32_t>(value)), end);
  emit(line, std::size_t(n));
}

float logged_reference(float s) {
  emit_hex("f(", s, ") = ");
  const float value = limit_equation_reference(s);
  emit_hex("", value, "\n");
  return value;
}

float logged_production(float s) {
  emit_hex("f(", s, ") = ");
  const float value = limit_equation(s);
  emit_hex("", value, "\n");
  return value;
}

void logged_pause(const char* text, std::int32_t length) {
  emit("pause: ", 7);
  emit(text, std::size_t(length));
  emit("\n", 1);
}

void run_request(real_function equation, std::int32_t Nm, float b) {
  runtime::floating_point_setup();
  for (const float confidence : confidences) {
    const float limit = search_upper_limit(equation, logged_pause, Nm, b, confidence);
    emit_hex("limit ", limit, "\n");
  }
}

struct request_case {
  std::int32_t Nm;
  float b;
  const char* report;  // the report's number when the request must end in one
};

void PrintTo(const request_case& c, std::ostream* os) {
  *os << "Nm=" << c.Nm << " b=" << c.b;
}

class LimitPaths : public testing::TestWithParam<request_case> {};

TEST_P(LimitPaths, ProductionEqualsReference) {
  const request_case c = GetParam();
  const test_support::child_result reference =
      test_support::run_in_child([&] { run_request(logged_reference, c.Nm, c.b); });
  const test_support::child_result production =
      test_support::run_in_child([&] { run_request(logged_production, c.Nm, c.b); });
  EXPECT_EQ(production.out, reference.out);
  EXPECT_EQ(production.err, reference.err);
  EXPECT_EQ(production.exit_status, reference.exit_status);
  EXPECT_EQ(production.signal_number, reference.signal_number);
  // The reference itself ended the expected way.
  if (c.report == nullptr) {
    EXPECT_EQ(reference.exit_status, 0) << reference.err;
    EXPECT_NE(reference.out.find("limit "), std::string::npos);
  } else {
    EXPECT_EQ(reference.exit_status, 1);
    EXPECT_NE(reference.err.find(std::string("run-time error M") + c.report), std::string::npos)
        << reference.err;
  }
}

INSTANTIATE_TEST_SUITE_P(NoEvents, LimitPaths,
                         testing::Values(request_case{0, 0.0f, nullptr},
                                         request_case{0, -1000.0f, nullptr},
                                         request_case{0, 1e30f, nullptr}));

INSTANTIATE_TEST_SUITE_P(
    NegativeCounts, LimitPaths,
    testing::Values(request_case{-3, 0.0f, "6104"}, request_case{-1, -5.0f, "6104"},
                    request_case{-2, 50.0f, "6104"}, request_case{-1, 150.0f, "6101"},
                    request_case{-30, 110.0f, "6103"}, request_case{-3, -800.0f, "6203"}));

INSTANTIATE_TEST_SUITE_P(
    SmallCounts, LimitPaths,
    testing::Values(request_case{1, 0.0f, nullptr}, request_case{1, 1e-45f, nullptr},
                    request_case{1, -1.0f, nullptr}, request_case{1, 0.999f, nullptr},
                    request_case{2, 0.5f, nullptr}, request_case{3, 10.0f, nullptr},
                    request_case{5, 1.0f, nullptr}, request_case{5, -100.0f, "6104"},
                    request_case{5, -800.0f, "6203"}, request_case{10, 3.0f, nullptr},
                    request_case{10, 130.0f, nullptr}, request_case{10, 200.0f, "6101"},
                    request_case{20, 1e-30f, nullptr}, request_case{50, 25.0f, nullptr},
                    request_case{50, 50.0f, nullptr}, request_case{100, 0.0f, nullptr},
                    request_case{100, 300.0f, nullptr}, request_case{100, 1000.0f, "6101"},
                    request_case{100, 1e30f, "6101"}, request_case{1000, 0.0f, nullptr},
                    request_case{1000, 500.0f, nullptr}, request_case{1000, 1000.0f, nullptr},
                    request_case{1000, 5000.0f, "6101"}, request_case{1000, -50.0f, nullptr}));

INSTANTIATE_TEST_SUITE_P(
    LargeCounts, LimitPaths,
    testing::Values(request_case{10000, 0.0f, nullptr}, request_case{10000, 5000.0f, nullptr},
                    request_case{10000, 10000.0f, nullptr}, request_case{10000, 11400.0f, nullptr},
                    request_case{10000, 13000.0f, "6101"}, request_case{100000, 0.0f, nullptr},
                    request_case{100000, 1e-3f, nullptr}, request_case{100000, 50000.0f, nullptr},
                    request_case{100000, 100000.0f, nullptr}));

// From an upper bracket end of 2^40 * 1e-6 on, every search ends with the
// pause for too many bisections.
INSTANTIATE_TEST_SUITE_P(BeyondTheHalvings, LimitPaths,
                         testing::Values(request_case{750000, 0.0f, nullptr}));

// From about 6.5e7 events on, the single-precision log-factorial is off by
// so much that some term near k = s exceeds the single-precision range: the
// first evaluation ends with the floating-point overflow, at that very term.
INSTANTIATE_TEST_SUITE_P(LoopTermOverflow, LimitPaths,
                         testing::Values(request_case{70000000, 0.0f, "6104"}));

}  // namespace
}  // namespace limit
