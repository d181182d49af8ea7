// Work over the elements of flat arrays, split across threads in contiguous
// blocks.  Each element is one call of a pure library function, so the
// results do not depend on how the work is split; a failure is reported for
// the lowest failing index, so it does not depend on the split either.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace effect_limit_python {

/// The first element whose computation threw, with the exception's message.
struct element_failure {
  bool failed = false;
  std::size_t index = 0;
  std::string message;
};

/// Calls compute(i) for every i in [0, n), on up to `threads` threads, each
/// over one contiguous block of at least `min_per_thread` elements (fewer
/// threads for fewer elements: below that a thread costs more than it saves).
/// A block stops at its first exception; the failure of the lowest index is
/// returned.  Call it without the interpreter lock: it touches no Python
/// object.
template <class Compute>
element_failure for_each_index(std::size_t n, std::size_t threads, std::size_t min_per_thread,
                               const Compute& compute) {
  const std::size_t blocks =
      std::max<std::size_t>(1, std::min(threads, n / std::max<std::size_t>(1, min_per_thread)));
  std::vector<element_failure> failures(blocks);
  const auto run_block = [&](std::size_t block) {
    const std::size_t begin = n * block / blocks;
    const std::size_t end = n * (block + 1) / blocks;
    for (std::size_t i = begin; i < end; ++i) {
      try {
        compute(i);
      } catch (const std::exception& e) {
        failures[block] = {true, i, e.what()};
        return;
      } catch (...) {
        failures[block] = {true, i, "unknown error"};
        return;
      }
    }
  };
  if (blocks == 1) {
    run_block(0);
  } else {
    std::vector<std::thread> workers;
    workers.reserve(blocks - 1);
    for (std::size_t block = 1; block < blocks; ++block) workers.emplace_back(run_block, block);
    run_block(0);
    for (std::thread& worker : workers) worker.join();
  }
  for (const element_failure& f : failures) {
    if (f.failed) return f;
  }
  return {};
}

}  // namespace effect_limit_python
