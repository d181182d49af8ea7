// effect-limit: upper limits on a signal over a known background for
// counting experiments.  With no argument it is the endless console
// dialogue; with arguments it answers the requests they name and ends.
#include "command_line/command_line.hpp"
#include "start_up.hpp"

int main(int argc, char** argv) {
  if (argc > 1) return run_command_line(argc, argv);
  start_up();
}
