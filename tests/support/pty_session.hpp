// A program (or code in a forked child) running on a pseudo-terminal, as a
// user at a terminal runs it: standard input and output are the terminal
// (canonical line input, no echo, no output processing, so the child's bytes
// are read back unaltered), its controlling terminal, so that Ctrl-C sends
// SIGINT when the terminal's signals are on; standard error is a pipe of its
// own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/pseudo_terminal.hpp"

namespace test_support {

class pty_session {
 public:
  /// Starts `argv` with environment `env` (the current one when empty), on
  /// a terminal whose special keys send signals.
  explicit pty_session(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {});
  /// Runs `body` in a forked child on a terminal whose special keys send
  /// signals or not, as `signals` says; the child exits 0 when `body` returns.
  pty_session(const std::function<void()>& body, terminal_signals signals);

  /// Types `bytes` at the terminal ("\n" is Enter, "\x04" Ctrl-D, "\x03" Ctrl-C).
  void type(const std::string& bytes);

  /// Reads terminal output until it ends with `suffix` or `timeout_ms` passes;
  /// returns everything read since the last call.
  std::string read_until(const std::string& suffix, int timeout_ms = 10000);

  /// Reads whatever output arrives within `timeout_ms`.
  std::string read_for(int timeout_ms);

  /// Waits for the program to end (killing it after `timeout_ms`); returns
  /// the rest of its terminal output.
  std::string wait_for_exit(int timeout_ms = 10000);

  int exit_status() const { return outcome_.exit_status; }      ///< -1 when ended by a signal
  int signal_number() const { return outcome_.signal_number; }  ///< the ending signal, or 0
  const std::string& err() const { return err_; }               ///< everything on standard error

 private:
  bool pump(test_clock::time_point deadline);
  std::string read_while(const std::function<bool(const std::string&)>& more, int timeout_ms);

  pseudo_terminal terminal_;  // outlives the child, which is killed first
  child_process child_;
  std::string pending_;
  std::string err_;
  exit_outcome outcome_;
};

}  // namespace test_support
