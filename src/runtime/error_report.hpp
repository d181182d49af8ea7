// Numbered run-time error reports: the one way a failure is told to the user.
// A report goes to standard error and ends the process with status 1.
#pragma once

#include <cstddef>

namespace runtime {

/// The statement or facility that failed; selects the label of the report.
enum class statement_kind { none, read, write, math };

/// Reports error `number` with its message from the run-time message table
/// and ends the process.  For READ and WRITE, `unit_name` names the unit.
[[noreturn]] void raise_run_time_error(int number, statement_kind kind,
                                       const char* unit_name = nullptr);

/// Writes the report for a ready `text` and ends the process through
/// exit_process(1).  Safe inside the floating-point trap, which calls it.
[[noreturn]] void write_error_report(int number, const char* text, std::size_t length,
                                     statement_kind kind, const char* unit_name = nullptr);

}  // namespace runtime
