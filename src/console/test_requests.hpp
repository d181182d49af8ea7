// Input statements as the dialogue makes them, for tests that run in a child
// process: each reads Nm and b and prints them, so the test compares text.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "console/console_unit.hpp"
#include "console/free_input.hpp"
#include "platform/standard_handles.hpp"

namespace test_support {

/// The values Nm and b hold before the first statement.
inline constexpr std::int32_t initial_Nm = 11;
inline constexpr float initial_b = 22.5f;

/// The line a test prints after a statement: Nm, and b to all its digits.
inline std::string request_text(std::int32_t Nm, float b) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%d %.9g\n", Nm, double(b));
  return std::string(text, std::size_t(n));
}

/// Writes `text` to standard output past any buffering (the process may end
/// inside the next statement).
inline void print_now(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(1, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

/// Closes every descriptor above standard error that the child inherited
/// from the test process, so that the end of standard input is seen once the
/// test stops feeding it.
inline void release_inherited_descriptors() {
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
}

/// Sets up the console units as start-up does, after releasing inherited
/// descriptors.
inline void make_units() {
  release_inherited_descriptors();
  platform::classify_standard_handles();
  console::make_console_units();
}

/// Performs `statements` input statements for Nm and b, printing both after
/// each.  Call make_units() first.
inline void read_requests(int statements) {
  std::int32_t Nm = initial_Nm;
  float b = initial_b;
  for (int i = 0; i < statements; ++i) {
    console::free_input_begin(console::default_input_unit);
    console::free_input_integer(Nm);
    console::free_input_real(b);
    console::free_input_end();
    print_now(request_text(Nm, b));
  }
}

}  // namespace test_support
