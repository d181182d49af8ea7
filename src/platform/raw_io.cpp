/*
 * Retry loops over write and read. write_all continues until every byte is out or a real error
 * stops it; read_once retries only interruptions.
 */
#include "platform/raw_io.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

write_result write_all(int fd, const void* bytes, std::size_t length) {
  write_result result;
  const char* next = static_cast<const char*>(bytes);
  while (result.written < length) {
    const ssize_t n = ::write(fd, next + result.written, length - result.written);
    if (n > 0) {
      // A short write advances past what went out and retries the remainder.
      result.written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that moves nothing without an error can only be a full device.
      result.error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  return result;
}

void write_ignoring_errors(int fd, const void* bytes, std::size_t length) {
  // errno is restored so the caller's value survives any failed write.
  const int saved_errno = errno;
  (void)write_all(fd, bytes, length);
  errno = saved_errno;
}

read_result read_once(int fd, void* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    // End of input comes back as count 0, not as an error.
    if (n >= 0) return {static_cast<long>(n), 0};
    if (errno == EINTR) continue;
    return {-1, errno};
  }
}

}  // namespace platform
