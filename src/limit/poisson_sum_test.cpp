#include "limit/poisson_sum.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "limit/limit_equation.hpp"
#include "runtime/math_functions.hpp"

namespace limit {
namespace {

// The loop's exponent for term k of the sum with mean mu.
double loop_exponent(double mu, std::int64_t k) {
  return (math_log(mu) * double(k) - mu) - double(log_factorial(std::int32_t(k)));
}

// The sum written as the loop writes it.
float literal_sum(double mu, std::int32_t Nm) {
  float sum = float(math_exp(-mu));
  for (std::int64_t k = 1; k <= Nm; ++k) {
    sum = float(math_exp(loop_exponent(mu, k)) + double(sum));
  }
  return sum;
}

float fast_sum(double mu, std::int32_t Nm) {
  poisson_sum p = start_poisson_sum(mu, float(math_exp(-mu)), Nm, true);
  advance_poisson_sum(p, Nm);
  EXPECT_TRUE(p.done);
  return p.sum;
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

TEST(TermExponentBound, CoversTheLoopExponent) {
  std::mt19937_64 random(777);
  std::uniform_real_distribution<double> log_mean(std::log(1e-40), std::log(3e9));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const double mu = double(float(std::exp(log_mean(random))));
    // Half the trials near the mean, where the bound is tightest.
    double kd = unit(random) < 0.5 ? mu + (unit(random) - 0.5) * 20.0 * std::sqrt(mu + 1.0)
                                   : std::exp(unit(random) * std::log(double(INT32_MAX)));
    if (!(kd >= 1.0)) kd = 1.0;
    if (kd > double(INT32_MAX)) kd = double(INT32_MAX);
    const std::int64_t k = std::int64_t(kd);
    const double e = loop_exponent(mu, k);
    ASSERT_LE(e, term_exponent_bound(mu, math_log(mu), k)) << "mu=" << mu << " k=" << k;
  }
}

TEST(NegligibleExponent, TermsBelowItLeaveTheSumUnchanged) {
  std::vector<float> sums = {0.0f, 1e-45f, 3e-45f, FLT_MIN,        1.0f,   0.999999f,
                             0.5f, 2.0f,   1e30f,  FLT_MAX / 4.0f, FLT_MAX};
  std::mt19937 random(99);
  for (int i = 0; i < 20000; ++i) {
    sums.push_back(std::bit_cast<float>(std::uint32_t(random() % 0x7f800000u)));
  }
  for (const float sum : sums) {
    const double e = negligible_exponent(sum);
    const double largest_skipped = math_exp(e);
    ASSERT_EQ(float(largest_skipped + double(sum)), sum) << sum;
    // Not needlessly small: eight times the term moves a normal sum.
    if (sum >= FLT_MIN && sum <= FLT_MAX / 2.0f) {
      ASSERT_NE(float(8.0 * largest_skipped + double(sum)), sum) << sum;
    }
  }
}

struct sum_case {
  double mu;
  std::int32_t Nm;
};

TEST(PoissonSum, EqualsTheLiteralSum) {
  std::vector<sum_case> cases;
  for (const std::int32_t Nm : {1, 2, 3, 7, 30, 100, 1000, 5000}) {
    for (const double mu : {1e-45, 1e-30, 1e-3, 0.1, 0.5, 1.0, 1.5, 3.0, 10.0, 87.0, 104.0, 150.0,
                            700.0, 750.0, 1e4, 1e30}) {
      cases.push_back({mu, Nm});
    }
    for (const double ratio : {0.3, 0.8, 0.95, 1.0, 1.05, 1.3, 2.0}) {
      cases.push_back({double(float(ratio * Nm)), Nm});
      cases.push_back({double(float(ratio * Nm)) + double(0.37f), Nm});
    }
  }
  for (const double mu : {60000.0, 95000.0, 99000.0, 100000.0, 100150.67, 101000.0, 104000.0}) {
    cases.push_back({mu, 100000});
  }
  for (const sum_case& c : cases) {
    const float expected = literal_sum(c.mu, c.Nm);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(fast_sum(c.mu, c.Nm)),
              std::bit_cast<std::uint32_t>(expected))
        << "mu=" << c.mu << " Nm=" << c.Nm;
  }
}

// Beyond any whole computation a test can afford: the terms just outside the
// computed window, at the largest counts, cannot change the sum.
TEST(PoissonSum, TermsOutsideTheWindowAreNegligibleAtLargeCounts) {
  const std::int32_t Nm = INT32_MAX;
  for (const double mu : {0.5, 30.0, 1e5, 3e6, 1e8, 1.0e9, 2.0e9}) {
    poisson_sum p = start_poisson_sum(mu, float(math_exp(-mu)), Nm, true);
    const float first_sum = p.sum;
    const std::int64_t first_k = p.next_k;
    for (std::int64_t k = first_k - 1; k >= 1 && k >= first_k - 20000; --k) {
      ASSERT_LT(loop_exponent(mu, k), negligible_exponent(first_sum)) << "mu=" << mu << " k=" << k;
    }
    if (mu > 1e8) continue;  // the window itself overflows there (see the request tests)
    advance_poisson_sum(p, Nm);
    ASSERT_TRUE(p.done);
    ASSERT_LT(p.next_k, std::int64_t(Nm)) << "mu=" << mu;
    for (std::int64_t k = p.next_k; k < p.next_k + 20000; ++k) {
      ASSERT_LT(loop_exponent(mu, k), negligible_exponent(p.sum)) << "mu=" << mu << " k=" << k;
    }
  }
}

}  // namespace
}  // namespace limit
