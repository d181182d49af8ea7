/*
 * Sorts descriptors 0 to 2 into character devices, pipes and files, storing the result in
 * process_state. is_console then answers from that table without touching the descriptor again.
 */
#include "platform/standard_handles.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform_state.hpp"

namespace platform {

void classify_standard_handles() {
  for (int fd = 0; fd < 3; ++fd) {
    standard_handle& handle = process_state.standard_handles.slot[fd];
    struct stat info {};
    // A descriptor fstat rejects is recorded as a character device with both flags false.
    if (::fstat(fd, &info) != 0) {
      handle = {handle_kind::character_device, false, false};
    } else if (S_ISCHR(info.st_mode)) {
      // Only a character device is checked with isatty.
      handle = {handle_kind::character_device, true, ::isatty(fd) == 1};
    } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      handle = {handle_kind::pipe, true, false};
    } else {
      handle = {handle_kind::file, true, false};
    }
  }
}

// Reads the table, so it needs classify_standard_handles to have run and fd to be 0, 1 or 2.
bool is_console(int fd) {
  return process_state.standard_handles.slot[fd].kind == handle_kind::character_device;
}

}  // namespace platform
