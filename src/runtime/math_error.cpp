/*
 * Builds the MATH report for a floating-point exception caught by the trap. The kind picks a
 * report number, and the text is "floating-point error: " followed by the word the message table
 * gives for that number. The text is assembled in a fixed buffer and passed with its length to
 * write_error_report, which ends the process.
 */
#include "runtime/math_error.hpp"

#include <cstddef>
#include <cstring>

#include "runtime/error_report.hpp"
#include "runtime/run_time_messages.hpp"

namespace runtime {
namespace {

// Report texts are assembled in a fixed buffer: this runs inside the
// floating-point trap, where nothing may allocate.
struct report_text {
  char bytes[64] = {};
  std::size_t length = 0;

  // Text beyond the 64 bytes is dropped without notice. A full buffer has no terminating zero, so
  // only `length` marks where the text ends.
  void append(const char* text) {
    const std::size_t n = std::strlen(text);
    const std::size_t room = sizeof bytes - length;
    const std::size_t take = n < room ? n : room;
    std::memcpy(bytes + length, text, take);
    length += take;
  }
};

int report_number(floating_point_kind kind) {
  switch (kind) {
    case floating_point_kind::invalid:
      return error_floating_point_invalid;
    case floating_point_kind::denormal:
      return error_floating_point_denormal;
    case floating_point_kind::divide_by_zero:
      return error_floating_point_divide_by_zero;
    case floating_point_kind::overflow:
      return error_floating_point_overflow;
    case floating_point_kind::underflow:
      return error_floating_point_underflow;
    case floating_point_kind::inexact:
      return error_floating_point_inexact;
  }
  // Reached only for a value that is none of the enumerators, such as one cast from an integer.
  return error_floating_point_unclassified;
}

}  // namespace

void report_floating_point_error(floating_point_kind kind) {
  const int number = report_number(kind);
  report_text text;
  text.append("floating-point error: ");
  text.append(math_report_word(number));
  write_error_report(number, text.bytes, text.length, statement_kind::math);
}

}  // namespace runtime
