// Work over the elements of flat arrays, shared among threads in chunks.
// Each element is one call of a pure library function, so the results do not
// depend on how the work is split; a failure is reported for the lowest
// failing index, so it does not depend on the split either.  The calling
// thread works too, and between its chunks asks whether to stop (a pending
// interrupt), so that a long call can be interrupted within a fraction of a
// second whatever the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace effect_limit_python {

/// The first element whose computation threw, with the exception's message;
/// or, with `interrupted`, the work stopped early because asked to.
struct element_failure {
  bool failed = false;
  std::size_t index = 0;
  std::string message;
  bool interrupted = false;
};

/// How often the calling thread asks whether to stop: far more often than a
/// person notices, far less than the asking costs.
inline constexpr std::chrono::milliseconds stop_check_interval{20};

/// Calls compute(i) for every i in [0, n) on up to `threads` threads (fewer
/// for few elements: below `min_per_thread` elements a thread costs more than
/// it saves), which take chunks of `chunk` consecutive elements in turn.
/// The calling thread calls should_stop() between its chunks, at most every
/// stop_check_interval; once it returns true no further chunk starts and the
/// result says `interrupted`.  An element that throws ends its chunk, and no
/// chunk beyond it starts: every element below the lowest failing index has
/// been computed, and that index is returned.  Call it without the
/// interpreter lock: only should_stop may take it.
template <class Compute, class ShouldStop>
element_failure for_each_index(std::size_t n, std::size_t threads, std::size_t min_per_thread,
                               std::size_t chunk, const Compute& compute,
                               const ShouldStop& should_stop) {
  const std::size_t workers =
      std::max<std::size_t>(1, std::min(threads, n / std::max<std::size_t>(1, min_per_thread)));
  chunk = std::max<std::size_t>(1, chunk);
  std::atomic<std::size_t> next_chunk{0};
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> lowest_failure{n};
  std::mutex failure_lock;
  element_failure failure;
  // Runs chunks until none is left; the calling thread passes `check`.
  const auto run = [&](bool check) {
    using clock = std::chrono::steady_clock;
    clock::time_point checked = check ? clock::now() : clock::time_point{};
    for (;;) {
      if (check && clock::now() - checked >= stop_check_interval) {
        if (should_stop()) stop.store(true, std::memory_order_relaxed);
        checked = clock::now();
      }
      if (stop.load(std::memory_order_relaxed)) return;
      const std::size_t begin = next_chunk.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= n || begin > lowest_failure.load(std::memory_order_relaxed)) return;
      const std::size_t end = std::min(n, begin + chunk);
      for (std::size_t i = begin; i < end; ++i) {
        std::string message;
        try {
          compute(i);
          continue;
        } catch (const std::exception& e) {
          message = e.what();
        } catch (...) {
          message = "unknown error";
        }
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure.failed || i < failure.index) {
          failure.failed = true;
          failure.index = i;
          failure.message = std::move(message);
          lowest_failure.store(i, std::memory_order_relaxed);
        }
        break;
      }
    }
  };
  if (workers == 1) {
    run(true);
  } else {
    std::vector<std::thread> helpers;
    helpers.reserve(workers - 1);
    for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(run, false);
    run(true);
    // What other threads still run is their last chunk, short by its size.
    for (std::thread& helper : helpers) helper.join();
  }
  if (stop.load()) {
    element_failure interrupted;
    interrupted.interrupted = true;
    return interrupted;
  }
  return failure;
}

}  // namespace effect_limit_python
