// Output records on a console unit: bytes are put into the unit's record
// buffer and written to standard output with carriage control, the record's
// first character choosing the line advance written before the rest.
#pragma once

#include <cstddef>

#include "console/console_unit.hpp"

namespace console {

/// Starts an output statement on `unit`: an empty buffer and record.
void begin_output_records(console_unit& unit);

/// Puts `length` bytes into the current record, writing out a full buffer
/// as a chunk that continues the same line.
void put_record_bytes(console_unit& unit, const char* bytes, std::size_t length);

/// Ends the current record (an empty record is a single blank) and writes
/// what is left of it; the line is then open and advances normally.
void end_record(console_unit& unit);

}  // namespace console
