// The MATH report of a floating-point exception caught by the trap.
#pragma once

namespace runtime {

/// Floating-point exceptions as the trap receives them.
enum class floating_point_kind { invalid, denormal, divide_by_zero, overflow, underflow, inexact };

/// Reports a trapped floating-point exception and ends the process.  Safe
/// inside the floating-point trap.
[[noreturn]] void report_floating_point_error(floating_point_kind kind);

}  // namespace runtime
