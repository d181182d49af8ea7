/*
 * Runs start_up_failure in a child process and compares standard error byte for byte, expects
 * empty standard output and status 255, and expects one registration beyond max_exit_handlers to
 * produce the exit-table report.
 */
#include "runtime/start_up_failure.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/exit_handlers.hpp"
#include "runtime/run_time_messages.hpp"
#include "support/child_process.hpp"

namespace runtime {
namespace {

using test_support::run_in_child;

constexpr char exit_table_report[] =
    "\r\nruntime error R6024\r\n- not enough space for _onexit/atexit table\r\n";

TEST(StartUpFailure, WritesTheRuntimeMessageAndEndsWith255WithoutExitHandlers) {
  const auto result = run_in_child([] {
    // This handler writes to standard output, so any output would show that exit handlers ran.
    register_exit_handler([] { (void)!::write(1, "handler ran", 11); });
    start_up_failure(error_exit_table_full);
  });
  EXPECT_EQ(result.err, exit_table_report);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 255);
}

TEST(StartUpFailure, FullExitHandlerTableIsTheExitTableFailure) {
  const auto result = run_in_child([] {
    for (int i = 0; i <= max_exit_handlers; ++i) register_exit_handler([] {});
  });
  EXPECT_EQ(result.err, exit_table_report);
  EXPECT_EQ(result.exit_status, 255);
}

}  // namespace
}  // namespace runtime
