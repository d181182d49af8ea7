#include "platform/terminal_input.hpp"

namespace platform {

read_result read_terminal_chunk(terminal_line& line, int fd, void* buffer, std::size_t capacity) {
  if (capacity == 0) return {0, 0};
  if (line.next == line.end) {
    // A canonical-mode read returns at most one line, ending in LF, or the
    // text typed before an end-of-file character; 0 bytes when that
    // character starts the line.
    const read_result got = read_once(fd, line.bytes, sizeof line.bytes);
    if (got.count <= 0) return got;
    line.next = 0;
    line.end = static_cast<std::size_t>(got.count);
    line.carriage_return_given = false;
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  std::size_t count = 0;
  while (count < capacity && line.next < line.end) {
    const unsigned char byte = line.bytes[line.next];
    if (byte == '\n' && !line.carriage_return_given) {
      out[count++] = '\r';
      line.carriage_return_given = true;
      continue;
    }
    out[count++] = byte;
    ++line.next;
    line.carriage_return_given = false;
    // One line per read, even when a terminal outside canonical mode
    // delivered several at once.
    if (byte == '\n') break;
  }
  return {static_cast<long>(count), 0};
}

}  // namespace platform
