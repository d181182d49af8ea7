#include "console/pause.hpp"

#include <cstdlib>
#include <cstring>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "console/line_input.hpp"
#include "platform/command.hpp"
#include "platform/raw_io.hpp"
#include "platform/standard_handles.hpp"

namespace console {
namespace {

constexpr int standard_output = 1;
constexpr int pause_line_capacity = 128;
// Bytes of an over-long reply line read and dropped at most; a terminal line
// is far shorter, this only bounds reading from a device that never ends one.
constexpr long overlong_reply_limit = 1L << 20;
constexpr const char* default_interpreter = "/bin/sh";

// The reply, without its line end; empty when nothing may run.
struct pause_reply {
  char text[pause_line_capacity + 1] = {};
  std::size_t length = 0;
};

// One line from the terminal.  A line that does not fit (more than 126
// characters before its line end) is read to its end and dropped whole: a
// truncated command must never run, and no part of the reply may reach the
// dialogue's next values.
pause_reply read_reply() {
  pause_reply reply;
  unsigned char chunk[pause_line_capacity];
  const long n = read_input_chunk(chunk, sizeof chunk);
  if (n < 2) return reply;
  if (chunk[n - 1] != '\n') {
    long drained = n;
    long more = n;
    while (more == pause_line_capacity && chunk[more - 1] != '\n' &&
           drained < overlong_reply_limit) {
      more = read_input_chunk(chunk, sizeof chunk);
      if (more <= 0) break;
      drained += more;
    }
    return reply;
  }
  reply.length = std::size_t(n - 2);  // the line end, CR LF
  std::memcpy(reply.text, chunk, reply.length);
  while (reply.length > 0 &&
         (reply.text[reply.length - 1] == ' ' || reply.text[reply.length - 1] == '\t')) {
    --reply.length;
  }
  reply.text[reply.length] = '\0';
  return reply;
}

}  // namespace

void pause_prompt(const char* text, std::int32_t length) {
  // End the prompt's open line so that the message stands on its own line;
  // the unit's flags stay as they are.
  const console_unit* output = process_state.units.output;
  if (output != nullptr && output->line_open) {
    platform::write_ignoring_errors(standard_output, "\r\n", 2);
  }
  // The message and its line end go out in one write, past the console unit.
  char message[256];
  const std::size_t n = length <= 0                                ? 0
                        : std::size_t(length) < sizeof message - 2 ? std::size_t(length)
                                                                   : sizeof message - 2;
  std::memcpy(message, text, n);
  message[n] = '\r';
  message[n + 1] = '\n';
  platform::write_ignoring_errors(standard_output, message, n + 2);

  // Redirected input holds the values of the requests that follow: the pause
  // reads nothing from it and runs nothing.
  if (!platform::is_console(0)) return;

  // An empty reply or one of a single character only continues.
  const pause_reply reply = read_reply();
  if (reply.length < 2) return;
  const char* interpreter = std::getenv("COMSPEC");
  if (interpreter == nullptr) interpreter = default_interpreter;
  // An interpreter that cannot be started drops the reply without a word.
  (void)platform::run_command_and_wait(interpreter, reply.text);
}

}  // namespace console
