// Fuzz target: the dialogue's free-form input statement (an integer Nm, a
// real b) run over and over on arbitrary bytes until the input fails, as
// typed lines at a terminal or as redirected input delivered in pieces.
//
// The first input byte chooses the arrangement: bit 0 set is a terminal (one
// line per read), clear is a pipe whose reads return pieces of 1 to 132
// bytes, their sizes drawn from the other bits.  Every run must end with
// exactly one READ report of a known number on standard error, from a
// statement sequence that always makes progress.
#include <fcntl.h>
#include <setjmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "console/free_input.hpp"
#include "fuzz_check.hpp"
#include "platform/platform_state.hpp"
#include "platform/standard_handles.hpp"
#include "platform/terminal_input.hpp"
#include "runtime/exit_handlers.hpp"
#include "runtime/run_time_messages.hpp"
#include "runtime/runtime_state.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EFFECT_LIMIT_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EFFECT_LIMIT_FUZZ_ASAN 1
#endif
#ifdef EFFECT_LIMIT_FUZZ_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

sigjmp_buf statement_failed;

// The report ends the process through the exit handlers; this one returns
// to the target instead, the report already written.
void return_to_target() {
  siglongjmp(statement_failed, 1);
}

console::console_unit input_unit, output_unit;

// The descriptors of the fuzzer itself, put back after every run.
struct saved_descriptors {
  int fd[3] = {-1, -1, -1};
  saved_descriptors() {
    for (int i = 0; i < 3; ++i) fd[i] = ::dup(i);
  }
  void restore() const {
    for (int i = 0; i < 3; ++i) ::dup2(fd[i], i);
  }
};

const saved_descriptors& original() {
  static const saved_descriptors saved = [] {
    saved_descriptors s;
#ifdef EFFECT_LIMIT_FUZZ_ASAN
    // Sanitizer findings must reach the fuzzer's standard error, not the
    // pipe that collects the calculator's report.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(s.fd[2])));
#endif
    return s;
  }();
  return saved;
}

[[noreturn]] void fail(const std::string& what, const std::uint8_t* data, std::size_t size) {
  original().restore();
  fuzz::fail(what, data, size);
}

// Sends the input as packets: each read of standard input returns one.
void send_packets(int socket, const std::uint8_t* bytes, std::size_t size, bool terminal,
                  std::uint8_t mode) {
  std::size_t at = 0;
  unsigned step = mode;
  while (at < size) {
    std::size_t length;
    if (terminal) {
      // A typed line with its LF, or the first 4096 bytes of a longer one.
      const void* end = std::memchr(bytes + at, '\n', size - at);
      length = end == nullptr
                   ? size - at
                   : std::size_t(static_cast<const std::uint8_t*>(end) - (bytes + at)) + 1;
      if (length > platform::terminal_line_capacity) length = platform::terminal_line_capacity;
    } else {
      step = step * 1103515245u + 12345u;
      length = 1 + (step >> 16) % std::size_t(console::record_buffer_size);
      if (length > size - at) length = size - at;
    }
    if (::send(socket, bytes + at, length, 0) < 0) return;
    at += length;
  }
}

std::string collect(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, std::size_t(n));
  }
}

// Runs input statements for Nm and b until one fails and its report returns
// here through the exit handler.
void run_statements_until_failure(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t* input;
  static std::size_t input_size;
  static std::size_t statements;
  input = data;
  input_size = size;
  statements = 0;
  static std::int32_t Nm;
  static float b;
  runtime::register_exit_handler(return_to_target);
  if (sigsetjmp(statement_failed, 0) != 0) return;
  for (;;) {
    // Every statement takes at least one byte; more statements than bytes
    // (and the one line end added at the end of input) means no progress.
    if (++statements > input_size + 3) {
      fail("input statements stopped making progress", input, input_size);
    }
    console::free_input_begin(console::default_input_unit);
    console::free_input_integer(Nm);
    console::free_input_real(b);
    console::free_input_end();
  }
}

bool is_input_error(int number) {
  switch (number) {
    case runtime::error_integer_range:
    case runtime::error_integer_character:
    case runtime::error_real_range:
    case runtime::error_real_text:
    case runtime::error_single_range:
    case runtime::error_second_radix_mark:
    case runtime::error_radix_range:
    case runtime::error_line_too_long:
    case runtime::error_input_unreadable:
    case runtime::error_end_of_input:
    case runtime::error_zero_repeat_count:
    case runtime::error_second_repeat_count:
    case runtime::error_value_form:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const saved_descriptors& saved = original();
  const bool terminal = (data[0] & 1) != 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  // Packets larger than the socket buffer would block the single thread.
  if (size > 100000) return 0;

  int packets[2];
  int report[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, packets) != 0 ||
      ::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) {
    fail("no socket or pipe", data, size);
  }
  int buffer_size = 4 << 20;
  ::setsockopt(packets[1], SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
  send_packets(packets[1], data, size, terminal, mode);
  ::close(packets[1]);
  const int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(packets[0], 0);
  ::dup2(null_output, 1);
  ::dup2(report[1], 2);
  ::close(packets[0]);
  ::close(null_output);
  ::close(report[1]);

  // A fresh process state: standard input a terminal or a pipe, standard
  // output not a terminal, so the units are separate unless both are.
  platform::process_state = {};
  runtime::process_state = {};
  console::process_state = {};
  platform::classify_standard_handles();
  if (terminal) {
    platform::process_state.standard_handles.slot[0] = {platform::handle_kind::character_device,
                                                        true, true};
    platform::process_state.standard_handles.slot[1] = {platform::handle_kind::character_device,
                                                        true, true};
  }
  input_unit = console::console_unit{};
  output_unit = console::console_unit{};
  console::process_state.units = {&input_unit, terminal ? &input_unit : &output_unit, terminal};

  run_statements_until_failure(data, size);
  saved.restore();
  const std::string err = collect(report[0]);
  ::close(report[0]);

  const std::string head = "\r\nrun-time error F";
  const std::string label = ": READ(CON)\r\n- ";
  const int number =
      err.size() > head.size() + 4 ? std::atoi(err.substr(head.size(), 4).c_str()) : 0;
  if (err.compare(0, head.size(), head) != 0 || !is_input_error(number) ||
      err != head + std::to_string(number) + label + runtime::run_time_message(number) + "\r\n") {
    fail("not exactly one READ report: \"" + err + "\"", data, size);
  }
  return 0;
}
