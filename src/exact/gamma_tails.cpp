#include "exact/gamma_tails.hpp"

#include <array>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/fraction.hpp>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "exact/log1pmx.hpp"
#include "exact/solver_policy.hpp"
#include "exact/uniform_gamma_coefficients.hpp"

namespace exact {

namespace {

// Above this shape the uniform expansion (uniform_gamma_coefficients.hpp,
// 7 orders in 1/a) is accurate to 5e-20 relative wherever |eta| <= 0.3 and
// |z| <= 26, as its generating script checks.
constexpr double uniform_shape = 200.0;
constexpr double max_uniform_eta = 0.3;
// exp(z^2) stays finite and erfc(z) normal.
constexpr double max_uniform_z = 26.0;
// At or below uniform_shape: the continued fraction above the bulk from this
// many standard deviations on, where it converges in under ~50 terms;
// Boost's gamma_p and gamma_q nearer.
constexpr double fraction_sigmas = 4.5;
constexpr std::uintmax_t max_fraction_terms = 1000;
constexpr double log_two_pi = 1.8378770664093454836;
constexpr double sqrt_two_pi = 2.5066282746310005024;
constexpr double pi = 3.1415926535897932385;
// Below exp(-690) a tail is no longer trusted to Boost's own evaluation,
// which would report an underflow: the continued fraction gives its log.
constexpr double smallest_direct_log_tail = -690.0;
// Tails at least this large keep full digits as plain doubles.
constexpr double smallest_plain_tail = 0x1p-960;

// Legendre's fraction for M = Q / f above the bulk, with every partial
// denominator divided by x and numerator by x^2 so that no term overflows:
//   1 / M = B0 + A1 / (B1 + A2 / (B2 + ...)),
//   B_k = (d + 2k + 1) / x,  A_k = k (a - k) / x^2,
// d = x - a given apart from x.  For integer a it ends at k = a.
class upper_fraction {
 public:
  using result_type = std::pair<double, double>;
  upper_fraction(double a, double d, double x) : a_(a), d_(d), x_(x) {}
  std::pair<double, double> operator()() {
    const double k = k_;
    k_ += 1.0;
    return {k * (a_ - k) / x_ / x_, (d_ + (2.0 * k + 1.0)) / x_};
  }

