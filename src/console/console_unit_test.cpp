/*
 * Runs unit_shutdown in child processes with one shared unit standing for both directions and ends
 * each child through raise_read_error, which must exit with status 1. The first child opens a line
 * and calls unit_shutdown itself before the registered handler runs at exit, yet "\r\n" may appear
 * only once. The second child has no open line and must write nothing.
 */
#include "console/console_unit.hpp"

#include <gtest/gtest.h>

#include "console/console_state.hpp"
#include "runtime/exit_handlers.hpp"
#include "runtime/run_time_messages.hpp"
#include "support/child_process.hpp"

namespace console {
namespace {

using test_support::run_in_child;

TEST(UnitShutdown, EndsAnOpenOutputLineOnceOnly) {
  const auto open_line = run_in_child([] {
    static console_unit unit;
    unit.line_open = true;
    process_state.units = {&unit, &unit, true};
    runtime::register_exit_handler(unit_shutdown);
    unit_shutdown();  // a second call does nothing
    raise_read_error(runtime::error_end_of_input);
  });
  EXPECT_EQ(open_line.out, "\r\n");
  EXPECT_EQ(open_line.exit_status, 1);

  const auto closed_line = run_in_child([] {
    static console_unit unit;
    process_state.units = {&unit, &unit, true};
    runtime::register_exit_handler(unit_shutdown);
    raise_read_error(runtime::error_end_of_input);
  });
  EXPECT_EQ(closed_line.out, "");
  EXPECT_EQ(closed_line.exit_status, 1);
}

}  // namespace
}  // namespace console
