// TEMPORARY, for the end-to-end tests only: a program that runs the command
// line whatever its arguments.  To be merged into the program's main, which
// hands over to run_command_line when there are arguments.
#include "command_line/command_line.hpp"

int main(int argc, char** argv) {
  return run_command_line(argc, argv);
}
