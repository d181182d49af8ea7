// Output statements: begun, given their items, then performed as a whole by
// output_end.  Free-form statements lay text and real items out on lines of
// 79 columns; formatted statements follow their format text.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console/console_unit.hpp"
#include "console/format_text.hpp"
#include "console/real_format.hpp"
#include "console/record_output.hpp"
#include "dialogue/run_time_services.hpp"
#include "runtime/error_report.hpp"

namespace console {
namespace {

inline constexpr int free_line_width = 79;

struct output_item {
  bool is_text;
  std::string text;  ///< a copy of a text item
  float value;       ///< a real item
};

// The statement under construction.
struct output_statement {
  bool formatted = false;
  std::vector<format_descriptor> format;
  std::vector<output_item> items;
};
output_statement statement;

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

void perform_free(console_unit& unit) {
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
      const real_text number = format_free_real(item.value);
      int width = real_field_width;
      if (layout.separator_due) ++width;
      layout.separator_due = true;
      layout.pending_blanks += width - int(number.length);
      if (width >= layout.line_room) {
        if (width >= free_line_width) raise_write_error(6602);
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

void perform_formatted(console_unit& unit) {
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
  runtime::raise_run_time_error(6700, runtime::statement_kind::none);
}

}  // namespace
}  // namespace console

// Every unit code designates the console output unit: the calculator has no
// other unit to write to.
void output_begin(std::int32_t, const char* format, std::int32_t format_length) {
  using console::statement;
  try {
    statement.items.clear();
    statement.formatted = format != nullptr;
    statement.format.clear();
    if (format != nullptr) {
      const std::size_t length =
          format_length < 0 ? std::strlen(format) : std::size_t(format_length);
      statement.format = console::translate_format(format, length);
    }
  } catch (const std::bad_alloc&) {
    console::out_of_memory();
  }
}

void output_text_item(const char* text, std::int32_t length) {
  try {
    console::statement.items.push_back(
        {true, std::string(text, length < 0 ? 0 : std::size_t(length)), 0.0f});
  } catch (const std::bad_alloc&) {
    console::out_of_memory();
  }
}

void output_real_item(float value) {
  try {
    console::statement.items.push_back({false, std::string(), value});
  } catch (const std::bad_alloc&) {
    console::out_of_memory();
  }
}

void output_end() {
  using console::statement;
  console::console_unit& unit = *console::units.output;
  console::begin_output_records(unit);
  if (statement.formatted) {
    console::perform_formatted(unit);
  } else {
    console::perform_free(unit);
  }
  statement.items.clear();
  statement.format.clear();
}
