/*
 * Opens a pseudo-terminal pair and sets the slave's line mode; the constructor throws and closes
 * what it opened if any step fails.
 */
#include "support/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace test_support {

pseudo_terminal::pseudo_terminal(terminal_signals signals) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* name = master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0
                         ? nullptr
                         : ::ptsname(master_);
  // O_NOCTTY keeps the parent from taking the terminal as its own controlling terminal.
  if (name != nullptr) slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (slave_ < 0 || ::tcgetattr(slave_, &mode) != 0) {
    close_slave();
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("no pseudo-terminal");
  }
  // Canonical mode: a read returns at most one line, and only once Enter or Ctrl-D is typed.
  mode.c_lflag |= ICANON;
  mode.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
  if (signals == terminal_signals::on) {
    mode.c_lflag |= ISIG;
  } else {
    // Without ISIG Ctrl-C arrives as an ordinary byte; clearing IEXTEN also turns off extended
    // special keys.
    mode.c_lflag &= ~tcflag_t(ISIG | IEXTEN);
  }
  // OPOST off leaves "\n" unconverted, so the master reads exactly the bytes written.
  mode.c_oflag &= ~tcflag_t(OPOST);
  ::tcsetattr(slave_, TCSANOW, &mode);
}

pseudo_terminal::~pseudo_terminal() {
  close_slave();
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void pseudo_terminal::type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write would loop forever, so it is treated as failure.
    if (n <= 0) throw std::runtime_error("cannot type at the terminal");
    done += std::size_t(n);
  }
}

void pseudo_terminal::close_slave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

}  // namespace test_support
