// Math-function errors and floating-point exceptions, and the MATH reports
// they end the process with.
#pragma once

namespace runtime {

/// The classification of math-library errors.
enum class math_error_type {
  domain = 1,
  sing = 2,
  overflow = 3,
  underflow = 4,
  tloss = 5,
  ploss = 6
};

/// Floating-point exceptions as the trap receives them.
enum class floating_point_kind { invalid, denormal, divide_by_zero, overflow, underflow, inexact };

/// What a math function hands to math_error_hook for one of its special cases.
struct math_error_record {
  math_error_type type;  ///< what went wrong
  const char* name;      ///< the library's routine name: "log", "exp", "pow"
};

/// Accepts UNDERFLOW and PLOSS (returns true: the function's result
/// stands); reports every other type and ends the process.
bool math_error_hook(const math_error_record& record);

/// Reports a trapped floating-point exception and ends the process.  Safe
/// inside the floating-point trap.
[[noreturn]] void report_floating_point_error(floating_point_kind kind);

}  // namespace runtime
