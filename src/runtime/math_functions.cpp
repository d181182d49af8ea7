// math_log, math_exp and math_pow: the math library, run with every
// floating-point exception masked, with its special cases classified here
// and handed to math_error_hook.
#include <cfloat>
#include <cmath>
#include <limits>

#include "dialogue/run_time_services.hpp"
#include "runtime/floating_point.hpp"
#include "runtime/math_error.hpp"

namespace {

constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();

// Marks the function being evaluated for the duration of one library call.
class active_function_mark {
 public:
  explicit active_function_mark(int number) { runtime::active_math_function = number; }
  ~active_function_mark() { runtime::active_math_function = 0; }
  active_function_mark(const active_function_mark&) = delete;
  active_function_mark& operator=(const active_function_mark&) = delete;
};

// A finite, non-zero result below the normal double range: accepted silently.
bool underflowed(double result) {
  return result != 0.0 ? std::fabs(result) < DBL_MIN : false;
}

}  // namespace

double math_log(double x) {
  if (x == 0.0) {
    runtime::math_error_hook({runtime::math_error_type::sing, "log", x, 0.0, -HUGE_VAL});
  } else if (x < 0.0) {
    runtime::math_error_hook({runtime::math_error_type::domain, "log", x, 0.0, quiet_nan});
  }
  const active_function_mark mark(runtime::math_function_log);
  const runtime::masked_floating_point masked;
  return std::log(x);
}

double math_exp(double x) {
  double result;
  {
    const active_function_mark mark(runtime::math_function_exp);
    const runtime::masked_floating_point masked;
    result = std::exp(x);
  }
  if (std::isinf(result) && std::isfinite(x)) {
    runtime::math_error_hook({runtime::math_error_type::overflow, "exp", x, 0.0, result});
  } else if (underflowed(result) || (result == 0.0 && std::isfinite(x))) {
    runtime::math_error_hook({runtime::math_error_type::underflow, "exp", x, 0.0, result});
  }
  return result;
}

double math_pow(double x, double y) {
  const bool finite_arguments = std::isfinite(x) && std::isfinite(y);
  if (finite_arguments && x < 0.0 && std::trunc(y) != y) {
    runtime::math_error_hook({runtime::math_error_type::domain, "pow", x, y, quiet_nan});
  } else if (x == 0.0 && y < 0.0) {
    runtime::math_error_hook({runtime::math_error_type::sing, "pow", x, y, HUGE_VAL});
  }
  double result;
  {
    const active_function_mark mark(runtime::math_function_pow);
    const runtime::masked_floating_point masked;
    result = std::pow(x, y);
  }
  if (finite_arguments && std::isinf(result)) {
    runtime::math_error_hook({runtime::math_error_type::overflow, "pow", x, y, result});
  } else if (finite_arguments && x != 0.0 && (result == 0.0 || underflowed(result))) {
    runtime::math_error_hook({runtime::math_error_type::underflow, "pow", x, y, result});
  }
  return result;
}
