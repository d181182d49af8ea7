#include "runtime/exit_handlers.hpp"

#include <unistd.h>

#include "runtime/start_up.hpp"

namespace runtime {
namespace {

// A fixed table: registering must not allocate, and exit_process may run
// inside a signal handler, where only async-signal-safe work is allowed.
struct exit_handler_table {
  exit_handler handlers[max_exit_handlers] = {};
  int count = 0;
};
exit_handler_table exit_handlers;

}  // namespace

void register_exit_handler(exit_handler handler) {
  if (exit_handlers.count == max_exit_handlers) start_up_failure(exit_table_failure);
  exit_handlers.handlers[exit_handlers.count++] = handler;
}

void exit_process(int status) {
  while (exit_handlers.count > 0) {
    // Remove the handler before calling it, so that a handler which fails
    // into another report cannot run twice.
    const exit_handler handler = exit_handlers.handlers[--exit_handlers.count];
    handler();
  }
  // The calculator's console output never goes through stdio buffers, so
  // there is nothing to flush; _exit is also safe inside the trap.
  ::_exit(status);
}

}  // namespace runtime
