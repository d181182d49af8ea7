#include "exact/log1pmx.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// log(1 + y) - y at doubles y, from mpmath at 40 digits, rounded to double.
struct reference_point {
  double y;
  double value;
};
constexpr reference_point reference[] = {
    {-0x1.0000000000000p-1, -0x1.8b90bfbe8e7bdp-3},    // -0.5
    {-0x1.cbc6a7ef9db23p-2, -0x1.2d19116e12910p-3},    // -0.449
    {-0x1.3333333333333p-2, -0x1.d047f8d7060dcp-5},    // -0.3
    {-0x1.0624dd2f1a9fcp-10, -0x1.0c9d52f8b98eap-21},  // -1e-3
    {0x1.0000000000000p-30, -0x1.fffffffaaaaabp-62},   // 2^-30
    {0x1.4f8b588e368f1p-17, -0x1.b7cd3d7689047p-35},   // 1e-5
    {0x1.0a3d70a3d70a4p-3, -0x1.fe0674ef4fba5p-8},     // 0.13
    {0x1.0000000000000p-1, -0x1.833704d019ed0p-4},     // 0.5
    {0x1.5555555555555p-1, -0x1.3f2996b51040ep-3},     // 2/3
    {0x1.e666666666666p-1, -0x1.20f15642b7aa5p-2},     // 0.95
    {0x1.0000000000000p+0, -0x1.3a37a020b8c22p-2},     // 1
    {0x1.8000000000000p+0, -0x1.2adbf0f1f1f88p-1},     // 1.5
    {0x1.f400000000000p+9, -0x1.f08badec6360fp+9},     // 1000
};

TEST(Log1pmx, WithinFourUlpsOfTheReferenceOnBothSidesOfTheSeriesRange) {
  for (const reference_point& p : reference) {
    EXPECT_NEAR(exact::log1pmx(p.y), p.value, 4.0 * 0x1p-53 * std::fabs(p.value)) << p.y;
  }
}

TEST(Log1pmx, ZeroAndBelowTheDoubleRange) {
  EXPECT_EQ(exact::log1pmx(0.0), 0.0);
  // The value, -y^2 / 2, underflows to zero without a NaN from the series.
  EXPECT_EQ(exact::log1pmx(1e-300), 0.0);
}

}  // namespace
