// The process-wide state of the platform layer, in one place.
#pragma once

#include "platform/standard_handles.hpp"
#include "platform/terminal_input.hpp"

namespace platform {

/// Everything the platform layer keeps between calls.
struct platform_state {
  /// What descriptors 0, 1 and 2 are; filled by classify_standard_handles().
  standard_handle_table standard_handles;
  /// The typed line being handed out when standard input is a terminal.
  terminal_line standard_input_line;
};

/// The one platform state of the process.
extern platform_state process_state;

}  // namespace platform
