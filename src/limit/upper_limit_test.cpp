#include "limit/upper_limit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "limit/limit_equation.hpp"
#include "limit/test_pause.hpp"
#include "runtime/floating_point.hpp"
#include "support/child_process.hpp"

namespace limit {
namespace {

struct reference_case {
  std::int32_t Nm;
  float b;
  double expected[3];  // the published limits, to the digits given
  double tolerance;
};

constexpr float confidences[3] = {0.6827f, 0.90f, 0.9545f};

TEST(UpperLimit, ReferenceCases) {
  const reference_case cases[] = {
      {0, 0.0f, {1.147907, 2.302585, 3.090043}, 1e-6},
      {0, -1000.0f, {1.147907, 2.302585, 3.090043}, 1e-6},
      {0, 1e30f, {1.147907, 2.302585, 3.090043}, 1e-6},
      {1, 0.0f, {2.35978, 3.88972, 4.85782}, 1e-5},
      {5, 1.0f, {5.87383, 8.27578, 9.67542}, 1e-5},
      {10, 3.0f, {9.29372, 12.4073, 14.1636}, 1e-4},
      {3, 10.0f, {1.53336, 3.02033, 4.01045}, 1e-5},
  };
  for (const reference_case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      const float value = upper_limit(c.Nm, c.b, confidences[i]);
      std::printf("Nm=%d b=%g cl=%g -> %.9g\n", c.Nm, double(c.b), double(confidences[i]),
                  double(value));
      EXPECT_NEAR(double(value), c.expected[i], c.tolerance) << "Nm=" << c.Nm << " b=" << c.b;
    }
  }
}

}  // namespace
}  // namespace limit
