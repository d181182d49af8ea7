// The posterior with a log-normal efficiency against a plain evaluation of
// its definition: over eps = exp(mu + sigma z),
//   tail(S)     = E[T(eps S) / eps] / E[1 / eps],
//   1 - tail(S) = E[U(eps S) / eps] / E[1 / eps],
//   density(S)  = E[D(eps S)] / E[1 / eps],
// with T(x) = sum_j Poisson(j | x) cdf[Nm - j], U = 1 - T as the sum over
// 1 - cdf plus P(J > Nm), and D the sum over the pmf, each term a Boost
// Poisson pdf (or, for a known background and a large count, T, U and D from
// Q(Nm + 1, b + x) and its derivative), and every expectation a Gauss-Kronrod
// quadrature on pieces of two standard deviations out to 13 (to 1e-13 each).
#include "analysis/posterior.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/background_counts.hpp"
#include "analysis/credible_limits.hpp"

namespace analysis {
namespace {

struct plain_posterior {
  std::function<double(double)> T;
  std::function<double(double)> U;
  std::function<double(double)> D;
  double mu;
  double sigma;

  template <class F>
  static double normal_expectation(F f) {
    double sum = 0.0;
    for (int piece = 0; piece < 13; ++piece) {
      const double a = -13.0 + 2.0 * piece;
      sum += boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
          [&](double z) { return std::exp(-z * z / 2.0) * 0.3989422804014327 * f(z); }, a, a + 2.0,
          8, 1e-13);
    }
    return sum;
  }
  double inverse_mean() const {
    return normal_expectation([&](double z) { return std::exp(-mu - sigma * z); });
  }
  double over_efficiency(const std::function<double(double)>& H, double S) const {
    return normal_expectation([&](double z) {
             const double eps = std::exp(mu + sigma * z);
             return H(eps * S) / eps;
           }) /
           inverse_mean();
  }
  double density(double S) const {
    return normal_expectation([&](double z) { return D(std::exp(mu + sigma * z) * S); }) /
           inverse_mean();
  }
};

// Boost's functions in double throughout: fast enough for many terms.
using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Sum over j of Poisson(j | x) law[Nm - j], over j within 12 sd of x (the
// terms beyond are below 1e-31 of the largest).
double plain_sum(const std::vector<double>& law, double x) {
  const std::int64_t K = std::int64_t(law.size()) - 1;
  if (x == 0.0) return law.back();
  const double reach = 12.0 * std::sqrt(x) + 15.0;
  const std::int64_t first = std::max<std::int64_t>(0, std::int64_t(x - reach));
  const std::int64_t last = std::min<std::int64_t>(K, std::int64_t(x + reach));
  const boost::math::poisson_distribution<double, in_double> J(x);
  double sum = 0.0;
  for (std::int64_t j = first; j <= last; ++j) sum += boost::math::pdf(J, double(j)) * law[K - j];
  return sum;
}

// P(n, y) and Q(n, y); below y = 1 with n > 100, P < y^n / n! < 1e-150 (and
// Boost's functions overflow inside there).
double lower_gamma(double n, double y) {
  return n > 100.0 && y < 1.0 ? 0.0 : boost::math::gamma_p(n, y, in_double());
}
double upper_gamma(double n, double y) {
  return n > 100.0 && y < 1.0 ? 1.0 : boost::math::gamma_q(n, y, in_double());
}

struct efficiency_case {
  std::int64_t Nm;
  background_prior b;
  prior eff;
};

background_prior background(double mean, double sd, prior_shape shape = prior_shape::gamma) {
  background_prior b;
  b.estimate = {mean, sd, shape};
  return b;
}

prior lognormal(double mean, double sd) {
  return {mean, sd, prior_shape::lognormal};
}

plain_posterior plain(const efficiency_case& c) {
  const double s2 = std::log1p((c.eff.sd / c.eff.mean) * (c.eff.sd / c.eff.mean));
  plain_posterior p{{}, {}, {}, std::log(c.eff.mean) - s2 / 2.0, std::sqrt(s2)};
  const prior& b = c.b.estimate;
  const double n = double(c.Nm) + 1.0;
  if (!c.b.from_sideband && b.sd == 0.0 && c.Nm > 5000) {
    const double at_zero = upper_gamma(n, b.mean);
    p.T = [=](double x) { return upper_gamma(n, b.mean + x) / at_zero; };
    p.U = [=](double x) {
      return b.mean == 0.0 ? lower_gamma(n, x) : (at_zero - upper_gamma(n, b.mean + x)) / at_zero;
    };
    p.D = [=](double x) {
      return boost::math::gamma_p_derivative(n, b.mean + x, in_double()) / at_zero;
    };
    return p;
  }
  const count_law law = background_count_law(c.b, c.Nm);
  std::vector<double> above(law.pmf.size(), 0.0);  // 1 - cdf
  for (std::size_t m = above.size() - 1; m > 0; --m) above[m - 1] = above[m] + law.pmf[m];
  p.T = [cdf = law.cdf](double x) { return plain_sum(cdf, x); };
  p.U = [=](double x) { return plain_sum(above, x) + lower_gamma(n, x); };
  p.D = [pmf = law.pmf](double x) { return plain_sum(pmf, x); };
  return p;
}

// Small and large counts, backgrounds below, at and far above them, and
// efficiency spreads from 2 % to the largest allowed (sd = eff / 2).
const std::vector<efficiency_case> cases = {
    {0, background(0.0, 0.0), lognormal(1.0, 0.5)},
    {3, background(1.0, 0.0), lognormal(0.8, 0.08)},
    {20, background(4.0, 2.0), lognormal(0.8, 0.016)},
    {100, background(100.0, 0.0), lognormal(0.8, 0.08)},
    {60, background(0.1, 0.0), lognormal(1.0, 0.5)},
    {35, background(30.0, 9.0, prior_shape::lognormal), lognormal(150.0, 45.0)},
    {200, background(2000.0, 0.0), lognormal(0.5, 0.25)},
    {300, background(250.0, 75.0), lognormal(0.8, 0.4)},
    {100000, background(1e5, 0.0), lognormal(0.8, 0.4)},
    {20000, background(0.0, 0.0), lognormal(0.8, 0.04)},
};

// Tails from the posterior's lower end to beyond its 0.9999 limit.
constexpr double confidences[] = {1e-4, 0.5, 0.9, 0.9999};

TEST(Posterior, ALogNormalEfficiencysTailAndDensityMeetTheirPlainQuadrature) {
  for (const efficiency_case& c : cases) {
    const model m{c.Nm, c.b, c.eff};
    const posterior fast(m);
    const plain_posterior reference = plain(c);
    for (const double confidence : confidences) {
      const double S = upper_limit(m, confidence);
      const double tail = reference.over_efficiency(reference.T, S);
      // Near 1 the complement 1 - tail is what a lower end solves for: its
      // values, near 1, are sums of rounded terms good to some 1e-14.
      if (tail <= 0.5) {
        EXPECT_LE(std::fabs(fast.tail(S) - tail), 1e-10 * tail)
            << c.Nm << " " << c.b.estimate.mean << " " << c.eff.sd << " at " << S;
      } else {
        const double complement = reference.over_efficiency(reference.U, S);
        EXPECT_LE(std::fabs((1.0 - fast.tail(S)) - complement), 1e-9 * complement)
            << c.Nm << " " << c.b.estimate.mean << " " << c.eff.sd << " at " << S;
      }
      const double density = reference.density(S);
      EXPECT_LE(std::fabs(fast.density(S) - density), 1e-10 * density)
          << c.Nm << " " << c.b.estimate.mean << " " << c.eff.sd << " at " << S;
    }
  }
}

// At S = 0 the tail is 1 and the density is E[D(0)] / E[1 / eps].
TEST(Posterior, ALogNormalEfficiencysDensityAtZeroIsTheCountsLawAtNm) {
  for (const efficiency_case& c : cases) {
    const posterior fast(model{c.Nm, c.b, c.eff});
    const plain_posterior reference = plain(c);
    EXPECT_EQ(fast.tail(0.0), 1.0);
    EXPECT_LE(std::fabs(fast.density(0.0) - reference.density(0.0)), 1e-12 * reference.density(0.0))
        << c.Nm;
  }
}

}  // namespace
}  // namespace analysis
