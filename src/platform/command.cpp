#include "platform/command.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform {

bool run_command_and_wait(const char* interpreter, const char* command_line) {
  char* const argv[] = {const_cast<char*>(interpreter), const_cast<char*>("-c"),
                        const_cast<char*>(command_line), nullptr};
  pid_t child = 0;
  // posix_spawnp reports a program that cannot be executed as an error here,
  // not through a child that exits with 127.
  if (::posix_spawnp(&child, interpreter, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace platform
