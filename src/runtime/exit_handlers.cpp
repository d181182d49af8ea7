#include "runtime/exit_handlers.hpp"

#include <unistd.h>

#include "runtime/run_time_messages.hpp"
#include "runtime/runtime_state.hpp"
#include "runtime/start_up_failure.hpp"

namespace runtime {

void register_exit_handler(exit_handler handler) {
  exit_handler_table& table = process_state.exit_handlers;
  if (table.count == max_exit_handlers) start_up_failure(error_exit_table_full);
  table.handlers[table.count++] = handler;
}

void exit_process(int status) {
  exit_handler_table& table = process_state.exit_handlers;
  while (table.count > 0) {
    // Remove the handler before calling it, so that a handler which fails
    // into another report cannot run twice.
    const exit_handler handler = table.handlers[--table.count];
    handler();
  }
  // The calculator's console output never goes through stdio buffers, so
  // there is nothing to flush; _exit is also safe inside the trap.
  ::_exit(status);
}

}  // namespace runtime
