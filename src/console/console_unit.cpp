/*
 * Creates the console units at start-up, writes an owed line end once at exit, and turns read and
 * write failures into run-time reports that name the unit. make_console_units fills
 * process_state.units, which the other three functions read. Before it has run they find null
 * units, so the reports fall back to the name "CON" and unit_shutdown writes nothing.
 */
#include "console/console_unit.hpp"

#include <new>

#include "console/console_state.hpp"
#include "platform/raw_io.hpp"
#include "platform/standard_handles.hpp"
#include "runtime/error_report.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

constexpr int standard_output = 1;

}  // namespace

void make_console_units() {
  // The units live until the process ends; running out of memory for one is
  // the run-time's own failure, reported outside any statement.
  console_units& units = process_state.units;
  console_unit* input = new (std::nothrow) console_unit;
  if (input == nullptr) {
    runtime::raise_run_time_error(runtime::error_no_memory, runtime::statement_kind::none);
  }
  units.input = input;
  // Only when both standard handles are consoles does one unit serve both directions, so input and
  // output then share one record buffer and one line state.
  units.shared = platform::is_console(0) && platform::is_console(1);
  if (units.shared) {
    units.output = input;
    return;
  }
  console_unit* output = new (std::nothrow) console_unit;
  if (output == nullptr) {
    runtime::raise_run_time_error(runtime::error_no_memory, runtime::statement_kind::none);
  }
  units.output = output;
}

void unit_shutdown() {
  // The flag is set before anything is written, so a later call, such as the exit handler after an
  // explicit call, returns at once.
  if (process_state.shut_down) return;
  process_state.shut_down = true;
  const console_unit* output = process_state.units.output;
  if (output != nullptr && output->line_open) {
    platform::write_ignoring_errors(standard_output, "\r\n", 2);
  }
}

void raise_read_error(int number) {
  const console_unit* input = process_state.units.input;
  runtime::raise_run_time_error(number, runtime::statement_kind::read,
                                input != nullptr ? input->name : "CON");
}

void raise_write_error(int number) {
  const console_unit* output = process_state.units.output;
  runtime::raise_run_time_error(number, runtime::statement_kind::write,
                                output != nullptr ? output->name : "CON");
}

}  // namespace console
