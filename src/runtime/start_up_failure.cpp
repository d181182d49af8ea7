/*
 * Writes an R report to standard error, ignoring write errors, then ends the process through _exit
 * with status 255, running no exit handler.
 */
#include "runtime/start_up_failure.hpp"

#include <unistd.h>

#include <cstring>

#include "platform/raw_io.hpp"
#include "runtime/run_time_messages.hpp"

namespace runtime {
namespace {

constexpr int standard_error = 2;
constexpr int start_up_failure_status = 255;

void put(const char* text, std::size_t length) {
  platform::write_ignoring_errors(standard_error, text, length);
}

}  // namespace

void start_up_failure(int number) {
  // Four digits only: 6024 and 16024 both show R6024, though 16024 finds no text; a negative
  // number shows R0000.
  const int shown = number < 0 ? 0 : number % 10000;
  const char code[5] = {'R', char('0' + shown / 1000 % 10), char('0' + shown / 100 % 10),
                        char('0' + shown / 10 % 10), char('0' + shown % 10)};
  const char* text = start_up_message(number);
  put("\r\n", 2);
  put("runtime error ", 14);
  put(code, sizeof code);
  put("\r\n- ", 4);
  put(text, std::strlen(text));
  put("\r\n", 2);
  ::_exit(start_up_failure_status);
}

}  // namespace runtime
