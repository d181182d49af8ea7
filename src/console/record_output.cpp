#include "console/record_output.hpp"

#include <cerrno>
#include <cstring>

#include "platform/raw_io.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

constexpr int standard_output = 1;

// The record's body write: a full device and a refused write end the
// statement with a report; any other failure loses the bytes and goes on.
void write_body(const unsigned char* bytes, std::size_t length) {
  if (length == 0) return;
  const platform::write_result result = platform::write_all(standard_output, bytes, length);
  if (result.written == length) return;
  switch (result.error) {
    case ENOSPC:
    case EDQUOT:
      raise_write_error(runtime::error_device_full);
    case EACCES:
    case EPERM:
      raise_write_error(runtime::error_write_refused);
    default:
      break;
  }
}

// The line advance that carriage-control character `c` asks for.
struct advance {
  const char* bytes;
  std::size_t length;
};

advance carriage_control(unsigned char c, bool line_open) {
  switch (c) {
    case '0':
      return line_open ? advance{"\r\n\r\n", 4} : advance{"\r\n", 2};
    case '1':
      return {"\r\n\f\r \r", 6};
    case '+':
      return {"\r", 1};
    default:  // blank and every other character
      return line_open ? advance{"\r\n", 2} : advance{"", 0};
  }
}

// Writes the bytes now in the buffer: whole when the line continues,
// otherwise the first byte becomes the line advance written before the rest.
void write_buffered(console_unit& unit) {
  const std::size_t length = std::size_t(unit.position);
  unit.position = 0;
  if (length == 0) return;
  if (unit.advance_suppressed) {
    write_body(unit.record_buffer, length);
    return;
  }
  const advance before = carriage_control(unit.record_buffer[0], unit.line_open);
  if (before.length > 0)
    platform::write_ignoring_errors(standard_output, before.bytes, before.length);
  write_body(unit.record_buffer + 1, length - 1);
}

}  // namespace

void begin_output_records(console_unit& unit) {
  unit.position = 0;
  unit.record_count = 0;
}

void put_record_bytes(console_unit& unit, const char* bytes, std::size_t length) {
  while (length > 0) {
    if (unit.position == record_buffer_size) {
      // A long record goes out in chunks but stays on one line.
      write_buffered(unit);
      unit.advance_suppressed = true;
    }
    const std::size_t room = std::size_t(record_buffer_size - unit.position);
    const std::size_t take = length < room ? length : room;
    std::memcpy(unit.record_buffer + unit.position, bytes, take);
    unit.position += std::int32_t(take);
    unit.record_count += std::int32_t(take);
    bytes += take;
    length -= take;
  }
}

void end_record(console_unit& unit) {
  if (unit.record_count == 0) put_record_bytes(unit, " ", 1);
  write_buffered(unit);
  unit.line_open = true;
  unit.advance_suppressed = false;
  unit.record_count = 0;
}

}  // namespace console
