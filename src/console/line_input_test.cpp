#include "console/line_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "console/test_requests.hpp"
#include "platform/test_terminal.hpp"
#include "support/child_process.hpp"

namespace console {
namespace {

using test_support::read_error_report;
using test_support::request_text;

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
  explicit temporary_file(const std::string& bytes) {
    char name[] = "/tmp/line_input_test_XXXXXX";
    const int fd = ::mkstemp(name);
    path = name;
    write_whole(fd, bytes);
    ::close(fd);
  }
  ~temporary_file() { ::unlink(path.c_str()); }
};

// Makes `path` the child's standard input, opened with `flags`.
void use_as_standard_input(const char* path, int flags) {
  const int fd = ::open(path, flags);
  ::dup2(fd, 0);
  if (fd != 0) ::close(fd);
}

struct redirected_error_case {
  const char* edge;
  std::string input;
  int statements;
  std::string out;
  int error;
};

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

TEST(LineInput, LineDeliveredInTwoPiecesIsOneRecord) {
  const test_support::child_result result = test_support::run_in_child([] {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(3);
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::close(fds[0]);
      write_whole(fds[1], "12");
      ::usleep(200000);
      write_whole(fds[1], "3 4.5\n");
      ::_exit(0);
    }
    ::close(fds[1]);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    test_support::make_units();
    test_support::read_requests(2);
  });
  EXPECT_EQ(result.out, request_text(123, 4.5f));
  EXPECT_EQ(result.err, read_error_report(6501));
  EXPECT_EQ(result.exit_status, 1);
}

// Runs `statements` input statements on a file holding `bytes`.
test_support::child_result read_file(const std::string& bytes, int statements) {
  const temporary_file file(bytes);
  return test_support::run_in_child([&file, statements] {
    use_as_standard_input(file.path.c_str(), O_RDONLY);
    test_support::make_units();
    test_support::read_requests(statements);
  });
}

TEST(LineInput, FileOfOneFullBufferWithoutLineEnd) {
  const std::string line = "5" + std::string(130, ' ') + "7";
  ASSERT_EQ(line.size(), 132u);
  const test_support::child_result result = read_file(line, 2);
  EXPECT_EQ(result.out, request_text(5, 7.0f));
  EXPECT_EQ(result.err, read_error_report(6501));
  EXPECT_EQ(result.exit_status, 1);
}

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

// What a child run at a pseudo-terminal left behind.
struct terminal_result {
  std::string out;
  std::string err;
  int exit_status = -1;
};

// Runs `body` in a child whose standard input is the slave side of a
// pseudo-terminal into which `typed` has been typed.  Standard output is the
// same terminal (a shared console) or a pipe.
terminal_result run_at_terminal(const std::function<void()>& body, const std::string& typed,
                                bool output_at_terminal) {
  terminal_result result;
  test_support::test_terminal terminal = test_support::open_test_terminal();
  int out_pipe[2], err_pipe[2];
  if (terminal.slave < 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(terminal.slave, 0);
    ::dup2(output_at_terminal ? terminal.slave : out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    body();
    ::_exit(0);
  }
  ::close(terminal.slave);
  terminal.slave = -1;
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  write_whole(terminal.master, typed);
  int out_fd = output_at_terminal ? terminal.master : out_pipe[0];
  int err_fd = err_pipe[0];
  if (output_at_terminal) ::close(out_pipe[0]);
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[2];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    const int ready = ::poll(fds, nfds_t(n), 10000);
    if (ready == 0) {
      ADD_FAILURE() << "the child is still waiting for input";
      ::kill(pid, SIGKILL);
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (fds[i].fd == err_fd ? result.err : result.out).append(buffer, std::size_t(got));
        continue;
      }
      // A terminal's master reports EIO once the last slave is closed.
      if (got < 0 && errno == EINTR) continue;
      if (fds[i].fd == err_fd) {
        ::close(err_fd);
        err_fd = -1;
      } else {
        if (!output_at_terminal) ::close(out_fd);
        out_fd = -1;
      }
    }
  }
  if (out_fd >= 0 && !output_at_terminal) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);
  result.exit_status = test_support::wait_for_child(pid).exit_status;
  test_support::close_test_terminal(terminal);
  return result;
}

struct typed_case {
  const char* edge;
  std::string typed;
  int statements;
  std::string out;
  int error;  // 0 when every statement completes
};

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
    const terminal_result result = run_at_terminal(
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
  const std::string after = request_text(5, 3.0f) + "shared line_open=0\n";
  const owed_line_case cases[] = {
      {true, false, "\r\n" + after},
      {true, true, after},
      {false, false, after},
  };
  for (const owed_line_case& c : cases) {
    const terminal_result result = run_at_terminal(
        [&c] {
          test_support::make_units();
          console_state.units.input->line_open = c.line_open;
          console_state.units.input->advance_suppressed = c.advance_suppressed;
          test_support::read_requests(1);
          test_support::print_now(
              std::string(console_state.units.shared ? "shared" : "separate") +
              " line_open=" + (console_state.units.input->line_open ? "1" : "0") + "\n");
        },
        "5 3\n", true);
    EXPECT_EQ(result.out, c.out) << c.line_open << c.advance_suppressed;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

}  // namespace
}  // namespace console
