/*
 * Waits on descriptors until a fixed time point, splitting long waits into slices that poll's int
 * timeout can hold.
 */
#include "support/poll_until.hpp"

#include <cerrno>
#include <climits>

namespace test_support {

test_clock::time_point deadline_in(long long milliseconds) {
  return test_clock::now() + std::chrono::milliseconds(milliseconds);
}

int poll_until(pollfd* fds, std::size_t count, test_clock::time_point deadline) {
  for (;;) {
    // Rounded up, so 0.3 ms left waits 1 ms instead of spinning with timeout 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - test_clock::now()).count();
    // A far deadline (time_point::max) waits in slices poll can express.
    const int timeout = left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
    const int ready = ::poll(fds, nfds_t(count), timeout);
    if (ready < 0 && errno == EINTR) continue;
    // A slice that times out before the deadline loops again.
    if (ready != 0 || test_clock::now() >= deadline) return ready;
  }
}

}  // namespace test_support
