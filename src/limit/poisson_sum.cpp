#include "limit/poisson_sum.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "limit/log_factorial_table.hpp"
#include "runtime/math_functions.hpp"

namespace limit {

namespace {

// How often, once past turn_k, the bound is asked whether the rest can go.
constexpr std::int64_t check_interval = 64;

constexpr double ln2 = 0.69314718055994530942;

// exp() is within one ulp (relative 2^-52) of the true value, also for
// results in the subnormal range, where its absolute error (2^-1074) is far
// below a quarter spacing of any float (at least 2^-151).  This margin on the
// exponent, a factor 1 - 2^-20 on the term, covers that many times over.
constexpr double exp_error_margin = 0x1p-20;

}  // namespace

double negligible_exponent(float sum) {
  // The sum only grows from a non-negative first term, so it is never
  // negative, infinite or NaN here.  The spacing of floats just above it is
  // 2^(e - 150) for the biased exponent e (2^-149 for 0 and subnormals).
  // A term 0 <= t <= spacing/4 leaves it unchanged: sum + t, rounded to
  // double, stays within [sum, sum + spacing/4] (both ends are doubles), and
  // that rounds back to sum in single precision (less than half a spacing
  // away, and never beyond FLT_MAX).
  int biased = int((std::bit_cast<std::uint32_t>(sum) >> 23) & 0xffu);
  if (biased == 0) biased = 1;
  return double(biased - 152) * ln2 - exp_error_margin;
}

double log_factorial_error_bound(std::int64_t k) {
  // See term_exponent_bound.
  const double t = double(k) + 1.0;
  return 0x1p-23 * (t * std::log(t) + t) + 1e-6;
}

double term_exponent_bound(double mu, double log_mu, std::int64_t k) {
  // The loop computes e = (L * k - mu) - lf with L = math_log(mu) and
  // lf = log_factorial(k).  Against the true value k ln(mu) - mu - ln k!:
  //
  // * Poisson part: ln k! > k ln k - k for k >= 1, so
  //   k ln(mu) - mu - ln k! < k ln(mu/k) + k - mu.
  // * log_factorial(k) falls short of ln k! by at most, with t = k + 1:
  //   the rounding of the series value to single precision, 2^-24 |v| with
  //   |v| < t ln t; the single copy z of t from 2^24 on, which moves
  //   ln(t)(z - 0.5) - z by |z - t| (ln t - 1) <= 2^-24 t ln t; the cut of the
  //   series (below 1/(1188 t^9) < 1e-7 for t >= 3) and ln C against ln 2pi
  //   (1.4e-8).  Together below 2^-23 (t ln t + t) + 1e-6.  (lf = 0 = ln 1!.)
  // * Rounding in double of the series, of L * k, of the two differences and
  //   the error of L itself: each relative 2^-52 or less of magnitudes below
  //   k |ln mu| + mu + t ln t + t, below 2^-49 of that sum in all; the same
  //   again covers the rounding of this bound's own arithmetic.
  //
  // The result is concave in k; it rises for k <= mu and falls for every
  // k >= mu (1 + 2^-16): its slope is ln(mu/k) + 2^-23 (ln t + 2) + 2^-48
  // (|ln mu| + ln t + 2), and ln t <= 21.5 for k <= 2^31 - 1.
  const double kd = double(k);
  const double t = kd + 1.0;
  const double t_log_t = t * std::log(t);
  const double poisson = kd * std::log(mu / kd) + kd - mu;
  const double series_error = log_factorial_error_bound(k);
  const double rounding = 0x1p-48 * (kd * std::fabs(log_mu) + mu + t_log_t + t);
  return poisson + series_error + rounding;
}

poisson_sum start_poisson_sum(double mu, float first_term_sum, std::int32_t Nm, bool active) {
  poisson_sum p;
  p.mu = mu;
  p.sum = first_term_sum;
  p.last_k = Nm;
  if (!active || Nm < 1) return p;
  p.done = false;
  // The logarithm of a positive mean cannot fail; the loop calls it for
  // every term and always gets this same value.
  p.log_mu = math_log(mu);
  p.negligible = negligible_exponent(p.sum);
  const double count = double(Nm);
  if (!(mu <= DBL_MAX)) {
    // An infinite mean has no bound: every term is computed as written.
    p.turn_k = p.check_k = p.last_k + 1;
    return p;
  }
  // Below k = floor(mu) the bound rises with k, and until a term changes it
  // the sum keeps its first term: the first k whose bound reaches the
  // negligible exponent is found by bisection, every k before it is left out.
  // (Comparisons stay in double: no conversion of an out-of-range value.)
  if (mu >= 1.0) {
    const std::int64_t rising_end = mu >= count ? p.last_k : std::int64_t(mu);
    if (term_exponent_bound(mu, p.log_mu, rising_end) < p.negligible) {
      p.next_k = rising_end + 1;
    } else {
      std::int64_t below = 0;  // bound < negligible here, or k = 0
      std::int64_t above = rising_end;
      while (above - below > 1) {
        const std::int64_t middle = below + (above - below) / 2;
        if (term_exponent_bound(mu, p.log_mu, middle) < p.negligible) {
          below = middle;
        } else {
          above = middle;
        }
      }
      p.next_k = above;
    }
  }
  const double turn = mu * (1.0 + 0x1p-16) + 1.0;
  p.turn_k = turn > count ? p.last_k + 1 : std::int64_t(turn);
  p.check_k = p.next_k > p.turn_k ? p.next_k : p.turn_k;
  if (p.next_k > p.last_k) p.done = true;
  return p;
}

void advance_poisson_sum(poisson_sum& p, std::int64_t through) {
  const std::int64_t end = through < p.last_k ? through : p.last_k;
  while (!p.done && p.next_k <= end) {
    std::int64_t k = p.next_k;
    if (k >= p.check_k) {
      // Past turn_k the bound falls with k and the negligible exponent can
      // only grow with the sum: once below, it stays below for every later k.
      if (term_exponent_bound(p.mu, p.log_mu, k) < p.negligible) {
        p.done = true;
        return;
      }
      p.check_k = k + check_interval;
    }
    const float* lf = log_factorial_block(k);
    const std::int64_t block_first = k - k % log_factorial_block_size;
    std::int64_t run_end = block_first + log_factorial_block_size - 1;
    if (run_end > end) run_end = end;
    if (run_end > p.check_k - 1) run_end = p.check_k - 1;
    for (; k <= run_end; ++k) {
      // The loop's own expressions, in its order; a term whose exponential
      // could not change the sum is not computed.  Such a term is tiny, so no
      // overflow is ever skipped, and an exponential that underflows is
      // never reported anyway.
      const double e = (p.log_mu * double(k) - p.mu) - double(lf[k - block_first]);
      if (e < p.negligible) continue;
      p.sum = float(math_exp(e) + double(p.sum));
      p.negligible = negligible_exponent(p.sum);
    }
    p.next_k = k;
  }
  if (p.next_k > p.last_k) p.done = true;
}

}  // namespace limit
