#include "runtime/start_up.hpp"

#include <unistd.h>

#include <cstring>

#include "console/console_unit.hpp"
#include "dialogue/run_time_services.hpp"
#include "platform/raw_io.hpp"
#include "platform/standard_handles.hpp"
#include "runtime/exit_handlers.hpp"
#include "runtime/floating_point.hpp"

namespace runtime {
namespace {

bool shutdown_done = false;

}  // namespace

void unit_shutdown() {
  if (shutdown_done) return;
  shutdown_done = true;
  const console::console_unit* output = console::units.output;
  if (output != nullptr && output->line_open) platform::write_ignoring_errors(1, "\r\n", 2);
}

void start_up_failure(const char* message) {
  platform::write_ignoring_errors(2, "\r\n", 2);
  platform::write_ignoring_errors(2, "runtime error ", 14);
  platform::write_ignoring_errors(2, message, std::strlen(message));
  ::_exit(255);
}

void start_up() {
  // The handle table, the exit-handler table and the argument and
  // environment vectors are static on this platform: nothing to allocate,
  // so their start-up failures cannot arise.
  platform::classify_standard_handles();
  clear_floating_point_flags();
  console::make_console_units();
  floating_point_setup();
  clear_floating_point_flags();
  register_exit_handler(unit_shutdown);
  run_dialogue();
}

}  // namespace runtime
