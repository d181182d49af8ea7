// Test-only: the limit searches with a pause the tests can watch.  It writes
// its message and a line end to standard output and goes on, as the
// console's pause does when standard input is redirected.
#pragma once

#include <unistd.h>

#include <cstdint>

#include "limit/upper_limit.hpp"

namespace limit {

/// Writes `text` (of `length` characters) and CR LF to standard output.
inline void write_pause_message(const char* text, std::int32_t length) {
  (void)!::write(1, text, length < 0 ? 0 : std::size_t(length));
  (void)!::write(1, "\r\n", 2);
}

/// bisect_root stopping through write_pause_message.
inline float bisect_root(real_function func, float x1, float x2, float xacc) {
  return bisect_root(func, x1, x2, xacc, write_pause_message);
}

/// upper_limit stopping through write_pause_message.
inline float upper_limit(std::int32_t Nm, float b, float confidence) {
  return upper_limit(Nm, b, confidence, write_pause_message);
}

}  // namespace limit
