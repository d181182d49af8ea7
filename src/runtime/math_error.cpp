#include "runtime/math_error.hpp"

#include <cstddef>
#include <cstring>

#include "runtime/error_report.hpp"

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

struct math_error_entry {
  const char* word;
  int number;
};

math_error_entry describe(math_error_type type) {
  switch (type) {
    case math_error_type::domain:
      return {"DOMAIN", 6201};
    case math_error_type::sing:
      return {"SING", 6202};
    case math_error_type::overflow:
      return {"OVERFLOW", 6203};
    case math_error_type::underflow:
      return {"UNDERFLOW", 6204};
    case math_error_type::tloss:
      return {"TLOSS", 6205};
    case math_error_type::ploss:
      return {"PLOSS", 6206};
  }
  return {"", 6200};
}

math_error_entry describe(floating_point_kind kind) {
  switch (kind) {
    case floating_point_kind::invalid:
      return {"invalid", 6101};
    case floating_point_kind::denormal:
      return {"denormal", 6102};
    case floating_point_kind::divide_by_zero:
      return {"divide by zero", 6103};
    case floating_point_kind::overflow:
      return {"overflow", 6104};
    case floating_point_kind::underflow:
      return {"underflow", 6105};
    case floating_point_kind::inexact:
      return {"inexact", 6106};
  }
  return {"", 6100};
}

}  // namespace

bool math_error_hook(const math_error_record& record) {
  if (record.type == math_error_type::underflow || record.type == math_error_type::ploss) {
    return true;
  }
  // The power function is shown by its operator; the others by their names.
  const char* name = std::strcmp(record.name, "pow") == 0 ? "**" : record.name;
  const math_error_entry entry = describe(record.type);
  report_text text;
  text.append(name);
  text.append(": ");
  text.append(entry.word);
  text.append(" error");
  write_error_report(entry.number, text.bytes, text.length, statement_kind::math);
}

void report_floating_point_error(floating_point_kind kind) {
  const math_error_entry entry = describe(kind);
  report_text text;
  text.append("floating-point error: ");
  text.append(entry.word);
  write_error_report(entry.number, text.bytes, text.length, statement_kind::math);
}

}  // namespace runtime
