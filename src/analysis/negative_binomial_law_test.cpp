// The negative binomial law in Loader's form against Boost's law in long
// double where the latter's q and 1 - q are both exact enough, and against
// the Poisson law it becomes as the shape grows: at r = 1e30 the two differ
// by a relative (j - x)^2 / (2 r), far below rounding.
#include "analysis/negative_binomial_law.hpp"

#include <gtest/gtest.h>

#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <cmath>
#include <cstddef>
#include <limits>

namespace analysis {
namespace {

negative_binomial_odds odds(double s) {
  return {s, std::log1p(s)};
}

TEST(NegativeBinomialLaw, MeetsBoostsLawAwayFromTheEdges) {
  const struct {
    double r;
    double s;
  } cases[] = {{0.02, 0.5},  {0.5, 3.0},  {1.0, 1.0},  {1.5, 40.0}, {4.0, 0.25},
               {99.0, 0.01}, {25.0, 7.0}, {1e4, 1e-3}, {3.0, 5e4},  {2e6, 0.05}};
  for (const auto& c : cases) {
    // q and 1 - q exact in long double for these s: 1 / (1 + s) to 64 bits.
    const long double q = 1.0L / (1.0L + (long double)c.s);
    const boost::math::negative_binomial_distribution<long double> law((long double)c.r, q);
    const double mean = c.r * c.s;
    for (const double j :
         {0.0, 1.0, std::floor(mean), std::floor(mean) + 1.0, std::floor(2.0 * mean + 3.0)}) {
      const double expected = double(boost::math::pdf(law, (long double)j));
      const double value = negative_binomial_pmf(c.r, odds(c.s), std::size_t(j));
      EXPECT_LE(std::fabs(value - expected), 2e-14 * expected) << c.r << " " << c.s << " " << j;
    }
  }
}

TEST(NegativeBinomialLaw, BecomesThePoissonLawAsTheShapeGrows) {
  for (const double x : {1e-3, 0.7, 6.0, 350.0, 2e5}) {
    const double r = 1e30;
    const boost::math::poisson_distribution<double> poisson(x);
    for (const double j :
         {0.0, 1.0, std::floor(x), std::floor(x) + 2.0, std::floor(2.0 * x + 5.0)}) {
      const double expected = boost::math::pdf(poisson, j);
      const double value = negative_binomial_pmf(r, odds(x / r), std::size_t(j));
      EXPECT_LE(std::fabs(value - expected), 1e-13 * expected) << x << " " << j;
    }
  }
}

// Near a shape of 0 and beyond the double range of s, q^r = (1 + s)^-r from
// log(1 + s) alone; terms past 0 vanish at s = infinity.
TEST(NegativeBinomialLaw, OddsBeyondTheDoubleRangeKeepTheirLogarithm) {
  const double log1p_s = 800.0;
  const negative_binomial_odds huge{std::numeric_limits<double>::infinity(), log1p_s};
  EXPECT_NEAR(negative_binomial_pmf(0.002, huge, 0), std::exp(-1.6), 1e-15);
  EXPECT_EQ(negative_binomial_pmf(3.0, huge, 5), 0.0);
}

}  // namespace
}  // namespace analysis
