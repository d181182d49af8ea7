#include "exact/gamma_tails.hpp"

#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/fraction.hpp>
#include <boost/type_traits/integral_constant.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "exact/no_throw_policy.hpp"

namespace exact {

namespace {

// Above this shape Boost's own dispatch may choose O(sqrt(a))-term series;
// below it every method it picks converges in a few hundred terms at most.
constexpr double large_shape = 200.0;

// Boost's own bound for its 53-bit uniform (Temme) expansion: inside
// |x - a| < sqrt(20 a) the expansion is accurate at a > 200; outside it both
// continued fractions below converge in under ~50 terms at any shape.
constexpr double uniform_expansion_width = 4.47213595499958;  // sqrt(20)

constexpr std::uintmax_t max_fraction_terms = 1000;

// Legendre's fraction for M(x) = Q(a, x) / density, with every partial
// denominator divided by x and numerator by x^2 so that no term overflows or
// turns subnormal even at x near the largest double:
//   1 / M = B0 + A1 / (B1 + A2 / (B2 + ...)),
//   B_k = 1 + (2k + 1 - a) / x,  A_k = k (a - k) / x^2.
// For integer a the fraction ends at k = a, where A_k = 0.
class upper_fraction {
 public:
  using result_type = std::pair<double, double>;
  upper_fraction(double a, double x) : a_(a), x_(x) {}
  std::pair<double, double> operator()() {
    const double k = k_;
    k_ += 1.0;
    return {k * (a_ - k) / x_ / x_, 1.0 + (2.0 * k + 1.0 - a_) / x_};
  }

 private:
  double a_;
  double x_;
  double k_ = 0.0;
};

// The fraction for L(x) = P(a, x) / density below the mode:
//   L = x / (a + c1 / (a + 1 + c2 / (a + 2 + ...))),
//   c_(2j+1) = -(a + j) x,  c_(2j) = j x.
class lower_fraction {
 public:
  using result_type = std::pair<double, double>;
  lower_fraction(double a, double x) : a_(a), x_(x) {}
  std::pair<double, double> operator()() {
    const double k = k_;
    k_ += 1.0;
    if (k == 0.0) return {0.0, a_};
    const double j = std::floor(k / 2.0);
    const double c = (k == 2.0 * j) ? j * x_ : -(a_ + j) * x_;
    return {c, a_ + k};
  }

 private:
  double a_;
  double x_;
  double k_ = 0.0;
};

double upper_fraction_ratio(double a, double x) {
  upper_fraction fraction(a, x);
  std::uintmax_t terms = max_fraction_terms;
  return 1.0 / boost::math::tools::continued_fraction_b(
                   fraction, std::numeric_limits<double>::epsilon(), terms);
}

double lower_fraction_ratio(double a, double x) {
  lower_fraction fraction(a, x);
  std::uintmax_t terms = max_fraction_terms;
  return x / boost::math::tools::continued_fraction_b(
                 fraction, std::numeric_limits<double>::epsilon(), terms);
}

// Signed distance of x from a in standard deviations of the density.
double standard_offset(double a, double x) {
  return (x - a) / std::sqrt(a);
}

}  // namespace

double gamma_density(double a, double x) {
  return boost::math::gamma_p_derivative(a, x, no_throw_policy());
}

gamma_tails regularised_gamma_tails(double a, double x) {
  const no_throw_policy policy;
  if (a <= large_shape) {
    // The smaller tail directly, the other as its complement: near the
    // median both exceed 1/3, so the complement costs no relative digits.
    if (x >= a) {
      const double q = boost::math::gamma_q(a, x, policy);
      return {1.0 - q, q};
    }
    const double p = boost::math::gamma_p(a, x, policy);
    return {p, 1.0 - p};
  }
  const double t = standard_offset(a, x);
  if (t >= uniform_expansion_width) {
    const double q = gamma_density(a, x) * upper_mills_ratio(a, x);
    return {1.0 - q, q};
  }
  if (t <= -uniform_expansion_width) {
    const double p = gamma_density(a, x) * lower_fraction_ratio(a, x);
    return {p, 1.0 - p};
  }
  // Boost's own choice for a > 200 and |x - a| < sqrt(20 a), called
  // directly: its public gamma_q reaches it only for x <= 1000.  The
  // expansion returns the tail on x's side of a.
  const double tail = boost::math::detail::igamma_temme_large(
      a, x, policy, static_cast<boost::integral_constant<int, 53> const*>(nullptr));
  if (x >= a) return {1.0 - tail, tail};
  return {tail, 1.0 - tail};
}

double upper_mills_ratio(double a, double x) {
  if (standard_offset(a, x) >= uniform_expansion_width) return upper_fraction_ratio(a, x);
  const double density = gamma_density(a, x);
  const double q = regularised_gamma_tails(a, x).upper;
  if (!(density > 0.0)) return std::numeric_limits<double>::infinity();
  return q / density;
}

}  // namespace exact
