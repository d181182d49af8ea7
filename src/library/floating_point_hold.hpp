// The caller's floating-point environment, put aside for the length of a
// library call: the call runs with every exception masked, and the caller
// gets back its own modes and flags, whatever the call raised.
#pragma once

#include <cfenv>

namespace effect_limit {

/// Holds the floating-point environment for its lifetime.
class floating_point_hold {
 public:
  floating_point_hold() { std::feholdexcept(&saved_); }
  ~floating_point_hold() { std::fesetenv(&saved_); }
  floating_point_hold(const floating_point_hold&) = delete;
  floating_point_hold& operator=(const floating_point_hold&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace effect_limit
