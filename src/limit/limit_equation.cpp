#include "limit/limit_equation.hpp"

#include "limit/poisson_sum.hpp"
#include "limit/sum_memo.hpp"
#include "runtime/math_functions.hpp"

namespace limit {

limit_parameters_record limit_parameters;

namespace {

// The single-precision value nearest 2*pi; its logarithm is taken at run
// time, as the series has always been evaluated.
constexpr float stirling_two_pi = 6.2831854820251465f;

}  // namespace

float log_factorial(std::int32_t n) {
  if (n == 0 || n == 1) return 0.0f;
  // t = n + 1 is formed in double: n may be 2147483647.
  const double t = double(n) + 1.0;
  const float z = float(t);
  const double zd = double(z);
  // Evaluated strictly left to right in double precision; the powers come
  // from the power function, not from repeated multiplication.
  const double value = math_log(t) * (zd - 0.5) - zd + 0.5 * math_log(double(stirling_two_pi)) +
                       1.0 / (12.0 * zd) - 1.0 / (math_pow(zd, 3.0) * 360.0) +
                       1.0 / (math_pow(zd, 5.0) * 1260.0) - 1.0 / (math_pow(zd, 7.0) * 1680.0);
  return float(value);
}

float limit_equation(float s) {
  // The same stored values, comparisons and reports as the loop over every
  // k = 1 ... Nm (kept as limit_equation_reference), in the same order:
  //   1. exp(-lambda), then exp(-b), stored: either may overflow;
  //   2. for each k the signal term, then the background term: only the
  //      terms that can change a sum are computed, and a term large enough to
  //      overflow always can, so it fails in its place;
  //   3. the quotient, the only division.
  // Sums known from a completed evaluation of the same Nm and b are reused:
  // what produced them did not fail then and would not fail now.
  const std::int32_t Nm = limit_parameters.Nm;
  select_sum_memo(Nm, limit_parameters.b);
  const double b = double(limit_parameters.b);
  const double lambda = b + double(s);
  const float* const known_signal = memo_signal_sum(s);
  const float* const known_background = memo_background_sum();
  float signal_sum = known_signal != nullptr ? *known_signal : float(math_exp(-lambda));
  float background_sum = known_background != nullptr ? *known_background : float(math_exp(-b));
  if (Nm >= 1) {
    // The loop's guards, tested in its order.
    const bool signal_active = known_signal == nullptr && lambda > 0.0;
    const bool background_active = known_background == nullptr && limit_parameters.b > 0.0f;
    poisson_sum signal = start_poisson_sum(lambda, signal_sum, Nm, signal_active);
    poisson_sum background = start_poisson_sum(b, background_sum, Nm, background_active);
    // The two sums advance in the loop's order of terms, the signal term
    // first at equal k, so that a failing term fails where the loop would.
    while (!signal.done || !background.done) {
      if (!signal.done && (background.done || signal.next_k <= background.next_k)) {
        advance_poisson_sum(signal, background.done ? signal.last_k : background.next_k);
      } else {
        advance_poisson_sum(background, signal.done ? background.last_k : signal.next_k - 1);
      }
    }
    signal_sum = signal.sum;
    background_sum = background.sum;
  }
  const float value =
      float(double(signal_sum) / double(background_sum) - double(limit_parameters.alpha));
  remember_sums(s, signal_sum, background_sum);
  return value;
}

}  // namespace limit
