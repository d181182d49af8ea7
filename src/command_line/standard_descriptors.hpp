// Descriptors 0, 1 and 2, held from the start: one that is closed is opened
// on /dev/null, so that no file the command line opens takes its number and
// is then read or written as standard input, output or error.
#pragma once

namespace command_line {

/// Which standard descriptors were closed at the start.
struct held_descriptors {
  bool input_closed = false;
  bool output_closed = false;
};

/// Opens /dev/null on each of 0, 1 and 2 that is closed.
held_descriptors hold_standard_descriptors();

}  // namespace command_line
