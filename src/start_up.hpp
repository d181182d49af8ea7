// Start-up of the calculator process: where the layers are wired together.
#pragma once

/// Prepares the standard handles, the floating-point environment and its
/// trap, the console units and the exit handler, then runs the dialogue.
[[noreturn]] void start_up();