 private:
  double a_;
  double d_;
  double x_;
  double k_ = 0.0;
};

// The fraction for L = P / f below the bulk:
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

double log_upper_fraction(double a, double d, double x) {
  upper_fraction fraction(a, d, x);
  std::uintmax_t terms = max_fraction_terms;
  const double inverse = boost::math::tools::continued_fraction_b(
      fraction, std::numeric_limits<double>::epsilon(), terms);
  if (terms >= max_fraction_terms) {
    boost::math::policies::raise_evaluation_error<double>(
        "exact::gamma_tails_at", "upper fraction did not converge at %1%", x, solver_policy());
  }
  return -std::log(inverse);
}

double log_lower_fraction(double a, double x) {
  lower_fraction fraction(a, x);
  std::uintmax_t terms = max_fraction_terms;
  const double denominator = boost::math::tools::continued_fraction_b(
      fraction, std::numeric_limits<double>::epsilon(), terms);
  if (terms >= max_fraction_terms) {
    boost::math::policies::raise_evaluation_error<double>(
        "exact::gamma_tails_at", "lower fraction did not converge at %1%", x, solver_policy());
  }
  return std::log(x / denominator);
}

// sum_k c_k(eta) a^-k of the uniform expansion.
double uniform_sum(double eta, double a) {
  namespace u = uniform_gamma;
  const auto poly = [eta](const auto& c) {
    double sum = 0.0;
    for (std::size_t j = std::size(c); j-- > 0;) sum = sum * eta + c[j];
    return sum;
  };
  const double terms[] = {poly(u::c0), poly(u::c1), poly(u::c2), poly(u::c3),
                          poly(u::c4), poly(u::c5), poly(u::c6)};
  static_assert(std::size(terms) == std::size_t(u::orders));
  const double inverse_a = 1.0 / a;
  double sum = 0.0;
  for (std::size_t k = std::size(terms); k-- > 0;) sum = sum * inverse_a + terms[k];
  return sum;
}

// log f from its large-shape form, f = exp(-a eta^2 / 2) sqrt(a / 2 pi) / (Gamma*(a) x),
// with a eta^2 / 2 = -a log1pmx(d / a) taken from d.
double log_density_large(const gamma_shape& s, double x, double half_eta2) {
  return -s.a * half_eta2 - s.log_scale - std::log(x);
}

// Boost's density keeps full relative digits where it is normal; its
// logarithm by terms would lose eps times the largest of them.  Boost forms
// the density as x^a e^-x / Gamma(a), divided by x: below x = 1 that
// product must be normal too, or its last digits are lost among the
// subnormals (b = 0 at the tiniest levels).
double log_density_small(const gamma_shape& s, double x, double by_terms) {
  const double log_product = x < 1.0 ? by_terms + std::log(x) : by_terms;
  if (log_product < smallest_direct_log_tail || by_terms > 0.0) return by_terms;
  return std::log(boost::math::gamma_p_derivative(s.a, x, solver_policy()));
}
double log_density_small(const gamma_shape& s, double x) {
  return log_density_small(s, x, (s.a - 1.0) * std::log(x) - x - s.log_gamma());
}

gamma_point from_upper_mills(double log_density, double log_upper_mills) {
  const double upper = std::exp(log_density + log_upper_mills);
  const double lower = 1.0 - upper;
  return {lower, upper, log_density, std::log(lower) - log_density, log_upper_mills};
}

gamma_point from_lower_mills(double log_density, double log_lower_mills) {
  const double lower = std::exp(log_density + log_lower_mills);
  const double upper = 1.0 - lower;
  return {lower, upper, log_density, log_lower_mills, std::log(upper) - log_density};
}

// exp(z^2) erfc(z) for z >= 0.  The product must see the square of the very
// z erfc sees, to full precision: an error of one ulp in z^2 alone would cost
// z^2 ulps of the product (z up to 26).  So z^2 = hi + lo exactly (Dekker's
// product, the factors split in halves of 26 bits), and exp(z^2) =
// exp(hi) (1 + lo) to within eps^2.
double scaled_erfc(double z) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double c = splitter * z;
  const double high = c - (c - z);
  const double low = z - high;
  const double square = z * z;
  const double square_error = ((high * high - square) + 2.0 * high * low) + low * low;
  return boost::math::erfc(z, solver_policy()) * std::exp(square) * (1.0 + square_error);
}

gamma_point uniform_point(const gamma_shape& s, double eta, double z, double half_eta2, double x) {
  // Q e^(z^2) = erfcx(z) / 2 + S / sqrt(2 pi a), and P likewise; f e^(z^2) is
  // a constant over x, so the Mills ratios need no exponential of z^2 beyond erfcx.
  const double z2 = s.a * half_eta2;
  const double grow = std::exp(z2);
  const double series = uniform_sum(eta, s.a) / (sqrt_two_pi * s.sqrt_a);
  const double log_density = -z2 - s.log_scale - std::log(x);
  if (z >= 0.0) {
    const double scaled_upper = scaled_erfc(z) / 2.0 + series;
    const double upper = scaled_upper / grow;
    const double lower = 1.0 - upper;
    const double log_upper_mills = std::log(scaled_upper * x) + s.log_scale;
    return {lower,           upper,
            log_density,     std::log(lower) - log_density,
            log_upper_mills, std::log(scaled_upper)};
  }
  const double scaled_lower = scaled_erfc(-z) / 2.0 - series;
  const double lower = scaled_lower / grow;
  const double upper = 1.0 - lower;
  const double log_lower_mills = std::log(scaled_lower * x) + s.log_scale;
  return {lower, upper, log_density, log_lower_mills, std::log(upper) - log_density};
}

gamma_point large_shape_point(const gamma_shape& s, double d, double x) {
  const double mu = d / s.a;
  if (mu < -0.5) {
    // Far below the bulk (the lower tail under exp(-a / 7)) a eta^2 / 2 no
    // longer needs d's digits, and d / a rounds to -1 as x -> 0.
    const double log_density = (s.a - 1.0) * std::log(x) - x - s.log_gamma();
    return from_lower_mills(log_density, log_lower_fraction(s.a, x));
  }
  const double half_eta2 = -log1pmx(mu);
  const double eta = std::copysign(std::sqrt(2.0 * half_eta2), mu);
  const double z = eta * s.sqrt_half_a;
  if (std::fabs(eta) <= max_uniform_eta && std::fabs(z) <= max_uniform_z) {
    return uniform_point(s, eta, z, half_eta2, x);
  }
  const double log_density = log_density_large(s, x, half_eta2);
  if (d > 0.0) return from_upper_mills(log_density, log_upper_fraction(s.a, d, x));
  return from_lower_mills(log_density, log_lower_fraction(s.a, x));
}

// x * r - 1 for r = 1 / x rounded, exactly (Dekker's product, without a
// fused multiply-add): the relative error of r.  For 0 < x < 2^40.
double reciprocal_error(double x, double r) {
  const auto split = [](double v, double& high, double& low) {
    const double c = 134217729.0 * v;  // 2^27 + 1
    high = c - (c - v);
    low = v - high;
  };
  double x_high;
  double x_low;
  double r_high;
  double r_low;
  split(x, x_high, x_low);
  split(r, r_high, r_low);
  const double product = x * r;
  const double error =
      ((x_high * r_high - product) + x_high * r_low + x_low * r_high) + x_low * r_low;
  return (product - 1.0) + error;  // product - 1 is exact: product is within an ulp of 1
}

// For integer a, M = Q / f = sum over j < a of (a-1)! / ((a-1-j)! x^j): positive
// terms, no exponential, so full relative digits where the density itself
// (Boost's, through a Lanczos sum) keeps only about 30 eps.  Summed while a
// term can still change the sum; from x >= (a - 1) / 4 on, where no term
// exceeds 4^a.
//
// Two chains, of the even and of the odd terms, each term the one two
// before times two factors multiplied off the chain: half the latency of one
// chain.  The factors are (a - j) r with r = 1 / x rounded, r = (1 + e) / x:
// the j-th term comes out (1 + e)^j times too large, the sum by e W, W the
// sum of j t_j.  M's equation x M' = (x - a + 1) M - x gives W = -x M' =
// x + (a - 1 - x) M, so the bias is taken off at the end, and what is left
// are roundings of random sign, as many per term as one chain of divisions
// makes.  From x = 2^40 on, where the sum has a few terms far below 1, the
// bias is below 2^-90 of it and stays.
double mills_sum(double a, double x) {
  const auto count = std::int64_t(a);
  const double inverse_x = 1.0 / x;
  double previous = (a - 1.0) * inverse_x;  // the last odd term's factor
  double even = 1.0;
  double odd = previous;
  double even_sum = even;
  double odd_sum = odd;
  for (std::int64_t j = 2; j < count; j += 2) {
    const double factor = (a - double(j)) * inverse_x;
    even *= previous * factor;
    even_sum += even;
    if (j + 1 == count) break;
    previous = (a - double(j + 1)) * inverse_x;
    odd *= factor * previous;
    odd_sum += odd;
    if (odd < 0x1p-54 * even_sum) break;
  }
  const double sum = even_sum + odd_sum;
  if (!(x < 0x1p40)) return sum;
  const double weighted = x + (a - 1.0 - x) * sum;
  return sum - reciprocal_error(x, inverse_x) * weighted;
}

// P(a, x) below the bulk, where it is under 2^-26, to some 2^-65 absolute:
// all that log Q = log1p(-P) at b asks of it when it only bounds the search.
// P = f x / a times the sum over k of x^k / ((a + 1) ... (a + k)), each
// ratio below r = x / (a + 1) < 1, so what a term leaves out is below it
// times r / (1 - r).  The density by terms (its error below 2000 eps, see
// small_shape_point) costs under 2^-26 2000 eps.  NaN where P may be larger.
double small_lower_tail(double a, double x, double log_density) {
  const double r = x / (a + 1.0);
  double term = std::exp(log_density) * x / a;
  if (!(term < 0x1p-26 * (1.0 - r))) return std::numeric_limits<double>::quiet_NaN();
  const double enough = 0x1p-66 * (1.0 - r) / r;
  double sum = term;
  for (std::int64_t k = 1; term > enough; ++k) {
    term *= x / (a + double(k));
    sum += term;
  }
  return sum;
}

gamma_point small_shape_point(const gamma_shape& s, double d, double x, tails_needed needed) {
  const solver_policy policy;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const bool mills_only = needed == tails_needed::mills || needed == tails_needed::upper_mills;
  if (mills_only && x >= (s.a - 1.0) / 4.0) {
    // The sum alone, however far above the bulk: there its terms fall fastest.
    const double sum = mills_sum(s.a, x);
    return {
        nan, nan, nan, nan, std::log(sum), needed == tails_needed::mills ? std::log(sum / x) : nan,
        nan, sum};
  }
  if (d >= fraction_sigmas * s.sqrt_a) {
    return from_upper_mills(log_density_small(s, x), log_upper_fraction(s.a, d, x));
  }
  if (x < (s.a - 1.0) / 4.0) {
    const double log_x = std::log(x);
    const double by_terms = (s.a - 1.0) * log_x - x - s.log_gamma();
    // P ~ x^a / Gamma(a + 1) far below the bulk: the fraction keeps its log.
    if (s.a * log_x - s.log_gamma() - std::log(s.a) < smallest_direct_log_tail) {
      return from_lower_mills(log_density_small(s, x, by_terms), log_lower_fraction(s.a, x));
    }
    if (needed == tails_needed::upper_tail) {
      // A bound's density, as below, and P to what log Q needs.
      double lower = small_lower_tail(s.a, x, by_terms);
      if (std::isnan(lower)) lower = boost::math::gamma_p(s.a, x, policy);
      const double upper = 1.0 - lower;
      return {lower, upper, by_terms, nan, std::log(upper) - by_terms};
    }
    const double lower = boost::math::gamma_p(s.a, x, policy);
    const double upper = 1.0 - lower;
    const double log_density = log_density_small(s, x, by_terms);
    return {lower, upper, log_density, std::log(lower) - log_density,
            std::log(upper) - log_density};
  }
  double log_upper_mills = nan;
  double log_scaled_upper_mills = nan;
  const bool tails = needed == tails_needed::tails || needed == tails_needed::upper_log;
  if (!tails && needed != tails_needed::upper_tail) {
    const double sum = mills_sum(s.a, x);
    log_upper_mills = std::log(sum);
    log_scaled_upper_mills = std::log(sum / x);
  }
  if (needed == tails_needed::upper_tail && d < 0.0) {
    // For a bound, the logarithm by terms is close enough (its error is
    // below 2000 eps here: a <= 201, x < 270) and costs one log; and P only
    // to what log Q needs.
    const double log_density = (s.a - 1.0) * std::log(x) - x - s.log_gamma();
    double lower = small_lower_tail(s.a, x, log_density);
    if (std::isnan(lower)) lower = boost::math::gamma_p(s.a, x, policy);
    const double upper = 1.0 - lower;
    return {lower, upper, log_density, nan, std::log(upper) - log_density};
  }
  // The smaller tail directly, the other as its complement: near the median
  // both exceed 1/3, so the complement costs no relative digits.
  double lower;
  double upper;
  if (d < 0.0) {
    lower = boost::math::gamma_p(s.a, x, policy);
    upper = 1.0 - lower;
  } else {
    upper = boost::math::gamma_q(s.a, x, policy);
    lower = 1.0 - upper;
  }
  if (needed == tails_needed::upper_tail) {
    // For a bound, the logarithm by terms is close enough (its error is
    // below 2000 eps here: a <= 201, x < 270) and costs one log.
    const double log_density = (s.a - 1.0) * std::log(x) - x - s.log_gamma();
    return {lower, upper, log_density, nan, std::log(upper) - log_density};
  }
  if (tails) {
    // From the mode, x = (a - 1)(1 + t): (a - 1) log x - x is the mode's
    // value plus (a - 1) log1pmx(t), where nothing large cancels; within a
    // few eps, where the logarithm by terms loses up to 2000.
    const double n = s.a - 1.0;
    const double log_density = s.log_mode_density + n * log1pmx((d + 1.0) / n);
    const double log_lower_mills =
        needed == tails_needed::tails ? std::log(lower) - log_density : nan;
    const double log_q = std::log(upper);
    // Where log_upper() would take log(upper), it is this one.
    const bool known = upper >= smallest_plain_tail && upper <= 0.5;
    return {
        lower, upper, log_density, log_lower_mills, log_q - log_density, nan, known ? log_q : nan};
  }
  const double log_density = std::log(upper) - log_upper_mills;
  return {lower,           upper,
          log_density,     std::log(lower) - log_density,
          log_upper_mills, log_scaled_upper_mills};
}

// log Gamma(a) and the log density at the mode x = a - 1, for the integer
// shapes 2 .. 201, once per process.  Boost's density at the mode is within
// 1.1e-16 relative of the exact one at every one of these shapes.
struct small_shape_constants {
  double log_gamma;
  double log_mode_density;
};
const small_shape_constants& tabled_constants(double a) {
  static const auto table = [] {
    std::array<small_shape_constants, std::size_t(uniform_shape) + 2> values{};
    for (std::size_t i = 2; i < values.size(); ++i) {
      const double shape = double(i);
      values[i] = {boost::math::lgamma(shape, solver_policy()),
                   std::log(boost::math::gamma_p_derivative(shape, shape - 1.0, solver_policy()))};
    }
    return values;
  }();
  return table[std::size_t(a)];
}

// log Gamma*(a) = log Gamma(a) - (a - 1/2) log a + a - log(2 pi) / 2 by
// Stirling's series; beyond a = 200 the next term is below 1e-23.
double log_gamma_star(double a) {
  const double r = 1.0 / a;
  const double r2 = r * r;
  return r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 * (1.0 / 1260.0 - r2 / 1680.0)));
}

}  // namespace

