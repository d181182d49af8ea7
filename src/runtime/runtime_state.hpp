// The process-wide state of the run-time layer, in one place.
#pragma once

#include "runtime/exit_handlers.hpp"

namespace runtime {

/// Everything the run-time layer keeps between calls.
struct runtime_state {
  /// The handlers exit_process runs.
  exit_handler_table exit_handlers;
};

/// The one run-time state of the process.
extern runtime_state process_state;

}  // namespace runtime
