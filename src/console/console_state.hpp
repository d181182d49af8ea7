// The process-wide state of the console layer, in one place.
#pragma once

#include "console/console_unit.hpp"
#include "console/free_input.hpp"
#include "console/line_input.hpp"
#include "console/output_statement.hpp"

namespace console {

/// Everything the console layer keeps between calls.
struct console_state {
  /// The console units; empty until make_console_units() has run.
  console_units units;
  /// The scanner of the free-form input statement in progress.
  input_scan_state scan;
  /// What line input remembers about redirected input between reads.
  line_input_state line_input;
  /// The output statement under construction.
  output_statement statement;
  /// unit_shutdown has done its work.
  bool shut_down = false;
};

/// The one console state of the process.
extern console_state process_state;

}  // namespace console
