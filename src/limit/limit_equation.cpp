#include "limit/limit_equation.hpp"

#include "dialogue/run_time_services.hpp"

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
  const double b = double(limit_parameters.b);
  const double lambda = b + double(s);
  float signal_sum = float(math_exp(-lambda));
  float background_sum = float(math_exp(-b));
  // The bound is read once; a 64-bit counter cannot overflow at Nm = 2^31 - 1.
  const std::int64_t count = limit_parameters.Nm;
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::int32_t n = std::int32_t(k);
    if (lambda > 0.0) {
      const float lf = log_factorial(n);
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

}  // namespace limit
