// The progress line: on standard error when that is a terminal, drawn over
// itself ("\r" ... erase to the end of the line) and cleared before every
// message and at the end, so the messages read as without it; never on a
// pipe; and standard output's bytes are those of a run without it.
// --progress draws it at once (a run's default waits about two seconds,
// longer than these runs take); --no-progress never.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/pty_session.hpp"
#include "support/scratch_file.hpp"

namespace {

using test_support::pty_session;
using test_support::scratch_file;

// What a run writes with standard error on a terminal and standard output
// into a file.
struct terminal_run {
  std::string terminal;  // standard error, as the terminal received it
  std::string out;       // standard output's bytes
  int exit_status = -1;
};

terminal_run run_at_terminal(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), EFFECT_LIMIT_BINARY);
  const scratch_file out("");
  const std::string& out_path = out.path();
  pty_session session(
      [&arguments, &out_path] {
        // Standard output is the terminal here: it becomes standard error,
        // and standard output the file.
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_TRUNC);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        test_support::program(arguments)();
      },
      test_support::terminal_signals::on);
  terminal_run result;
  result.terminal = session.wait_for_exit();
  result.exit_status = session.exit_status();
  std::ifstream file(out_path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  result.out = bytes.str();
  return result;
}

// The progress line's drawings: "\r", optionally its text ("effect-limit: N
// answered" and more, up to a line end or escape), then erase to the end of
// the line ("\x1b[K").  Scanned by hand: std::regex trips a false
// maybe-uninitialized warning of GCC 12 in the sanitizer build.
std::size_t drawing_length(const std::string& terminal, std::size_t at) {
  static const std::string prefix = "\reffect-limit: ";
  static const std::string erase = "\x1b[K";
  std::size_t end = at + 1;
  if (terminal.compare(at, prefix.size(), prefix) == 0) {
    std::size_t digits = at + prefix.size();
    while (digits < terminal.size() && terminal[digits] >= '0' && terminal[digits] <= '9') {
      ++digits;
    }
    if (digits > at + prefix.size() && terminal.compare(digits, 9, " answered") == 0) {
      end = terminal.find_first_of("\r\n\x1b", digits);
      if (end == std::string::npos) return 0;
    }
  }
  return terminal.compare(end, erase.size(), erase) == 0 ? end + erase.size() - at : 0;
}

std::string without_drawings(const std::string& terminal) {
  std::string kept;
  for (std::size_t i = 0; i < terminal.size();) {
    const std::size_t length = terminal[i] == '\r' ? drawing_length(terminal, i) : 0;
    if (length > 0) {
      i += length;
    } else {
      kept += terminal[i++];
    }
  }
  return kept;
}

std::string requests(int count) {
  std::string text = "Nm b\n";
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i % 40) + " " + std::to_string(i % 9) + ".5\n";
    if (i == 100) text += "7 x\n";  // a message in mid-run
  }
  return text;
}

TEST(ProgressAtATerminal, ForcedLineIsDrawnAndClearedAndTheOutputIsUnchanged) {
  const scratch_file input(requests(3000));
  for (const char* format : {"table", "csv"}) {
    const std::vector<std::string> options = {"-f", format, "-c", "90%", "-j", "2"};
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--progress", "-i", input.path()});
    const terminal_run shown = run_at_terminal(arguments);
    std::vector<std::string> plain_arguments = {EFFECT_LIMIT_BINARY};
    plain_arguments.insert(plain_arguments.end(), options.begin(), options.end());
    plain_arguments.insert(plain_arguments.end(), {"-i", input.path()});
    const auto plain = test_support::run_program(plain_arguments);

    EXPECT_NE(shown.terminal.find("\reffect-limit: "), std::string::npos) << shown.terminal;
    EXPECT_NE(shown.terminal.find(" answered"), std::string::npos) << shown.terminal;
    // Every drawing is cleared again: the run leaves no line behind.
    const std::size_t last = shown.terminal.rfind(" answered");
    EXPECT_NE(shown.terminal.find("\r\x1b[K", last), std::string::npos) << shown.terminal;
    // The message stands whole on a line of its own.
    const std::string message = "effect-limit: " + input.path() + ":103: b 'x' is not a number\n";
    EXPECT_EQ(without_drawings(shown.terminal), message) << shown.terminal;
    EXPECT_EQ(plain.err, message);
    EXPECT_EQ(shown.out, plain.out) << format;
    EXPECT_GT(plain.out.size(), 3000u);
    EXPECT_EQ(shown.exit_status, 1);
    EXPECT_EQ(plain.exit_status, 1);
  }
}

TEST(ProgressAtATerminal, NoLineForAShortRunNorWithNoProgress) {
  const scratch_file input(requests(50));
  for (const char* choice : {"", "--no-progress"}) {
    std::vector<std::string> arguments = {"-c", "90%", "-i", input.path()};
    if (*choice != '\0') arguments.push_back(choice);
    const terminal_run run = run_at_terminal(arguments);
    EXPECT_EQ(run.terminal, "") << choice;
    EXPECT_EQ(run.exit_status, 0);
  }
  const terminal_run contradicted = run_at_terminal({"--progress", "--no-progress", "5", "1"});
  EXPECT_EQ(contradicted.terminal,
            "effect-limit: --progress and --no-progress contradict each other\n"
            "Try 'effect-limit --help'.\n");
  EXPECT_EQ(contradicted.exit_status, 2);
}

TEST(ProgressAtATerminal, NeverOnAPipeEvenWhenForced) {
  const scratch_file input(requests(3000));
  const auto forced = test_support::run_program(
      {EFFECT_LIMIT_BINARY, "--progress", "-c", "90%", "-i", input.path()});
  EXPECT_EQ(forced.err, "effect-limit: " + input.path() + ":103: b 'x' is not a number\n");
  const auto plain =
      test_support::run_program({EFFECT_LIMIT_BINARY, "-c", "90%", "-i", input.path()});
  EXPECT_EQ(forced.out, plain.out);
}

}  // namespace
