/*
 * Checks, each in a child process, the start-up layer's failure with a prepared message text and
 * its exit handler: every failure text follows "\r\n" and "runtime error " on standard error with
 * empty standard output and status 255, and unit_shutdown ends an open output line once only.
 */
#include "runtime/start_up.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console_unit.hpp"
#include "runtime/error_report.hpp"
#include "runtime/exit_handlers.hpp"
#include "support/child_process.hpp"

namespace runtime {
namespace {

using test_support::run_in_child;

TEST(StartUpFailure, WritesTheRuntimeMessageAndEndsWith255WithoutExitHandlers) {
  for (const char* message :
       {lowio_failure, arguments_failure, environment_failure, exit_table_failure, stdio_failure}) {
    const auto result = run_in_child([&] {
      register_exit_handler([] { (void)!::write(1, "handler ran", 11); });
      start_up_failure(message);
    });
    EXPECT_EQ(result.err, std::string("\r\nruntime error ") + message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_status, 255);
  }
}

TEST(StartUpFailure, FullExitHandlerTableIsTheExitTableFailure) {
  const auto result = run_in_child([] {
    for (int i = 0; i <= max_exit_handlers; ++i) register_exit_handler([] {});
  });
  EXPECT_EQ(result.err, std::string("\r\nruntime error ") + exit_table_failure);
  EXPECT_EQ(result.exit_status, 255);
}

TEST(UnitShutdown, EndsAnOpenOutputLineOnceOnly) {
  const auto open_line = run_in_child([] {
    static console::console_unit unit;
    unit.line_open = true;
    console::units = {&unit, &unit, true};
    register_exit_handler(unit_shutdown);
    unit_shutdown();  // a second call does nothing
    // The test expects status 1 and a single "\r\n" on standard output, so the handler's call on
    // the way out adds nothing after the explicit one.
    raise_run_time_error(6501, statement_kind::read, "CON");
  });
  EXPECT_EQ(open_line.out, "\r\n");
  EXPECT_EQ(open_line.exit_status, 1);

  const auto closed_line = run_in_child([] {
    static console::console_unit unit;
    // line_open keeps the unit's default here, and the test expects nothing on standard output.
    console::units = {&unit, &unit, true};
    register_exit_handler(unit_shutdown);
    raise_run_time_error(6501, statement_kind::read, "CON");
  });
  EXPECT_EQ(closed_line.out, "");
  EXPECT_EQ(closed_line.exit_status, 1);
}

}  // namespace
}  // namespace runtime
