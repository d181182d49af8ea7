// Console line input: standard input taken in chunks into the input unit's
// record buffer and handed out one byte at a time, with records, the end of
// input and the line end owed by output on a shared console.
#pragma once

#include <cstddef>

namespace console {

/// What line input remembers about redirected input between reads.
struct line_input_state {
  /// The last byte read from a file or pipe was not LF: its record is still
  /// open, and the end of the input ends it once before it is reported.
  bool record_open = false;
};

/// One read of at most `capacity` bytes of standard input: the count, 0 at
/// the end of input, -1 when standard input cannot be read.
long read_input_chunk(void* buffer, std::size_t capacity);

/// Reads the next chunk into the input unit's record buffer and returns its
/// first byte; raises 6501 at the end of input, 6500 on a failed read and
/// 6407 for a typed line of more than 130 characters.
unsigned char refill_record_buffer();

/// The next byte of input, reading a new chunk when the buffer is used up.
unsigned char next_input_byte();

/// Steps back over the byte just taken, so that it is taken again.
void unread_input_byte();

/// Moves input to the first byte of the next record.
void skip_input_record();

/// Readies the input unit before an input statement reads; on a shared
/// console it ends the line still owed by the last output record.
void prepare_console_input();

}  // namespace console
