/*
 * Runs each output scenario in a child process through run_in_child and compares what the child
 * wrote to standard output and standard error, and its exit status. Children are used because the
 * statement state is process-wide and a write failure ends the process. Statements are built only
 * through output_begin, the item calls and output_end, in that order. Most tests share one unit
 * between input and output. The failure tests build units from standard handles they have just
 * redirected.
 */
#include "console/output_statement.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "platform/standard_handles.hpp"
#include "runtime/run_time_messages.hpp"
#include "support/child_process.hpp"

namespace {

using test_support::run_in_child;

// A free-form statement with one text item; nothing is written until output_end.
void text_line(const std::string& text) {
  console::output_begin(console::default_output_unit, nullptr, 0);
  console::output_text_item(text.data(), std::int32_t(text.size()));
  console::output_end();
}

// The real goes into a 15-column field after the label: for 1.0f, the 8-byte text "1.000000" gets
// 7 blanks.
void result_line(const std::string& label, float value) {
  console::output_begin(console::default_output_unit, nullptr, 0);
  console::output_text_item(label.data(), std::int32_t(label.size()));
  console::output_real_item(value);
  console::output_end();
}

// Length -1 makes output_begin measure the NUL-terminated format. With no items, only the format's
// literals and record breaks are written.
void formatted(const char* format) {
  console::output_begin(console::default_output_unit, format, -1);
  console::output_end();
}

// One unit serving both directions, as when input and output are a terminal.
void use_shared_console() {
  // Static, so the pointers stored in process_state stay valid for the rest of the child.
  static console::console_unit unit;
  console::process_state.units = {&unit, &unit, true};
}

// Handles are classified before the units are made, so the units see any redirection the test did
// just before.
void use_separate_units() {
  platform::classify_standard_handles();
  console::make_console_units();
}

// This label is 29 columns, so label and real field (44 columns) fit on one 79-column line.
const std::string label = "effect's limit with 68.27% = ";

TEST(FreeOutput, FirstRecordHasNoLineEndAndLaterOnesEndThePreviousLine) {
  const auto result = run_in_child([] {
    use_shared_console();
    text_line("  ");
    text_line("Nm - measured number of events");
  });
  // The first byte of a record is its carriage control, so the leading blank is not printed. The
  // line end comes before the next record, so the last line has none.
  EXPECT_EQ(result.out, "  \r\nNm - measured number of events");
}

TEST(FreeOutput, RealFieldIsFifteenColumnsRightJustifiedAfterTheLabel) {
  const auto result = run_in_child([] {
    use_shared_console();
    result_line(label, 1.0f);
    result_line(label, -1234567.0f);
    result_line("", 1.0f);
  });
  EXPECT_EQ(result.out,
            label + "       1.000000\r\n" + label + "-1234567.000000\r\n" + "       1.000000");
}

TEST(FreeOutput, LongTextsBreakAfterSeventyNineColumns) {
  const std::string t78(78, 'a'), t79(79, 'b'), t100(100, 'c');
  const auto result = run_in_child([&] {
    use_shared_console();
    text_line(t78);
    text_line(t79);
    text_line(t100);
  });
  // 79 bytes fill the line and the statement's end adds an empty line; a
  // longer text continues on a new record whose leading blank is not printed.
  EXPECT_EQ(result.out, t78 + "\r\n" + t79 + "\r\n" + "\r\n" + std::string(79, 'c') + "\r\n" +
                            std::string(21, 'c'));
}

TEST(FreeOutput, RealThatDoesNotFitMovesToANewRecordWithItsBlanks) {
  const std::string t70(70, 'x');
  const auto result = run_in_child([&] {
    use_shared_console();
    result_line(t70, 1.0f);
  });
  // 70 columns leave 9, less than the 15-column field, so the field opens a new record. It keeps
  // its 7 owed blanks; one is taken as carriage control and 6 are printed.
  EXPECT_EQ(result.out, t70 + "\r\n" + "      1.000000");
}

TEST(FormattedOutput, PromptEndsTheLineWritesAnEmptyOneAndStaysOnItsLine) {
  const auto result = run_in_child([] {
    use_shared_console();
    text_line("b  - supposed background");
    formatted("(/,' Nm, b : ',$)");
    // The next record continues the prompt's line, leading blank included.
    result_line(label, 1.0f);
  });
  EXPECT_EQ(result.out, "b  - supposed background\r\n\r\nNm, b : " + std::string(" ") + label +
                            "       1.000000");
}

TEST(FormattedOutput, FormatTextRules) {
  const struct {
    const char* format;
    std::string expected;
  } cases[] = {
      {"(' it''s')", "it's"},
      {" ( ' a' , / ' b' ) trailing text", "a\r\nb"},
      // The first character of a record is its carriage control.
      {"('0x')", "\r\nx"},
      {"('1x')", "\r\n\f\r \rx"},
      {"('+x')", "\rx"},
      {"('x')", ""},
      {"(/)", "\r\n"},  // two empty records on a fresh line: the first owes nothing
  };
  for (const auto& c : cases) {
    const auto result = run_in_child([&] {
      use_shared_console();
      formatted(c.format);
    });
    EXPECT_EQ(result.out, c.expected) << c.format;
  }
}

TEST(FormattedOutput, RecordLongerThanTheBufferIsWrittenInChunksOnOneLine) {
  const std::string body(300, 'z');
  // The blank after the quote is the record's carriage control; the 300 'z' bytes follow it.
  const std::string format = "(' " + body + "')";
  const auto result = run_in_child([&] {
    use_shared_console();
    text_line("first");
    formatted(format.c_str());
    text_line("next");
  });
  EXPECT_EQ(result.out, "first\r\n" + body + "\r\nnext");
}

TEST(OutputFailure, FullDeviceIsReportedAsWriteError) {
  const auto result = run_in_child([] {
    // Every write to /dev/full fails for lack of space, which is reported as F6422 with exit
    // status 1.
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, 1);
    use_separate_units();
    text_line("  ");
    text_line("lost");
  });
  EXPECT_EQ(result.err, std::string("\r\nrun-time error F6422: WRITE(CON)\r\n- ") +
                            runtime::run_time_message(6422) + "\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(OutputFailure, OtherWriteFailuresLoseTheBytesAndGoOn) {
  const auto result = run_in_child([] {
    ::close(1);
    use_separate_units();
    text_line("  ");
    text_line("lost");
    ::_exit(7);
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 7);
}

}  // namespace
