// The state of the single-precision limit computation.  Each thread has its
// own, so that computations on several threads never meet; within a thread
// the kept values only save work and never change a result.
#pragma once

#include <cstdint>

#include "limit/log_factorial.hpp"
#include "limit/sum_memo.hpp"

namespace limit {

/// The request of the search in progress, read by limit_equation.
struct limit_parameters_record {
  std::int32_t Nm = 0;  ///< measured number of events
  float b = 0.0f;       ///< supposed background
  float alpha = 0.0f;   ///< 1 - confidence
};

/// Everything the computation keeps between calls.
struct limit_state {
  limit_parameters_record limit_parameters;  ///< written before each search
  sum_memo memo;                             ///< sums of completed evaluations
  log_factorial_table log_factorials;        ///< log_factorial values by block
};

/// The calling thread's state.
extern thread_local limit_state state;

}  // namespace limit
