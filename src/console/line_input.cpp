#include "console/line_input.hpp"

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "platform/platform_state.hpp"
#include "platform/raw_io.hpp"
#include "platform/standard_handles.hpp"
#include "platform/terminal_input.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char end_of_file_mark = 0x1A;

console_unit& input_unit() {
  return *process_state.units.input;
}

}  // namespace

long read_input_chunk(void* buffer, std::size_t capacity) {
  const platform::standard_handle& handle =
      platform::process_state.standard_handles.slot[standard_input];
  if (!handle.usable) return -1;
  const platform::read_result got =
      handle.terminal ? platform::read_terminal_chunk(platform::process_state.standard_input_line,
                                                      standard_input, buffer, capacity)
                      : platform::read_once(standard_input, buffer, capacity);
  return got.count < 0 ? -1 : got.count;
}

unsigned char refill_record_buffer() {
  console_unit& unit = input_unit();
  const bool console = platform::is_console(standard_input);
  const long n = read_input_chunk(unit.record_buffer, record_buffer_size);
  unit.position = 0;
  unit.last_index = -1;
  if (n == 0) {
    // A file or pipe whose last line has no line end: that record is ended
    // once, and only the read after it meets the end of input.
    if (!console && process_state.line_input.record_open) {
      process_state.line_input.record_open = false;
      unit.record_buffer[0] = line_feed;
      unit.last_index = 0;
      unit.position = 1;
      return line_feed;
    }
    raise_read_error(runtime::error_end_of_input);
  }
  if (n < 0) raise_read_error(runtime::error_input_unreadable);
  unit.last_index = static_cast<std::int32_t>(n - 1);
  const bool ends_in_line_feed = unit.record_buffer[n - 1] == line_feed;
  if (console) {
    // A console read returns one typed line; a shorter piece without its
    // line end still counts as a whole record.
    if (n < record_buffer_size && !ends_in_line_feed) {
      unit.record_buffer[n] = line_feed;
      unit.last_index = static_cast<std::int32_t>(n);
    }
    if (n == record_buffer_size && !ends_in_line_feed)
      raise_read_error(runtime::error_line_too_long);
  } else {
    // A pipe may deliver a line in pieces: the next read continues the record.
    process_state.line_input.record_open = !ends_in_line_feed;
  }
  if (n >= 3 && unit.record_buffer[n - 3] == end_of_file_mark) {
    raise_read_error(runtime::error_end_of_input);
  }
  unit.position = 1;
  return unit.record_buffer[0];
}

unsigned char next_input_byte() {
  console_unit& unit = input_unit();
  if (unit.position <= unit.last_index) return unit.record_buffer[unit.position++];
  return refill_record_buffer();
}

void unread_input_byte() {
  console_unit& unit = input_unit();
  if (unit.position > 0) --unit.position;
}

void skip_input_record() {
  console_unit& unit = input_unit();
  if (platform::is_console(standard_input)) {
    // Every console chunk holds one line: dropping the chunk skips it.  With
    // nothing read yet, one line is read and dropped.
    if (unit.position == 0 && unit.last_index < 0) (void)refill_record_buffer();
    unit.last_index = -1;
    unit.position = 0;
  } else {
    while (next_input_byte() != line_feed) {
    }
  }
  // The reader's line end has moved the cursor to a new line.
  unit.line_open = false;
}

void prepare_console_input() {
  console_unit& unit = input_unit();
  if (!unit.line_open) return;
  if (!unit.advance_suppressed) platform::write_ignoring_errors(standard_output, "\r\n", 2);
  unit.advance_suppressed = false;
  // The buffer held the output record; input starts with a new read.
  unit.last_index = -1;
  unit.position = 0;
}

}  // namespace console
