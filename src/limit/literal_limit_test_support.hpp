// Runs one request through a limit equation and logs every evaluation, every
// pause, every result and the fault that ends it, as bit patterns: the log of
// the calculator's path must equal the log of the literal one.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "limit/upper_limit.hpp"

namespace limit {

/// The log of the three default-level searches of (Nm, b) through `form`.
std::string logged_request(const equation_form& form, std::int32_t Nm, float b);

/// A request and whether its computation ends in a fault.
struct request_case {
  std::int32_t Nm;
  float b;
  bool faults;
};

/// Names the case in test output.
void PrintTo(const request_case& c, std::ostream* os);

/// Compares the two paths' logs for `c` and checks how the request ended.
void expect_paths_equal(const request_case& c);

}  // namespace limit
