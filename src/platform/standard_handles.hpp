// What the three standard file descriptors are, decided once at start-up.
#pragma once

namespace platform {

/// The kind of a standard descriptor.  A descriptor that is closed or cannot
/// be examined counts as a character device without a usable handle, so that
/// the console rules (not the file rules) apply to it.
enum class handle_kind { character_device, pipe, file };

/// What one standard descriptor is.
struct standard_handle {
  /// Character device, pipe or file.
  handle_kind kind = handle_kind::character_device;
  bool usable = false;    ///< the descriptor is open and could be examined
  bool terminal = false;  ///< a terminal (isatty): line input arrives a line at a time
};

/// Slots 0, 1 and 2: standard input, output and error.
struct standard_handle_table {
  standard_handle slot[3];
};

/// Examines descriptors 0, 1 and 2 with fstat and fills
/// process_state.standard_handles.
void classify_standard_handles();

/// True when slot `fd` counts as a console (a character device, or unknown).
bool is_console(int fd);

}  // namespace platform
