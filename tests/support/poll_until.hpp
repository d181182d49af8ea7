// Waiting for descriptors with a deadline instead of a timeout, so that a
// loop of many polls still ends at one point in time.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>

namespace test_support {

/// The clock of every deadline in the test harness.
using test_clock = std::chrono::steady_clock;

/// The time point `milliseconds` from now.
test_clock::time_point deadline_in(long long milliseconds);

/// Polls `fds` until one is ready or `deadline` passes, retrying interrupted
/// polls; returns the number ready, 0 at the deadline, or -1 on an error.
int poll_until(pollfd* fds, std::size_t count, test_clock::time_point deadline);

}  // namespace test_support
