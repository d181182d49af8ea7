// pause_prompt: stops the computation with a message for the user.
#include <cstdint>
#include <cstring>

#include "console/console_unit.hpp"
#include "dialogue/run_time_services.hpp"
#include "platform/raw_io.hpp"

namespace {

constexpr int standard_output = 1;

}  // namespace

void pause_prompt(const char* text, std::int32_t length) {
  // End the prompt's open line so that the message stands on its own line;
  // the unit's flags stay as they are.
  const console::console_unit* output = console::units.output;
  if (output != nullptr && output->line_open) {
    platform::write_ignoring_errors(standard_output, "\r\n", 2);
  }
  // The message and its line end go out in one write, past the console unit.
  char message[256];
  const std::size_t n = length < 0                                 ? 0
                        : std::size_t(length) < sizeof message - 2 ? std::size_t(length)
                                                                   : sizeof message - 2;
  std::memcpy(message, text, n);
  message[n] = '\r';
  message[n + 1] = '\n';
  platform::write_ignoring_errors(standard_output, message, n + 2);
}
