// Raw byte transfer on the standard file descriptors: no translation of line
// ends, no buffering.  The console layer and the failure reports write through
// here; everything on the write path is safe inside the floating-point trap.
#pragma once

#include <cstddef>

namespace platform {

/// Outcome of a write: how many bytes went out and, if it stopped early, why.
struct write_result {
  std::size_t written = 0;
  int error = 0;  ///< errno of the failing write; 0 when every byte was written
};

/// Writes all `length` bytes to `fd`, retrying short and interrupted writes.
write_result write_all(int fd, const void* bytes, std::size_t length);

/// Writes `length` bytes to `fd` and ignores any failure.
void write_ignoring_errors(int fd, const void* bytes, std::size_t length);

/// Outcome of one read.
struct read_result {
  long count = 0;  ///< bytes read; 0 at end of input; -1 on failure
  int error = 0;   ///< errno when count is -1
};

/// One read of at most `capacity` bytes from `fd`, retried when interrupted.
read_result read_once(int fd, void* buffer, std::size_t capacity);

}  // namespace platform
