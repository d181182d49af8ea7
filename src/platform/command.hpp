// Running a command line through a command interpreter and waiting for it.
#pragma once

namespace platform {

/// Starts `interpreter` with the arguments "-c" and `command_line`, letting
/// it inherit the standard descriptors, the terminal and the environment, and
/// waits for it to end; its status is not used.  A name without a slash is
/// looked up in PATH.  Returns false, having run nothing, when the
/// interpreter cannot be started.
bool run_command_and_wait(const char* interpreter, const char* command_line);

}  // namespace platform
