#include "runtime/error_report.hpp"

#include <cstring>

#include "platform/raw_io.hpp"
#include "runtime/exit_handlers.hpp"
#include "runtime/run_time_messages.hpp"

namespace runtime {
namespace {

constexpr int standard_error = 2;

void put(const char* text, std::size_t length) {
  // A report piece that cannot be written is lost; the rest is still tried.
  platform::write_ignoring_errors(standard_error, text, length);
}

void put(const char* text) {
  put(text, std::strlen(text));
}

}  // namespace

void write_error_report(int number, const char* text, std::size_t length, statement_kind kind,
                        const char* unit_name) {
  // Numbers outside 6000..6999 cannot come from this system; keep the report
  // well formed by always writing exactly four digits.
  const int shown = number < 0 ? 0 : number % 10000;
  char code[5] = {kind == statement_kind::math ? 'M' : 'F', char('0' + shown / 1000 % 10),
                  char('0' + shown / 100 % 10), char('0' + shown / 10 % 10),
                  char('0' + shown % 10)};
  put("\r\n");
  put("run-time error ");
  put(code, sizeof code);
  switch (kind) {
    case statement_kind::read:
    case statement_kind::write:
      put(kind == statement_kind::read ? ": READ(" : ": WRITE(");
      put(unit_name != nullptr ? unit_name : "CON");
      put(length > 0 ? ")\r\n- " : ")\r\n");
      break;
    case statement_kind::math:
      put(": MATH\r\n- ");
      break;
    case statement_kind::none:
      put("\r\n- ");
      break;
  }
  put(text, length);
  put("\r\n");
  exit_process(1);
}

void raise_run_time_error(int number, statement_kind kind, const char* unit_name) {
  const char* text = run_time_message(number);
  write_error_report(number, text, std::strlen(text), kind, unit_name);
}

}  // namespace runtime
