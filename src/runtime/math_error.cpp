#include "runtime/math_error.hpp"

#include <cstddef>
#include <cstring>

#include "runtime/error_report.hpp"
#include "runtime/run_time_messages.hpp"

namespace runtime {
namespace {

// Report texts are assembled in a fixed buffer: this also runs inside the
// floating-point trap, where nothing may allocate.
struct report_text {
  char bytes[64] = {};
  std::size_t length = 0;

  void append(const char* text) {
    const std::size_t n = std::strlen(text);
    const std::size_t room = sizeof bytes - length;
    const std::size_t take = n < room ? n : room;
    std::memcpy(bytes + length, text, take);
    length += take;
  }
};

int report_number(math_error_type type) {
  switch (type) {
    case math_error_type::domain:
      return error_math_domain;
    case math_error_type::sing:
      return error_math_sing;
    case math_error_type::overflow:
      return error_math_overflow;
    case math_error_type::underflow:
      return error_math_underflow;
    case math_error_type::tloss:
      return error_math_tloss;
    case math_error_type::ploss:
      return error_math_ploss;
  }
  return error_math_unclassified;
}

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
  return error_floating_point_unclassified;
}

}  // namespace

bool math_error_hook(const math_error_record& record) {
  if (record.type == math_error_type::underflow || record.type == math_error_type::ploss) {
    return true;
  }
  // The power function is shown by its operator; the others by their names.
  const char* name = std::strcmp(record.name, "pow") == 0 ? "**" : record.name;
  const int number = report_number(record.type);
  report_text text;
  text.append(name);
  text.append(": ");
  text.append(math_report_word(number));
  text.append(" error");
  write_error_report(number, text.bytes, text.length, statement_kind::math);
}

void report_floating_point_error(floating_point_kind kind) {
  const int number = report_number(kind);
  report_text text;
  text.append("floating-point error: ");
  text.append(math_report_word(number));
  write_error_report(number, text.bytes, text.length, statement_kind::math);
}

}  // namespace runtime
