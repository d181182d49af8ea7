/*
 * Computes the limit equation the literal way, adding every Poisson term from k = 1 up to Nm to
 * float sums, and hands that equation to search_upper_limit.
 */
#include "limit/reference_limit.hpp"

#include "limit/limit_equation.hpp"
#include "runtime/math_functions.hpp"

namespace limit {

// Returns signal_sum / background_sum - alpha, where each sum starts at its k = 0 term exp(-mean)
// and is rounded to float after every added term.
float limit_equation_reference(float s) {
  const double b = double(limit_parameters.b);
  const double lambda = b + double(s);
  float signal_sum = float(math_exp(-lambda));
  float background_sum = float(math_exp(-b));
  // The bound is read once; a 64-bit counter cannot overflow at Nm = 2^31 - 1.
  const std::int64_t count = limit_parameters.Nm;
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::int32_t n = std::int32_t(k);
    // Only a positive mean adds terms; otherwise its sum keeps the k = 0 term.
    if (lambda > 0.0) {
      const float lf = log_factorial(n);
      // Term k is exp(k log mu - mu - log k!); for example lambda = 1, k = 2 gives exp(-1 -
      // 0.693), about 0.184.
      const double e = (math_log(lambda) * double(k) - lambda) - double(lf);
      signal_sum = float(math_exp(e) + double(signal_sum));
    }
    if (limit_parameters.b > 0.0f) {
      const float lf = log_factorial(n);
      const double e = (math_log(b) * double(k) - b) - double(lf);
      background_sum = float(math_exp(e) + double(background_sum));
    }
  }
  return float(double(signal_sum) / double(background_sum) - double(limit_parameters.alpha));
}

float upper_limit_reference(std::int32_t Nm, float b, float confidence, pause_function pause) {
  return search_upper_limit(limit_equation_reference, pause, Nm, b, confidence);
}

}  // namespace limit
