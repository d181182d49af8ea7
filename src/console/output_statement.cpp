#include "console/output_statement.hpp"

#include <cstring>
#include <new>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "console/real_format.hpp"
#include "console/record_output.hpp"
#include "runtime/error_report.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

constexpr int free_line_width = 79;
// A real's field, with its separator, always fits on a line of its own.
static_assert(real_field_width + 1 < free_line_width);

// Free-form layout state of the statement being performed.
struct free_layout {
  int pending_blanks = 1;  ///< blanks owed before the next bytes; 1 is the record's leading blank
  int line_room = free_line_width;
  bool separator_due = false;
};

void put(console_unit& unit, free_layout& layout, const char* bytes, std::size_t length) {
  static constexpr char blanks[] = "                ";
  while (layout.pending_blanks > 0) {
    const int n = layout.pending_blanks < 16 ? layout.pending_blanks : 16;
    put_record_bytes(unit, blanks, std::size_t(n));
    layout.pending_blanks -= n;
  }
  put_record_bytes(unit, bytes, length);
}

void perform_free(console_unit& unit, const output_statement& statement) {
  free_layout layout;
  for (const output_item& item : statement.items) {
    if (item.is_text) {
      // A text item never gets a separator; only the record's leading blank survives.
      if (layout.pending_blanks != 1) layout.pending_blanks = 0;
      const char* text = item.text.data();
      std::size_t left = item.text.size();
      while (left >= std::size_t(layout.line_room)) {
        const std::size_t n = std::size_t(layout.line_room);
        put(unit, layout, text, n);
        end_record(unit);
        layout.line_room = free_line_width;
        layout.pending_blanks = 1;
        text += n;
        left -= n;
      }
      if (left > 0) {
        put(unit, layout, text, left);
        layout.line_room -= int(left);
      }
      layout.separator_due = false;
    } else {
      const formatted_real number = format_free_real(item.value);
      int width = real_field_width;
      if (layout.separator_due) ++width;
      layout.separator_due = true;
      layout.pending_blanks += width - int(number.length);
      if (width >= layout.line_room) {
        // The field opens a new record, with the blanks owed before it.
        const int owed = layout.pending_blanks;
        layout.pending_blanks = 0;
        end_record(unit);
        layout.line_room = free_line_width;
        layout.pending_blanks = owed;
      }
      put(unit, layout, number.bytes, number.length);
      layout.line_room -= width;
    }
  }
  end_record(unit);
}

void perform_formatted(console_unit& unit, const output_statement& statement) {
  bool without_advance = false;
  for (const format_descriptor& d : statement.format) {
    switch (d.what) {
      case format_descriptor::kind::record_break:
        end_record(unit);
        break;
      case format_descriptor::kind::literal:
        put_record_bytes(unit, d.literal.data(), d.literal.size());
        break;
      case format_descriptor::kind::no_advance:
        without_advance = true;
        break;
    }
  }
  end_record(unit);
  if (without_advance) unit.advance_suppressed = true;
}

// Building a statement can only fail for want of memory: the run-time's own
// failure, reported outside any statement.
[[noreturn]] void out_of_memory() {
  runtime::raise_run_time_error(runtime::error_no_memory, runtime::statement_kind::none);
}

}  // namespace

// Every unit code designates the console output unit: the calculator has no
// other unit to write to.
void output_begin(std::int32_t, const char* format, std::int32_t format_length) {
  output_statement& statement = process_state.statement;
  try {
    statement.items.clear();
    statement.formatted = format != nullptr;
    statement.format.clear();
    if (format != nullptr) {
      const std::size_t length =
          format_length < 0 ? std::strlen(format) : std::size_t(format_length);
      statement.format = translate_format(format, length);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

void output_text_item(const char* text, std::int32_t length) {
  try {
    process_state.statement.items.push_back(
        {true, std::string(text, length < 0 ? 0 : std::size_t(length)), 0.0f});
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

void output_real_item(float value) {
  try {
    process_state.statement.items.push_back({false, std::string(), value});
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
}

void output_end() {
  output_statement& statement = process_state.statement;
  console_unit& unit = *process_state.units.output;
  begin_output_records(unit);
  if (statement.formatted) {
    perform_formatted(unit, statement);
  } else {
    perform_free(unit, statement);
  }
  statement.items.clear();
  statement.format.clear();
}

}  // namespace console
