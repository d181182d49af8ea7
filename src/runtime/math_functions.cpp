/*
 * Wrappers around std::log, std::exp and std::pow. Domain and pole cases are sent to
 * math_error_hook before the library call, and overflow and underflow after it, judged from the
 * result. The library call itself runs under math_library_mark and masked_floating_point. Its own
 * exceptions therefore do not trap, and no flag is left pending when the masked scope ends.
 */
#include "runtime/math_functions.hpp"

#include <cfloat>
#include <cmath>

#include "runtime/floating_point.hpp"
#include "runtime/math_error.hpp"
#include "runtime/runtime_state.hpp"

namespace {

// Tells the floating-point trap that the math library is running, for the
// duration of one library call.
class math_library_mark {
 public:
  math_library_mark() { runtime::process_state.in_math_library = 1; }
  ~math_library_mark() { runtime::process_state.in_math_library = 0; }
  math_library_mark(const math_library_mark&) = delete;
  math_library_mark& operator=(const math_library_mark&) = delete;
};

// A finite, non-zero result below the normal double range: accepted silently.
bool underflowed(double result) {
  // Zero is not counted here; a subnormal such as exp(-745), about 4.9e-324, lies below DBL_MIN
  // and counts.
  return result != 0.0 ? std::fabs(result) < DBL_MIN : false;
}

}  // namespace

double math_log(double x) {
  if (x == 0.0) {
    runtime::math_error_hook({runtime::math_error_type::sing, "log"});
  } else if (x < 0.0) {
    runtime::math_error_hook({runtime::math_error_type::domain, "log"});
  }
  const math_library_mark mark;
  // Declared after the mark, so it is destroyed first: the trap settings come back while
  // in_math_library is still 1.
  const runtime::masked_floating_point masked;
  return std::log(x);
}

double math_exp(double x) {
  double result;
  {
    const math_library_mark mark;
    const runtime::masked_floating_point masked;
    result = std::exp(x);
  }
  // An infinite argument gives an infinite result without an overflow report, as in exp(+inf).
  if (std::isinf(result) && std::isfinite(x)) {
    runtime::math_error_hook({runtime::math_error_type::overflow, "exp"});
  } else if (underflowed(result) || (result == 0.0 && std::isfinite(x))) {
    runtime::math_error_hook({runtime::math_error_type::underflow, "exp"});
  }
  return result;
}

double math_pow(double x, double y) {
  const bool finite_arguments = std::isfinite(x) && std::isfinite(y);
  // A negative base with a fractional exponent, e.g. pow(-8, 0.5); with an integral exponent such
  // as pow(-8, 3) the call goes on to -512.
  if (finite_arguments && x < 0.0 && std::trunc(y) != y) {
    runtime::math_error_hook({runtime::math_error_type::domain, "pow"});
  } else if (x == 0.0 && y < 0.0) {
    runtime::math_error_hook({runtime::math_error_type::sing, "pow"});
  }
  double result;
  {
    const math_library_mark mark;
    const runtime::masked_floating_point masked;
    result = std::pow(x, y);
  }
  if (finite_arguments && std::isinf(result)) {
    runtime::math_error_hook({runtime::math_error_type::overflow, "pow"});
  } else if (finite_arguments && x != 0.0 && (result == 0.0 || underflowed(result))) {
    runtime::math_error_hook({runtime::math_error_type::underflow, "pow"});
  }
  return result;
}
