// Console units: the record buffers and line state shared by console output
// statements and console line input.
#pragma once

#include <cstdint>

namespace console {

/// Unit code of the console output unit.
inline constexpr std::int32_t default_output_unit = -34000;
/// Unit code of the console input unit.
inline constexpr std::int32_t default_input_unit = -33000;

/// Bytes of one record buffer: one chunk of output, one read of input.
inline constexpr int record_buffer_size = 132;

/// One console unit.  On the shared console a single unit serves both
/// directions; otherwise the input unit and the output unit are separate.
struct console_unit {
  const char* name = "CON";  ///< the unit's name in a READ or WRITE report
  unsigned char record_buffer[record_buffer_size] = {};  ///< the record being read or written
  std::int32_t position = 0;        ///< output: bytes in the buffer; input: next byte to take
  std::int32_t last_index = -1;     ///< input: index of the last valid byte, -1 when empty
  std::int32_t record_count = 0;    ///< output: bytes put into the current record, all chunks
  bool line_open = false;           ///< a record was written and its line end is still owed
  bool advance_suppressed = false;  ///< the next record continues the current line
};

/// The arrangement of the console units, fixed once at start-up.
struct console_units {
  console_unit* input = nullptr;   ///< the unit of every input statement
  console_unit* output = nullptr;  ///< the unit of every output statement; == input when shared
  bool shared = false;             ///< standard input and output are both consoles
};

/// Makes the console units in process_state.units: one shared unit when
/// standard input and output are both consoles, else an input and an output
/// unit.  Uses the standard handle table, so
/// platform::classify_standard_handles() must run first.
void make_console_units();

/// Ends the console output line if one is open.  The exit handler; it does
/// its work at most once.
void unit_shutdown();

/// Reports a failure of the input statement in progress (READ on "CON").
[[noreturn]] void raise_read_error(int number);
/// Reports a failure of the output statement in progress (WRITE on "CON").
[[noreturn]] void raise_write_error(int number);

}  // namespace console
