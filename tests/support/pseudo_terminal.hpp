// A pseudo-terminal pair for tests of typed input.  The slave side reads in
// canonical mode without echo or output processing, so typed lines arrive as
// a terminal delivers them and written bytes reach the master side unchanged.
#pragma once

#include <string>

namespace test_support {

/// Whether the terminal turns Ctrl-C and its other special keys into signals.
enum class terminal_signals { on, off };

/// Both sides of a pseudo-terminal, closed when it goes.
class pseudo_terminal {
 public:
  /// Opens a pair whose slave is in canonical mode with ECHO and OPOST off;
  /// `signals` off also clears ISIG and IEXTEN.  Throws when none is left.
  explicit pseudo_terminal(terminal_signals signals);
  ~pseudo_terminal();
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  int master() const { return master_; }  ///< the side a test types into and reads from
  int slave() const { return slave_; }    ///< the program's side, or -1 once closed
  /// Types `bytes` at the master side ("\n" is Enter, "\x04" Ctrl-D, "\x03"
  /// Ctrl-C); throws when they cannot all be written.
  void type(const std::string& bytes);
  /// Closes the parent's slave: the master then reads EIO once no child holds it.
  void close_slave();

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace test_support
