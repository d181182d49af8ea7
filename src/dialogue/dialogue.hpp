// The calculator's main routine.
#pragma once

namespace dialogue {

/// The banner, then prompt, read, compute and print, for ever; never returns.
[[noreturn]] void run_dialogue();

}  // namespace dialogue
