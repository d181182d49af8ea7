// The normal and log-normal count laws against the per-count quadrature and
// against values computed independently with mpmath.
#include "analysis/background_counts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace analysis {
namespace {

background_prior uncertain_background(double mean, double sd, prior_shape shape) {
  background_prior b;
  b.estimate = {mean, sd, shape};
  return b;
}

struct law_case {
  prior_shape shape;
  double mean;
  double sd;
  std::int64_t Nm;
};

// The counts checked: every one up to 400 and in the last 100 below Nm, and
// about 400 spread evenly between.
std::vector<std::int64_t> sampled_counts(std::int64_t Nm) {
  std::vector<std::int64_t> counts;
  const std::int64_t step = std::max<std::int64_t>(1, Nm / 400);
  for (std::int64_t m = 0; m <= Nm; m += (m < 400 || m >= Nm - 100 ? 1 : step)) {
    counts.push_back(m);
  }
  return counts;
}

// Each term relative to the largest, against the same ratio by quadrature,
// where it is above 2^-60 (below, the sums that use it cannot see it, and it
// need only stay negligible).  The
// quadrature's log P(I = m) is exact to a few ulp of its size: far in the
// count's tail (log P near -3e5 at Nm = 1e5 for b = 1e6 +- 1e3) that is what
// limits the comparison.
TEST(BackgroundCounts, FastLawsAgreeWithQuadratureAtEachCount) {
  const law_case cases[] = {
      {prior_shape::normal, 5.0, 2.0, 100},        // d > 0
      {prior_shape::normal, 5.0, 4.0, 100},        // d < 0
      {prior_shape::normal, 100.0, 10.0, 300},     // d = 0
      {prior_shape::normal, 100.0, 10.05, 3000},   // d just below 0
      {prior_shape::normal, 1e4, 100.01, 100000},  // d just below 0, long range
      {prior_shape::normal, 10.0, 30.0, 100000},
      {prior_shape::normal, 1e5, 3e4, 100000},
      {prior_shape::normal, 1e6, 3e6, 100000},
      {prior_shape::normal, 1e6, 1e3, 100000},  // counts far below the mean
      {prior_shape::normal, 0.1, 0.3, 50},
      {prior_shape::normal, 0.0, 1e-5, 100},   // a half-normal: the peaks at 0
      {prior_shape::normal, 20.0, 1.0, 2000},  // counts far above the mean
      {prior_shape::lognormal, 5.0, 2.0, 100},
      {prior_shape::lognormal, 5.0, 15.0, 100},
      {prior_shape::lognormal, 0.1, 0.3, 50},
      {prior_shape::lognormal, 100.0, 10.0, 3000},
      {prior_shape::lognormal, 10.0, 30.0, 100000},
      {prior_shape::lognormal, 1e5, 3e4, 100000},
      {prior_shape::lognormal, 1e6, 3e6, 100000},
      {prior_shape::lognormal, 1e6, 1e3, 100000},
      {prior_shape::lognormal, 20.0, 1.0, 2000},
  };
  for (const law_case& c : cases) {
    const prior p{c.mean, c.sd, c.shape};
    const count_law law = background_count_law(uncertain_background(c.mean, c.sd, c.shape), c.Nm);
    const auto top =
        std::size_t(std::max_element(law.pmf.begin(), law.pmf.end()) - law.pmf.begin());
    const double log_top = log_mixed_poisson(p, std::int64_t(top));
    double worst = 0.0;
    for (const std::int64_t m : sampled_counts(c.Nm)) {
      const double log_m = log_mixed_poisson(p, m);
      const double expected = std::exp(log_m - log_top);
      const double value = law.pmf[std::size_t(m)] / law.pmf[top];
      if (expected < 0x1p-60) {
        EXPECT_LE(value, 0x1p-50) << int(c.shape) << " " << c.mean << " " << c.sd << " " << m;
        continue;
      }
      const double allowed = 2e-12 + 4e-16 * (std::fabs(log_m) + std::fabs(log_top));
      worst = std::max(worst, std::fabs(value - expected) / expected / allowed);
    }
    EXPECT_LE(worst, 1.0) << int(c.shape) << " " << c.mean << " " << c.sd << " " << c.Nm;
  }
}

// log P(I = m), computed with mpmath.quad at 40 digits over b (over log b for
// the log-normal) from the prior's density times the Poisson probability,
// split at multiples of the integrand's width around its peak.
struct mpmath_value {
  prior_shape shape;
  double mean;
  double sd;
  std::int64_t m;
  double log_pmf;
};
constexpr mpmath_value mpmath_values[] = {
    {prior_shape::lognormal, 3.0, 1.0, 0, -2.619653423084018712565323},
    {prior_shape::lognormal, 3.0, 1.0, 1, -1.776412544020452045945623},
    {prior_shape::lognormal, 3.0, 1.0, 2, -1.542956070902252036587505},
    {prior_shape::lognormal, 3.0, 1.0, 3, -1.633053758745380515442862},
    {prior_shape::lognormal, 3.0, 1.0, 4, -1.930413347425638094468849},
    {prior_shape::lognormal, 3.0, 1.0, 5, -2.372021260905786470017477},
    {prior_shape::lognormal, 10.0, 30.0, 0, -1.660902572259471881415129},
    {prior_shape::lognormal, 10.0, 30.0, 7, -3.421321306795985437835391},
    {prior_shape::lognormal, 10.0, 30.0, 1000, -15.43512878119100949165334},
    {prior_shape::lognormal, 100000.0, 30000.0, 100000, -11.21701853809135216394791},
    {prior_shape::lognormal, 1000000.0, 3000000.0, 31, -23.09142960298084305450238},
    {prior_shape::normal, 5.0, 4.0, 0, -2.704253604472296672310048},
    {prior_shape::normal, 5.0, 4.0, 3, -2.33437110990911838003106},
    {prior_shape::normal, 5.0, 4.0, 20, -6.445762627635369179499782},
    {prior_shape::normal, 5.0, 2.0, 7, -2.406498903611247767238786},
    {prior_shape::normal, 10.0, 30.0, 50, -4.769463137100826033486032},
    {prior_shape::normal, 100000.0, 30000.0, 100000, -11.22751759502318220858892},
    {prior_shape::normal, 1000000.0, 3000000.0, 100000, -15.41691219397160724470517},
    {prior_shape::normal, 100.0, 10.0, 130, -5.754238580267287145638102},
    {prior_shape::normal, 0.0, 1e-5, 0, -0.000007978827439053607492402452},
    {prior_shape::normal, 0.0, 1e-5, 1, -11.73872935073486885337197},
    {prior_shape::normal, 0.0, 1e-5, 5, -60.49849237821427082375023},
};

TEST(BackgroundCounts, QuadratureAtOneCountAgreesWithMpmath) {
  for (const mpmath_value& v : mpmath_values) {
    const double value = log_mixed_poisson(prior{v.mean, v.sd, v.shape}, v.m);
    EXPECT_NEAR(value, v.log_pmf, 1e-13 * std::max(1.0, std::fabs(v.log_pmf)))
        << int(v.shape) << " " << v.mean << " " << v.sd << " " << v.m;
  }
}

// The fast laws' ratios P(I = m) / P(I = m') against the same from mpmath,
// for every two values of one prior.
TEST(BackgroundCounts, FastLawsAgreeWithMpmath) {
  for (const mpmath_value& a : mpmath_values) {
    for (const mpmath_value& b : mpmath_values) {
      if (a.shape != b.shape || a.mean != b.mean || a.sd != b.sd || a.m >= b.m) continue;
      for (const std::int64_t Nm : {b.m, b.m + 1000}) {
        const count_law law = background_count_law(uncertain_background(a.mean, a.sd, a.shape), Nm);
        const double ratio = law.pmf[std::size_t(a.m)] / law.pmf[std::size_t(b.m)];
        const double expected = std::exp(a.log_pmf - b.log_pmf);
        EXPECT_LE(std::fabs(ratio - expected), 1e-12 * expected)
            << int(a.shape) << " " << a.mean << " " << a.sd << " " << a.m << " " << b.m << " "
            << Nm;
      }
    }
  }
}

// Far in the count's tail, where log P(I = m) is about -3.3e5 and a double
// holds it only to 6e-11, the recurrence's ratios stay exact.
// log P(I = 100000) - log P(I = 99990) for b = 1e6 +- 1e3 (normal): mpmath as
// above.
TEST(BackgroundCounts, NormalLawFarBelowTheMeanAgreesWithMpmath) {
  const double expected = 11.51312547097049510091746;
  for (const std::int64_t Nm : {100000, 100005}) {
    const count_law law =
        background_count_law(uncertain_background(1e6, 1e3, prior_shape::normal), Nm);
    EXPECT_NEAR(std::log(law.pmf[100000] / law.pmf[99990]), expected, 1e-13) << Nm;
  }
}

}  // namespace
}  // namespace analysis
