// A program running on a pseudo-terminal, as a user at a terminal runs it:
// standard input and output are the terminal (canonical line input, no echo,
// no output processing, so the program's bytes are read back unaltered);
// standard error is a pipe of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

class pty_session {
 public:
  /// Starts `argv` with environment `env` (the current one when empty).
  explicit pty_session(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {});
  ~pty_session();
  pty_session(const pty_session&) = delete;
  pty_session& operator=(const pty_session&) = delete;

  /// Types `bytes` at the terminal ("\n" is Enter, "\x04" Ctrl-D, "\x03" Ctrl-C).
  void type(const std::string& bytes);

  /// Reads terminal output until it ends with `suffix` or `timeout_ms` passes;
  /// returns everything read since the last call.
  std::string read_until(const std::string& suffix, int timeout_ms = 10000);

  /// Reads whatever output arrives within `timeout_ms`.
  std::string read_for(int timeout_ms);

  /// Waits for the program to end; returns the rest of its terminal output.
  std::string wait_for_exit(int timeout_ms = 10000);

  int exit_status() const { return exit_status_; }  ///< -1 when ended by a signal
  int signal_number() const { return signal_; }     ///< the ending signal, or 0
  const std::string& err() const { return err_; }   ///< everything on standard error

 private:
  bool pump(int timeout_ms);
  std::string read_while(const std::function<bool(const std::string&)>& more, int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  int err_fd_ = -1;
  std::string pending_;
  std::string err_;
  int exit_status_ = -1;
  int signal_ = 0;
  bool exited_ = false;
};

}  // namespace test_support
