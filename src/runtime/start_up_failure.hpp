// The report of a failure before the dialogue can run: an R report.
#pragma once

namespace runtime {

/// Writes "\r\n", "runtime error R", the four digits of `number`, "\r\n- ",
/// its message from the run-time message table and "\r\n" to standard
/// error, and ends the process at once with status 255, running no exit
/// handler.
[[noreturn]] void start_up_failure(int number);

}  // namespace runtime
