// The arguments sorted before the option parser sees them: request values
// are never option syntax.  After "--" every argument is a value; before it
// an argument is an option when it begins with '-', unless it is a negative
// or non-finite number in any spelling ("-1", "-.5", "-1e3", "-inf",
// "-Infinity", "-nan"), which is a value, answered (or refused) as a request.
// A lone "-" is "-i -", standard input.  A long option may be abbreviated to
// any prefix that begins no other ("--form" is "--format"), as GNU getopt
// accepts; the options are given with their full names.
#pragma once

#include <string>
#include <vector>

namespace command_line {

/// The arguments, sorted.
struct sorted_arguments {
  std::vector<std::string> options;  ///< the program name, then the options with their values
  std::vector<std::string> values;   ///< the request values, in order
  std::string error;                 ///< a usage error found on the way; empty when none
};

/// Sorts `argv[1..argc-1]`.
sorted_arguments sort_arguments(int argc, const char* const* argv);

}  // namespace command_line
