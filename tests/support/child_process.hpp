// Runs code or a program in a child process and captures its bytes, so that
// tests can check exact output and the exit status of code that ends the
// process (run-time error reports, floating-point traps, start-up failures).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test_support {

/// What a child process left behind.
struct child_result {
  std::string out;        ///< everything written to standard output
  std::string err;        ///< everything written to standard error
  int exit_status = -1;   ///< exit status, or -1 when ended by a signal
  int signal_number = 0;  ///< the signal that ended it, or 0
};

/// The pointer vector execve wants for `strings`, ending in a null pointer;
/// valid while `strings` lives.
std::vector<char*> exec_vector(const std::vector<std::string>& strings);

/// How a child process ended.
struct exit_outcome {
  int exit_status = -1;   ///< exit status, or -1 when ended by a signal
  int signal_number = 0;  ///< the signal that ended it, or 0
};

/// Waits for child `pid` to end (retrying interrupted waits).
exit_outcome wait_for_child(int pid);

/// Runs `body` in a forked child whose standard input is `input` (through a
/// pipe) and whose standard output and error are pipes.  If `body` returns,
/// the child exits with status 0.
child_result run_in_child(const std::function<void()>& body, const std::string& input = "");

/// Runs the program `argv[0]` with `argv` and environment `env` (the
/// current environment when empty), feeding it `input` through a pipe.
child_result run_program(const std::vector<std::string>& argv, const std::string& input = "",
                         const std::vector<std::string>& env = {});

/// Shorthand for the CR LF line end used throughout the console output.
inline constexpr const char* crlf = "\r\n";

}  // namespace test_support
