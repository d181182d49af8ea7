// Start-up and shut-down of the calculator process.
#pragma once

namespace runtime {

/// Prepares the standard handles, the floating-point environment and its
/// trap, the console units and the exit handler, then runs the dialogue.
[[noreturn]] void start_up();

/// Ends the console output line if one is open.  The exit handler; it does
/// its work at most once.
void unit_shutdown();

/// Writes "\r\n", "runtime error " and `message` to standard error and ends
/// the process at once with status 255, running no exit handler.
[[noreturn]] void start_up_failure(const char* message);

/// The start-up failure messages.
inline constexpr const char* lowio_failure =
    "R6027\r\n- not enough space for lowio initialization\r\n";
inline constexpr const char* arguments_failure = "R6008\r\n- not enough space for arguments\r\n";
inline constexpr const char* environment_failure =
    "R6009\r\n- not enough space for environment\r\n";
inline constexpr const char* exit_table_failure =
    "R6024\r\n- not enough space for _onexit/atexit table\r\n";
inline constexpr const char* stdio_failure =
    "R6026\r\n- not enough space for stdio initialization\r\n";

}  // namespace runtime
