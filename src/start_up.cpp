#include "start_up.hpp"

#include "console/console_unit.hpp"
#include "dialogue/dialogue.hpp"
#include "platform/standard_handles.hpp"
#include "runtime/exit_handlers.hpp"
#include "runtime/floating_point.hpp"

void start_up() {
  // The handle table, the exit-handler table and the argument and
  // environment vectors are static on this platform: nothing to allocate,
  // so their start-up failures cannot arise.
  platform::classify_standard_handles();
  runtime::clear_floating_point_flags();
  console::make_console_units();
  runtime::floating_point_setup();
  runtime::clear_floating_point_flags();
  runtime::register_exit_handler(console::unit_shutdown);
  dialogue::run_dialogue();
}
