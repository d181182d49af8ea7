// Typed input from a terminal, presented the way the console layer expects
// it: each typed line ends in CR LF, and a line longer than the reader's
// buffer is handed out in pieces over several reads.
#pragma once

#include <cstddef>

#include "platform/raw_io.hpp"

namespace platform {

/// Room for one canonical-mode terminal line with its line end.
inline constexpr std::size_t terminal_line_capacity = 4096;

/// The bytes of the terminal line being handed out, kept between reads.
struct terminal_line {
  unsigned char bytes[terminal_line_capacity] = {};
  std::size_t next = 0;                ///< index of the first byte not yet handed out
  std::size_t end = 0;                 ///< number of bytes held
  bool carriage_return_given = false;  ///< the CR before the LF at `next` is already out
};

/// One read of at most `capacity` bytes of typed input from terminal `fd`:
/// at most one line, its LF turned into CR LF; the rest of a longer line
/// stays in `line` for the next read.  Count 0 is the end of input.
read_result read_terminal_chunk(terminal_line& line, int fd, void* buffer, std::size_t capacity);

}  // namespace platform
