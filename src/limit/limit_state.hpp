// The caches of the single-precision limit computation.  Each thread has its
// own, so that computations on several threads never meet; within a thread
// the kept values only save work and never change a result.  A request
// travels by value (limit_request); nothing here is read as an input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "limit/log_factorial.hpp"
#include "limit/sum_memo.hpp"

namespace limit {

/// The last forecast of an unsound request (legacy_limit_surely_unsound),
/// which depends on Nm and b alone: the levels of one request ask it alike.
struct forecast_memo {
  bool known = false;
  std::int32_t Nm = 0;
  float b = 0.0f;
  bool unsound = false;
};

/// Everything the computation keeps between calls: caches only.
struct limit_state {
  sum_memo memo;                       ///< sums of completed evaluations
  log_factorial_table log_factorials;  ///< log_factorial values by block
  forecast_memo forecast;              ///< the last request's forecast
};

/// The most bytes of values the caches of one thread hold: at most
/// max_signal_sums kept signal sums (32 KiB) and log_factorial_max_blocks
/// blocks of log_factorial values (64 MiB), each cache starting afresh when
/// full; the containers' own bookkeeping comes on top.
inline constexpr std::size_t limit_state_value_bytes =
    max_signal_sums * sizeof(signal_entry) +
    log_factorial_max_blocks * sizeof(log_factorial_values);

/// The calling thread's caches.
extern thread_local limit_state thread_state;

}  // namespace limit
