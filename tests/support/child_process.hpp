// Runs code or a program in a child process and exchanges bytes with it, so
// that tests can check exact output and the exit status of code that ends
// the process (run-time error reports, floating-point traps, start-up
// failures, signals).  Every test that forks goes through here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/poll_until.hpp"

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

/// What one standard descriptor of a child is.
struct stdio_handle {
  enum kind_t { pipe, closed, file, descriptor } kind = pipe;
  std::string path;  ///< `file`: opened in the child, read-only as 0, write-only as 1 or 2
  int fd = -1;       ///< `descriptor`: a descriptor of the parent, duplicated
};

/// A pipe to or from the parent.
inline stdio_handle piped() {
  return {};
}
/// No descriptor at all.
inline stdio_handle closed_descriptor() {
  return {stdio_handle::closed, "", -1};
}
/// The file `path`, opened by the child.
inline stdio_handle opened_file(const std::string& path) {
  return {stdio_handle::file, path, -1};
}
/// The parent's open descriptor `fd`.
inline stdio_handle parent_descriptor(int fd) {
  return {stdio_handle::descriptor, "", fd};
}

/// The child's standard descriptors.
struct stdio_plan {
  /// Descriptors 0, 1 and 2 as given; pipes by default.
  stdio_plan(stdio_handle in_handle = piped(), stdio_handle out_handle = piped(),
             stdio_handle err_handle = piped(), int terminal = -1)
      : in(std::move(in_handle)),
        out(std::move(out_handle)),
        err(std::move(err_handle)),
        controlling_terminal(terminal) {}
  stdio_handle in;           ///< descriptor 0
  stdio_handle out;          ///< descriptor 1
  stdio_handle err;          ///< descriptor 2
  int controlling_terminal;  ///< a terminal the child takes in a new session, or -1
};

/// A child body that starts the program `argv[0]` with `argv` and
/// environment `env` (the current one when empty); exits 127 when it cannot.
std::function<void()> program(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env = {});

/// Produces the next piece of a child's input; false when the input ends.
/// True with an empty piece means nothing yet: the source is asked again
/// when the exchange next wakes (at the latest at its next tick).
using input_source = std::function<bool(std::string& piece)>;

/// An input source giving `text` once (nothing when it is empty).
input_source text_input(std::string text);

/// Takes the bytes read from one output of a child.
using output_sink = std::function<void(std::string_view bytes)>;

/// An output sink appending to `text`.
output_sink append_to(std::string& text);

/// What one exchange with a child feeds and collects.
struct exchange_plan {
  input_source input;          ///< feeds standard input; none: it is left alone
  output_sink out;             ///< takes standard output; none: read and dropped
  output_sink err;             ///< takes standard error; none: read and dropped
  std::function<bool()> done;  ///< asked before each wait: true ends the exchange
  test_clock::time_point deadline = test_clock::time_point::max();  ///< ends it at the latest
  std::function<void()> tick;  ///< called at the start and every `tick_interval_ms`
  int tick_interval_ms = 50;   ///< period of `tick`
};

/// How an exchange ended.
enum class exchange_end {
  outputs_closed,  ///< both outputs reached their end (and the input was fed)
  done,            ///< `done` said so
  deadline,        ///< the deadline passed first
};

/// A forked child with pipes to the parent for the standard descriptors
/// that the plan makes pipes.  The parent ignores SIGPIPE, so that a child
/// that stops reading cannot end the test; the child has the default
/// actions of SIGPIPE and SIGINT.
class child_process {
 public:
  /// Forks a child with its standard descriptors set up as `plan` says and
  /// runs `body` in it; the child exits 0 when `body` returns, 126 when the
  /// plan cannot be set up.
  explicit child_process(const std::function<void()>& body, const stdio_plan& plan = {});
  /// Kills (SIGKILL) and reaps a child not waited for; closes the pipes.
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  int pid() const { return pid_; }  ///< the child's process id
  int in() const { return in_; }    ///< the parent's end of piped input, or -1
  int out() const { return out_; }  ///< the parent's end of piped output, or -1
  int err() const { return err_; }  ///< the parent's end of piped error, or -1

  /// The bytes fed to piped input that the child has not read yet; 0 when the
  /// child has taken everything, so that what is fed next reaches it by a read
  /// of its own.
  std::size_t unread_input() const;

  void close_in();   ///< closes the parent's end of the input: the child reads its end
  void close_out();  ///< closes the parent's end of the output: the child's reader is gone
  void close_err();  ///< closes the parent's end of the error output

  /// Feeds and drains the pipes concurrently, so that neither side can
  /// block the other, until `plan` ends the exchange.  An output is closed
  /// at its end; the input is closed when its source ends or the child
  /// stops reading it.
  exchange_end exchange(const exchange_plan& plan);

  /// Sends `signal_number` to the child.
  void kill(int signal_number);
  /// Waits for the child to end (once; later calls repeat the outcome).
  exit_outcome wait();
  /// How the child ended, or nothing while it still runs.
  std::optional<exit_outcome> try_wait();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::optional<exit_outcome> outcome_;  // set once the child is reaped
};

/// Runs `body` in a forked child whose standard input is `input` (through a
/// pipe) and whose standard output and error are pipes.  If `body` returns,
/// the child exits with status 0.
child_result run_in_child(const std::function<void()>& body, const std::string& input = "");

/// Runs the program `argv[0]` with `argv` and environment `env` (the
/// current environment when empty) and standard descriptors as `plan` says,
/// feeding it `input` when its input is a pipe.
child_result run_program(const std::vector<std::string>& argv, const std::string& input = "",
                         const std::vector<std::string>& env = {}, const stdio_plan& plan = {});

/// Shorthand for the CR LF line end used throughout the console output.
inline constexpr const char* crlf = "\r\n";

}  // namespace test_support
