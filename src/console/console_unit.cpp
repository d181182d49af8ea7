#include "console/console_unit.hpp"

#include <new>

#include "platform/standard_handles.hpp"
#include "runtime/error_report.hpp"

namespace console {

console_units units;

void make_console_units() {
  // The units live until the process ends; running out of memory for one is
  // the run-time's own failure 6700, reported outside any statement.
  console_unit* input = new (std::nothrow) console_unit;
  if (input == nullptr) runtime::raise_run_time_error(6700, runtime::statement_kind::none);
  input->handle = 0;
  units.input = input;
  units.shared = platform::is_console(0) && platform::is_console(1);
  if (units.shared) {
    units.output = input;
    return;
  }
  console_unit* output = new (std::nothrow) console_unit;
  if (output == nullptr) runtime::raise_run_time_error(6700, runtime::statement_kind::none);
  output->handle = 1;
  units.output = output;
}

void raise_read_error(int number) {
  runtime::raise_run_time_error(number, runtime::statement_kind::read,
                                units.input != nullptr ? units.input->name : "CON");
}

void raise_write_error(int number) {
  runtime::raise_run_time_error(number, runtime::statement_kind::write,
                                units.output != nullptr ? units.output->name : "CON");
}

}  // namespace console
