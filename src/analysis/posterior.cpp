// The sums run from J's largest term within 0 .. Nm outwards, by the ratio of
// consecutive terms.  For the Poisson law, and the negative binomial of
// shape r >= 1, that ratio falls as j grows: once it is rho < 1 going out, the
// terms left are below a geometric series, and the law they multiply is at
// most 1 (the background law is divided by its value at Nm, its largest
// cumulative value), so the rest of the sum is at most term * rho / (1 - rho).
// A sum stops when that bound is below 2^-60 of the sum so far.
#include "analysis/posterior.hpp"

#include <algorithm>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <limits>

namespace analysis {

namespace {

constexpr double negligible_share = 0x1p-60;
// e^-x stays a normal double below this x.
constexpr double min_exp_start = 700.0;
constexpr double quadrature_tolerance = 1e-12;
constexpr unsigned quadrature_depth = 15;
// log eps is normal: beyond 12 standard deviations lies a mass of 4e-33, and
// the integrands are at most 1 while every tail solved for is at least 1e-4.
constexpr double normal_reach = 12.0;

// The integral of the standard normal density times f over the line.
template <class F>
double normal_expectation(F f) {
  auto g = [&](double z) { return std::exp(-z * z / 2.0) * 0.39894228040143267794 * f(z); };
  return boost::math::quadrature::gauss_kronrod<double, 31>::integrate(
      g, -normal_reach, normal_reach, quadrature_depth, quadrature_tolerance);
}

// Sum over j = 0 .. K of w_j law[K - j], from w_j0 = w0, w_{j+1} = w_j up(j).
// `ratios_fall`: up(j) falls as j grows, so both directions may stop early.
template <class Up>
double convolved(const std::vector<double>& law, std::size_t j0, double w0, Up up,
                 bool ratios_fall) {
  const std::size_t K = law.size() - 1;
  if (!(w0 > 0.0)) return 0.0;
  double sum = w0 * law[K - j0];
  double w = w0;
  for (std::size_t j = j0; j < K; ++j) {
    const double rho = up(j);
    w *= rho;
    sum += w * law[K - j - 1];
    if (w == 0.0) break;
    if (ratios_fall && rho < 1.0 && w * rho <= negligible_share * (1.0 - rho) * sum) break;
  }
  w = w0;
  for (std::size_t j = j0; j > 0; --j) {
    const double rho = 1.0 / up(j - 1);
    w *= rho;
    sum += w * law[K - j + 1];
    if (w == 0.0) break;
    if (ratios_fall && rho < 1.0 && w * rho <= negligible_share * (1.0 - rho) * sum) break;
  }
  return sum;
}

std::size_t mode_within(double mode, std::size_t K) {
  if (!(mode > 0.0)) return 0;
  return std::size_t(std::min(std::floor(mode), double(K)));
}

}  // namespace

posterior::posterior(const model& m)
    : Nm_(m.Nm), counts_(background_count_law(m.b, m.Nm)), eff_(m.eff) {
  if (eff_.sd > 0.0 && eff_.shape == prior_shape::gamma) {
    a_ = (eff_.mean / eff_.sd) * (eff_.mean / eff_.sd);
    c_ = a_ / eff_.mean;
  } else if (eff_.sd > 0.0) {
    const double s2 = std::log1p((eff_.sd / eff_.mean) * (eff_.sd / eff_.mean));
    sigma_ = std::sqrt(s2);
    mu_ = std::log(eff_.mean) - s2 / 2.0;
  }
  scale_ = (double(Nm_) + 1.0 + 3.0 * std::sqrt(double(Nm_) + 1.0)) / eff_.mean;
}

double posterior::poisson_sum(const std::vector<double>& law, double x) const {
  const std::size_t K = law.size() - 1;
  if (x == 0.0) return law[K];
  auto up = [x](std::size_t j) { return x / double(j + 1); };
  // Where e^-x is a normal double, the terms may start from j = 0: they rise
  // to the mode and fall after it, so none is lost to underflow before it
  // could matter, and the start costs one exponential.
  if (x < min_exp_start) return convolved(law, 0, std::exp(-x), up, true);
  const std::size_t j0 = mode_within(x, K);
  return convolved(law, j0, boost::math::gamma_p_derivative(double(j0) + 1.0, x), up, true);
}

double posterior::negative_binomial_sum(const std::vector<double>& law, double r, double S) const {
  const std::size_t K = law.size() - 1;
  if (S == 0.0) return law[K];
  const double q = c_ / (c_ + S);
  const double one_minus_q = S / (c_ + S);
  const std::size_t j0 = mode_within(r > 1.0 ? (r - 1.0) * S / c_ : 0.0, K);
  // The law is q^r (1 - q)^j0 times a function of r and j0.  q rounded to a
  // double is off by an ulp, which the power r (up to (mean/sd)^2) would
  // magnify: the rounded powers are replaced by the true ones.
  const double correction = r * (-std::log1p(S / c_) - std::log(q)) +
                            double(j0) * (std::log(one_minus_q) - std::log1p(-q));
  const double w0 =
      boost::math::pdf(boost::math::negative_binomial_distribution<double>(r, q), double(j0)) *
      std::exp(correction);
  return convolved(
      law, j0, w0,
      [r, one_minus_q](std::size_t j) { return (double(j) + r) * one_minus_q / double(j + 1); },
      r >= 1.0);
}

double posterior::tail(double S) const {
  if (S == 0.0) return 1.0;
  if (eff_.sd == 0.0) return poisson_sum(counts_.cdf, eff_.mean * S);
  if (eff_.shape == prior_shape::gamma) return negative_binomial_sum(counts_.cdf, a_ - 1.0, S);
  // E[H(eps S) / eps] / E[1 / eps]: the weight 1/eps shifts log eps's mean by -sigma^2.
  const double shifted = mu_ - sigma_ * sigma_;
  return normal_expectation(
      [&](double z) { return poisson_sum(counts_.cdf, std::exp(shifted + sigma_ * z) * S); });
}

double posterior::density(double S) const {
  if (eff_.sd == 0.0) return eff_.mean * poisson_sum(counts_.pmf, eff_.mean * S);
  if (eff_.shape == prior_shape::gamma) {
    return (a_ - 1.0) / c_ * negative_binomial_sum(counts_.pmf, a_, S);
  }
  // 1 / E[1 / eps] = exp(mu - sigma^2 / 2).
  return std::exp(mu_ - sigma_ * sigma_ / 2.0) * normal_expectation([&](double z) {
           return poisson_sum(counts_.pmf, std::exp(mu_ + sigma_ * z) * S);
         });
}

}  // namespace analysis
