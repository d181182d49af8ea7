// The process's list of exit handlers and its normal end.
#pragma once

namespace runtime {

using exit_handler = void (*)();

/// Most handlers the list holds; the calculator registers one.
inline constexpr int max_exit_handlers = 8;

/// A fixed table: registering must not allocate, and exit_process may run
/// inside the floating-point trap, where nothing may allocate.
struct exit_handler_table {
  exit_handler handlers[max_exit_handlers] = {};  ///< in order of registration
  int count = 0;                                  ///< handlers registered and not yet run
};

/// Appends `handler`; handlers run in reverse order of registration.  A full
/// table is a start-up failure (R6024).
void register_exit_handler(exit_handler handler);

/// Runs the registered exit handlers (last registered first), then ends the
/// process with `status`.  Safe to call from the floating-point trap.
[[noreturn]] void exit_process(int status);

}  // namespace runtime
