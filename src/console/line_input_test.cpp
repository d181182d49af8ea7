/*
 * Runs input statements in child processes whose standard input is a string, a file, a special
 * device, a pipe fed in pieces, or a pseudo-terminal. Each run compares standard output with
 * request_text lines, standard error with the READ report, and the exit status. The cases cover
 * the end of input, unreadable input, lines that span chunks or exceed the buffer, LF and CR LF
 * line ends, the 0x1A end-of-file mark, and the line end owed on a shared console.
 */
#include "console/line_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "console/test_requests.hpp"
#include "support/child_process.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/pty_session.hpp"
#include "support/report_texts.hpp"

namespace console {
namespace {

using test_support::read_error_report;
using test_support::request_text;

// Loops because write may take only part of the bytes; an error or a zero-byte write ends it
// silently.
void write_whole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

// A temporary file holding `bytes`, removed when the test ends.
struct temporary_file {
  std::string path;
  // mkstemp replaces the XXXXXX in place, so the path is copied only after the call.
  explicit temporary_file(const std::string& bytes) {
    char name[] = "/tmp/line_input_test_XXXXXX";
    const int fd = ::mkstemp(name);
    path = name;
    write_whole(fd, bytes);
    ::close(fd);
  }
  // Unlinks the file when the object goes out of scope, so each test leaves no file behind.
  ~temporary_file() { ::unlink(path.c_str()); }
};

// Makes `path` the child's standard input, opened with `flags`.
void use_as_standard_input(const char* path, int flags) {
  const int fd = ::open(path, flags);
  ::dup2(fd, 0);
  // Descriptor 0 is not closed when open returned it, since that would close the new standard
  // input.
  if (fd != 0) ::close(fd);
}

struct redirected_error_case {
  const char* edge;
  std::string input;
  int statements;
  std::string out;
  int error;
};

// With the input "5\n" the request still awaits b, so the end of input comes before anything is
// printed. In "7 8\n\x1A\r\n" one read of 7 bytes holds 0x1A at index 4, which is third from the
// end, so the whole chunk and its "7 8" are lost.
TEST(LineInput, RedirectedInputEndsAndFails) {
  const redirected_error_case cases[] = {
      {"empty input", "", 1, "", 6501},
      {"end while b is awaited", "5\n", 1, "", 6501},
      {"end at the next request", "5 3\n", 2, request_text(5, 3.0f), 6501},
      {"last line without line end", "5 3", 2, request_text(5, 3.0f), 6501},
      {"last line ends in a blank", "5 3 ", 2, request_text(5, 3.0f), 6501},
      {"end-of-file mark line", "\x1A\r\n", 1, "", 6501},
      {"values before an end-of-file mark are lost", "5 3\x1A\r\n", 1, "", 6501},
      {"end-of-file mark third from the end of a read", "7 8\n\x1A\r\n", 1, "", 6501},
  };
  for (const redirected_error_case& c : cases) {
    const int statements = c.statements;
    const test_support::child_result result = test_support::run_in_child(
        [statements] {
          test_support::make_units();
          test_support::read_requests(statements);
        },
        c.input);
    EXPECT_EQ(result.out, c.out) << c.edge;
    EXPECT_EQ(result.err, read_error_report(c.error)) << c.edge;
    EXPECT_EQ(result.exit_status, 1) << c.edge;
  }
}

struct standard_input_case {
  const char* edge;
  std::function<void()> arrange;
  int error;
};

// Each arrange step runs in the child before the units are made. A failed read gives 6500, and a
// read of 0 bytes from /dev/null gives 6501. Error 6407 is raised only in the console branch of
// refill_record_buffer, so the /dev/zero case expects a full buffer of NULs with no LF.
TEST(LineInput, StandardInputThatCannotSupplyALine) {
  const standard_input_case cases[] = {
      {"closed", [] { ::close(0); }, 6500},
      {"open for writing only", [] { use_as_standard_input("/dev/null", O_WRONLY); }, 6500},
      {"a directory", [] { use_as_standard_input("/", O_RDONLY); }, 6500},
      {"empty character device", [] { use_as_standard_input("/dev/null", O_RDONLY); }, 6501},
      {"character device without line ends", [] { use_as_standard_input("/dev/zero", O_RDONLY); },
       6407},
  };
  for (const standard_input_case& c : cases) {
    const test_support::child_result result = test_support::run_in_child([&c] {
      c.arrange();
      test_support::make_units();
      test_support::read_requests(1);
    });
    EXPECT_EQ(result.out, "") << c.edge;
    EXPECT_EQ(result.err, read_error_report(c.error)) << c.edge;
    EXPECT_EQ(result.exit_status, 1) << c.edge;
  }
}

// The first read takes "12" without a line end, which leaves the record open, so "3 4.5\n"
// continues it and gives 123. The second statement then meets the end of input.
TEST(LineInput, LineDeliveredInTwoPiecesIsOneRecord) {
  test_support::child_process child([] {
    test_support::make_units();
    test_support::read_requests(2);
  });
  const std::string pieces[] = {"12", "3 4.5\n"};
  std::size_t given = 0;
  test_support::child_result result;
  test_support::exchange_plan plan;
  plan.input = [&](std::string& piece) {
    if (given == std::size(pieces)) return false;
    // The second piece waits until the child has read the first.
    if (given == 0 || child.unread_input() == 0) piece = pieces[given++];
    return true;
  };
  plan.out = test_support::append_to(result.out);
  plan.err = test_support::append_to(result.err);
  // The tick does nothing itself; it only makes the exchange call plan.input again every 10 ms.
  plan.tick = [] {};  // wakes the exchange to offer the second piece
  plan.tick_interval_ms = 10;
  plan.deadline = test_support::deadline_in(10000);
  EXPECT_EQ(child.exchange(plan), test_support::exchange_end::outputs_closed);
  result.exit_status = child.wait().exit_status;
  EXPECT_EQ(result.out, request_text(123, 4.5f));
  EXPECT_EQ(result.err, read_error_report(6501));
  EXPECT_EQ(result.exit_status, 1);
}

// Runs `statements` input statements on a file holding `bytes`.
test_support::child_result read_file(const std::string& bytes, int statements) {
  // The file lives in the parent for the whole child run and is removed when read_file returns.
  const temporary_file file(bytes);
  return test_support::run_in_child([&file, statements] {
    use_as_standard_input(file.path.c_str(), O_RDONLY);
    test_support::make_units();
    test_support::read_requests(statements);
  });
}

// 132 bytes with no LF fill one chunk. Because a file is not a console, this is no error: the
// record stays open, and the following read of 0 bytes ends it with a single LF.
TEST(LineInput, FileOfOneFullBufferWithoutLineEnd) {
  const std::string line = "5" + std::string(130, ' ') + "7";
  ASSERT_EQ(line.size(), 132u);
  const test_support::child_result result = read_file(line, 2);
  EXPECT_EQ(result.out, request_text(5, 7.0f));
  EXPECT_EQ(result.err, read_error_report(6501));
  EXPECT_EQ(result.exit_status, 1);
}

// Statement 1 reads 5 and 3 and drops the 9. Statement 2 skips the blank line and takes 7 and
// ",8". In statement 3 "2*" leaves both values as they were, so 7 and 8 are printed again.
// Statement 4 stops at "/". Statement 5 reads 6 and then meets the end.
TEST(LineInput, CarriageReturnLineFeedAndLineFeedFilesGiveTheSameRecords) {
  const std::vector<std::string> lines = {"5 3 9", "", "7", ",8", "2*", "1 2/ 4", "6"};
  const std::string expected =
      request_text(5, 3.0f) + request_text(7, 8.0f) + request_text(7, 8.0f) + request_text(1, 2.0f);
  for (const char* line_end : {"\n", "\r\n"}) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + line_end;
    const test_support::child_result result = read_file(bytes, 5);
    EXPECT_EQ(result.out, expected) << (line_end[0] == '\r' ? "CR LF" : "LF");
    EXPECT_EQ(result.err, read_error_report(6501));
    EXPECT_EQ(result.exit_status, 1);
  }
}

// "4242" occupies bytes 130 to 133, across the 132-byte boundary, and "2.5" occupies bytes 262 to
// 264, across the 264-byte boundary. The " 77 " padding, brought to a length of 500, must be
// skipped chunk by chunk to reach "6 7".
TEST(LineInput, LongLineIsReadInChunksAndItsLeftoversDiscarded) {
  // The values straddle the 132-byte chunk boundaries.
  std::string line = std::string(130, ' ') + "4242" + std::string(128, ' ') + "2.5";
  while (line.size() < 495) line += " 77 ";
  line.resize(500, ' ');
  const std::string input = line + "\n6 7\n";
  const test_support::child_result result = test_support::run_in_child(
      [] {
        test_support::make_units();
        test_support::read_requests(2);
      },
      input);
  EXPECT_EQ(result.out, request_text(4242, 2.5f) + request_text(6, 7.0f));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Runs `body` in a child whose standard input is a pseudo-terminal (without
// signal keys) into which `typed` has been typed.  Standard output is the
// same terminal (a shared console) or a pipe.
test_support::child_result run_at_terminal(const std::function<void()>& body,
                                           const std::string& typed, bool output_at_terminal) {
  // With output at the terminal, the captured output is whatever the session's terminal shows.
  // Otherwise only standard input is the slave, and standard output and standard error are pipes.
  test_support::child_result result;
  if (output_at_terminal) {
    test_support::pty_session session(body, test_support::terminal_signals::off);
    session.type(typed);
    result.out = session.wait_for_exit();
    result.err = session.err();
    result.exit_status = session.exit_status();
    return result;
  }
  test_support::pseudo_terminal terminal(test_support::terminal_signals::off);
  const int slave = terminal.slave();
  test_support::child_process child(
      body, test_support::stdio_plan(test_support::parent_descriptor(slave), test_support::piped(),
                                     test_support::piped(), slave));
  terminal.close_slave();
  terminal.type(typed);
  test_support::exchange_plan plan;
  plan.out = test_support::append_to(result.out);
  plan.err = test_support::append_to(result.err);
  plan.deadline = test_support::deadline_in(10000);
  // A child that is still blocked on input at the deadline is killed, so the test fails instead of
  // hanging.
  if (child.exchange(plan) == test_support::exchange_end::deadline) {
    ADD_FAILURE() << "the child is still waiting for input";
    child.kill(SIGKILL);
  }
  result.exit_status = child.wait().exit_status;
  return result;
}

struct typed_case {
  const char* edge;
  std::string typed;
  int statements;
  std::string out;
  int error;  // 0 when every statement completes
};

// The header puts the limit at 130 typed characters, so line_131 gives 6407. In "5 3\x04\x04" the
// first end-of-input key delivers "5 3" without a line end, which still counts as a whole record,
// and the second one reads 0 bytes. In "1\x1A2 3" the integer conversion stops at 0x1A, so a is 1.
TEST(LineInput, TypedLines) {
  const std::string line_130 = "5" + std::string(128, ' ') + "7";
  const std::string line_131 = "5" + std::string(129, ' ') + "7";
  ASSERT_EQ(line_130.size(), 130u);
  const typed_case cases[] = {
      {"line of 130 characters", line_130 + "\n", 1, request_text(5, 7.0f), 0},
      {"line of 131 characters", line_131 + "\n", 1, "", 6407},
      {"end of input at the start of a line", "\x04", 1, "", 6501},
      {"end of input at the next request", "5 3\n\x04", 2, request_text(5, 3.0f), 6501},
      {"end of input after text ends that line", "5 3\x04\x04", 2, request_text(5, 3.0f), 6501},
      {"values before an end-of-file mark are lost", "5 3\x1A\n", 1, "", 6501},
      {"end-of-file mark alone", "\x1A\n", 1, "", 6501},
      {"end-of-file mark inside a value",
       "1\x1A"
       "2 3\n",
       1, request_text(1, 3.0f), 0},
      {"values on two lines", "5\n3\n", 1, request_text(5, 3.0f), 0},
      {"blank line skipped", "\n5 3\n", 1, request_text(5, 3.0f), 0},
      {"leftover values discarded", "5 3 9\n7 8\n", 2,
       request_text(5, 3.0f) + request_text(7, 8.0f), 0},
      {"count at line end ends the line", "2*\n7 8\n", 2,
       request_text(test_support::initial_Nm, test_support::initial_b) + request_text(7, 8.0f), 0},
  };
  for (const typed_case& c : cases) {
    const int statements = c.statements;
    const test_support::child_result result = run_at_terminal(
        [statements] {
          test_support::make_units();
          test_support::read_requests(statements);
        },
        c.typed, false);
    EXPECT_EQ(result.out, c.out) << c.edge;
    EXPECT_EQ(result.err, c.error == 0 ? "" : read_error_report(c.error)) << c.edge;
    EXPECT_EQ(result.exit_status, c.error == 0 ? 0 : 1) << c.edge;
  }
}

// On a shared console, an input statement first ends the line still owed by
// the last output record, unless that record suppressed the advance.
TEST(LineInput, SharedConsoleEndsTheOpenLineBeforeReading) {
  struct owed_line_case {
    bool line_open;
    bool advance_suppressed;
    std::string out;
  };
  // Each run prints whether the units are shared and what line_open is once the statement has
  // read, so the flag is seen to be cleared after reading.
  const std::string after = request_text(5, 3.0f) + "shared line_open=0\n";
  // Only an open line whose advance is not suppressed writes CR LF before reading.
  const owed_line_case cases[] = {
      {true, false, "\r\n" + after},
      {true, true, after},
      {false, false, after},
  };
  for (const owed_line_case& c : cases) {
    const test_support::child_result result = run_at_terminal(
        [&c] {
          test_support::make_units();
          process_state.units.input->line_open = c.line_open;
          process_state.units.input->advance_suppressed = c.advance_suppressed;
          test_support::read_requests(1);
          test_support::print_now(
              std::string(process_state.units.shared ? "shared" : "separate") +
              " line_open=" + (process_state.units.input->line_open ? "1" : "0") + "\n");
        },
        "5 3\n", true);
    EXPECT_EQ(result.out, c.out) << c.line_open << c.advance_suppressed;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

}  // namespace
}  // namespace console
