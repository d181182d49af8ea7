// The process-wide state of the run-time layer, in one place.
#pragma once

#include <csignal>

#include "runtime/exit_handlers.hpp"

namespace runtime {

/// Everything the run-time layer keeps between calls.
struct runtime_state {
  /// The handlers exit_process runs.
  exit_handler_table exit_handlers;
  /// Non-zero while a math function runs the math library with every
  /// exception masked; read by the floating-point trap.
  volatile std::sig_atomic_t in_math_library = 0;
};

/// The one run-time state of the process.
extern runtime_state process_state;

}  // namespace runtime
