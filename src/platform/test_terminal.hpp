// A pseudo-terminal for tests of typed input.  The slave side reads in
// canonical mode without echo, interrupt characters or output processing, so
// typed lines arrive as a terminal delivers them and written bytes reach the
// master side unchanged.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace test_support {

/// Both sides of a pseudo-terminal; -1 where opening failed.
struct test_terminal {
  int master = -1;
  int slave = -1;
};

/// Opens a pseudo-terminal whose slave is in canonical mode with ECHO,
/// ISIG, IEXTEN and OPOST off.
inline test_terminal open_test_terminal() {
  test_terminal terminal;
  terminal.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.master < 0 || ::grantpt(terminal.master) != 0 || ::unlockpt(terminal.master) != 0) {
    return terminal;
  }
  const char* name = ::ptsname(terminal.master);
  if (name == nullptr) return terminal;
  terminal.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.slave < 0) return terminal;
  termios mode{};
  ::tcgetattr(terminal.slave, &mode);
  mode.c_lflag |= ICANON;
  mode.c_lflag &= ~tcflag_t(ECHO | ECHONL | ISIG | IEXTEN);
  mode.c_oflag &= ~tcflag_t(OPOST);
  ::tcsetattr(terminal.slave, TCSANOW, &mode);
  return terminal;
}

/// Closes whichever sides are open.
inline void close_test_terminal(test_terminal& terminal) {
  if (terminal.slave >= 0) ::close(terminal.slave);
  if (terminal.master >= 0) ::close(terminal.master);
  terminal = {};
}

}  // namespace test_support
