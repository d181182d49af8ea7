#include "command_line/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace command_line {

held_descriptors hold_standard_descriptors() {
  held_descriptors held;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is `fd`: the ones before it are
    // open by now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
    if (fd == 0) held.input_closed = true;
    if (fd == 1) held.output_closed = true;
  }
  return held;
}

}  // namespace command_line
