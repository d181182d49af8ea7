/*
 * Computes the limit equation term by term with no table and no skipped term: both Poisson sums
 * are built in single precision over k = 0 … Nm, checked for a sound comparison, and their ratio
 * less alpha is returned.
 */
#include "limit/literal_limit.hpp"

#include "limit/legacy_math.hpp"
#include "limit/limit_equation.hpp"
#include "limit/log_factorial.hpp"

namespace limit {

float limit_equation_literal(const limit_request& request, float s) {
  const double b = double(request.b);
  const double lambda = b + double(s);
  // The k = 0 terms, exp of minus each mean, start both sums.
  float signal_sum = to_single(checked_exp(-lambda));
  float background_sum = to_single(checked_exp(-b));
  // The bound is read once; a 64-bit counter cannot overflow at Nm = 2^31 - 1.
  const std::int64_t count = request.Nm;
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::int32_t n = std::int32_t(k);
    // With b = 0 and s = 0 the signal sum keeps its first term.
    if (lambda > 0.0) {
      const float lf = log_factorial(n);
      const double e = (checked_log(lambda) * double(k) - lambda) - double(lf);
      signal_sum = to_single(checked_exp(e) + double(signal_sum));
    }
    // For b of 0 or -0.0 the background sum keeps its first term.
    if (request.b > 0.0f) {
      const float lf = log_factorial(n);
      const double e = (checked_log(b) * double(k) - b) - double(lf);
      background_sum = to_single(checked_exp(e) + double(background_sum));
    }
  }
  // Throws before dividing when the background sum is below FLT_MIN or alpha times it is below
  // 2^-135.
  check_sums_comparable(background_sum, request.alpha);
  return to_single(double(signal_sum) / double(background_sum) - double(request.alpha));
}

search_result upper_limit_literal(std::int32_t Nm, float b, float confidence,
                                  const pause_function& pause) {
  return search_upper_limit(limit_equation_literal, pause, Nm, b, confidence);
}

}  // namespace limit
