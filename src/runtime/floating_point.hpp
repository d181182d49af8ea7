// The floating-point environment of the whole run and the trap that turns a
// floating-point exception into a MATH report.
#pragma once

namespace runtime {

/// Round to nearest; invalid operation, division by zero and overflow
/// trapped; underflow, inexact and denormal absorbed.  Installs the trap.
void floating_point_setup();

/// Clears the pending exception flags without changing the trap settings.
void clear_floating_point_flags();

/// Runs what follows with every exception masked (a conversion that may
/// overflow or underflow on purpose) and restores the trap settings, with no
/// flag left pending, when it goes out of scope.
class masked_floating_point {
 public:
  masked_floating_point();
  ~masked_floating_point();
  masked_floating_point(const masked_floating_point&) = delete;
  masked_floating_point& operator=(const masked_floating_point&) = delete;

 private:
  unsigned int saved_control_;
};

}  // namespace runtime
