#include "exact/upper_tail_series.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// mpmath at 60 digits: the hazard f / Q at x0, log Q(x0 + u) - log Q(x0),
// and minus the hazard at x0 + u; u up to a few thousandths of a standard
// deviation, as far as a root search's first step reaches.
struct reference_step {
  double a;
  double x0;
  double u;
  double hazard;
  double value;
  double slope;
};
constexpr reference_step reference[] = {
    {2.0, 0.5, 0.001, 0.33333333333333333, -0.00033355545683947986, -0.33377748167888075},
    {4.0, 6.5, 0.001, 0.61523382805936712, -0.0006152574426810289, -0.61528105546969264},
    {11.0, 15.25, 0.03125, 0.41815228475340273, -0.013082331338034022, -0.41911646944204385},
    {101.0, 114.0, -0.03, 0.16058497830477551, 0.0048148192462432691, -0.16040296661495731},
    {101.0, 114.0, 0.01, 0.16058497830477551, -0.0016061531063186814, -0.16064564242082103},
    {1001.0, 1100.0, 0.5, 0.098625169689349127, -0.049407697616480198, -0.099005596356116128},
    {2147483648.0, 2147530000.0, 2.0, 3.2914825936976128e-5, -6.5830397758004876e-5,
     -3.2915571821811674e-5},
};

TEST(UpperTailSeries, StepsFromOnePointMatchTheTailsThere) {
  for (const reference_step& r : reference) {
    const exact::upper_tail_series series(r.a, r.x0 - r.a, r.x0, r.hazard);
    const exact::upper_tail_series::step step = series.at(r.u);
    EXPECT_NEAR(step.value, r.value, 4e-16 * std::fabs(r.value)) << r.a << " " << r.u;
    // The slope only steers Newton's method; its terms cancel to the hazard.
    EXPECT_NEAR(step.slope, r.slope, 1e-14 * std::fabs(r.slope)) << r.a << " " << r.u;
    EXPECT_LT(step.left_out, 1e-16) << r.a << " " << r.u;
  }
}

TEST(UpperTailSeries, WhatIsLeftOutBoundsTheErrorFarFromThePoint) {
  // a = 2: Q = (1 + x) e^-x, so the step is log((1 + x0 + u) / (1 + x0)) - u
  // exactly; half way to the pole at x = 0 the series no longer settles.
  const double x0 = 0.5;
  const exact::upper_tail_series series(2.0, x0 - 2.0, x0, x0 / (1.0 + x0));
  for (const double u : {-0.25, 0.25, 0.05}) {
    const exact::upper_tail_series::step step = series.at(u);
    const double exact_value = std::log1p(u / (1.0 + x0)) - u;
    EXPECT_LE(std::fabs(step.value - exact_value), step.left_out + 1e-16) << u;
  }
  EXPECT_GT(series.at(-0.25).left_out, 1e-4);
}

}  // namespace
