/*
 * Each case runs in a child process through run_in_child, because write_error_report and
 * raise_run_time_error end the process; the test then compares the child's captured standard
 * error, standard output and exit status. The cases cover the label each statement kind gives, the
 * message table behind every raised number, a number without a message, a standard error that
 * cannot be written, and the order in which exit handlers run.
 */
#include "runtime/error_report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/exit_handlers.hpp"
#include "runtime/run_time_messages.hpp"
#include "support/child_process.hpp"

namespace runtime {
namespace {

using test_support::run_in_child;

// The unit name "CON" is passed for every case, but only the READ and WRITE layouts show it.
TEST(ErrorReport, LayoutByStatementKind) {
  const struct {
    int number;
    std::string text;
    statement_kind kind;
    std::string expected;
  } cases[] = {
      {6501, "end of input", statement_kind::read,
       "\r\nrun-time error F6501: READ(CON)\r\n- end of input\r\n"},
      {6422, "disk full", statement_kind::write,
       "\r\nrun-time error F6422: WRITE(CON)\r\n- disk full\r\n"},
      // An empty text still ends the unit part and the report with a line end.
      {6500, "", statement_kind::read, "\r\nrun-time error F6500: READ(CON)\r\n\r\n"},
      {6104, "floating-point error: overflow", statement_kind::math,
       "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
      {6700, "no memory", statement_kind::none, "\r\nrun-time error F6700\r\n- no memory\r\n"},
  };
  for (const auto& c : cases) {
    const auto result = run_in_child(
        [&] { write_error_report(c.number, c.text.data(), c.text.size(), c.kind, "CON"); });
    EXPECT_EQ(result.err, c.expected);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A message must be non-empty and hold no line end, since the report puts it on the single line
// after "- ". The letter F comes from the READ kind, not from the number, so even 6100 shows as
// F6100.
TEST(ErrorReport, EveryRaisedNumberHasAOneLineMessage) {
  for (int number : {6100, 6101, 6102, 6103, 6104, 6302, 6303, 6407, 6421, 6422, 6500, 6501, 6502,
                     6503, 6504, 6700}) {
    const std::string text = run_time_message(number);
    EXPECT_FALSE(text.empty()) << number;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << number;
    const auto result =
        run_in_child([&] { raise_run_time_error(number, statement_kind::read, "CON"); });
    EXPECT_EQ(result.err, "\r\nrun-time error F" + std::to_string(number) + ": READ(CON)\r\n- " +
                              text + "\r\n");
  }
}

// With no message for 6999 the text is empty, so the report ends straight after the unit part with
// two line ends.
TEST(ErrorReport, UnknownNumberStillGivesAWellFormedReport) {
  const auto result =
      run_in_child([] { raise_run_time_error(6999, statement_kind::write, "CON"); });
  EXPECT_EQ(result.err, "\r\nrun-time error F6999: WRITE(CON)\r\n\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

// With descriptor 2 closed every write of the report fails and is skipped, yet exit_process still
// ends with status 1.
TEST(ErrorReport, ClosedStandardErrorLosesTheReportButNotTheStatus) {
  const auto result = run_in_child([] {
    ::close(2);
    raise_run_time_error(6501, statement_kind::read, "CON");
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 1);
}

// The handlers write to standard output after the report; "second," comes before "first" because
// the last registered runs first.
TEST(ExitProcess, RunsHandlersLastRegisteredFirstAfterTheReport) {
  const auto result = run_in_child([] {
    register_exit_handler([] { (void)!::write(1, "first", 5); });
    register_exit_handler([] { (void)!::write(1, "second,", 7); });
    raise_run_time_error(6501, statement_kind::read, "CON");
  });
  EXPECT_EQ(result.out, "second,first");
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace runtime