gamma_shape::gamma_shape(double shape)
    : a(shape),
      sqrt_a(std::sqrt(shape)),
      sqrt_half_a(std::sqrt(shape / 2.0)),
      log_scale(0.0),
      scale(1.0),
      uniform(shape > uniform_shape),
      small_log_gamma(uniform ? std::numeric_limits<double>::quiet_NaN()
                              : tabled_constants(shape).log_gamma),
      log_mode_density(uniform ? std::numeric_limits<double>::quiet_NaN()
                               : tabled_constants(shape).log_mode_density) {
  if (uniform) {
    log_scale = log_gamma_star(a) + (log_two_pi - std::log(a)) / 2.0;
    scale = std::exp(log_gamma_star(a)) * std::sqrt(2.0 * pi / a);
  }
}

double gamma_point::log_lower() const {
  if (lower >= smallest_plain_tail) return lower <= 0.5 ? std::log(lower) : std::log1p(-upper);
  return log_density + log_lower_mills;
}

double gamma_point::log_upper() const {
  if (!std::isnan(known_log_upper)) return known_log_upper;
  if (upper >= smallest_plain_tail) return upper <= 0.5 ? std::log(upper) : std::log1p(-lower);
  return log_density + log_upper_mills;
}

double gamma_shape::log_gamma() const {
  return uniform ? boost::math::lgamma(a, solver_policy()) : small_log_gamma;
}

gamma_point gamma_tails_at(const gamma_shape& shape, double d, double x, tails_needed needed) {
  gamma_point p =
      shape.uniform ? large_shape_point(shape, d, x) : small_shape_point(shape, d, x, needed);
  // Where no evaluation gave it directly, from log(Q / f) (far from the
  // bulk, where log(Q / f) is the small one).
  if (std::isnan(p.log_scaled_upper_mills) && needed != tails_needed::upper_mills &&
      needed != tails_needed::upper_log) {
    p.log_scaled_upper_mills = p.log_upper_mills - std::log(x) - shape.log_scale;
  }
  return p;
}

}  // namespace exact
