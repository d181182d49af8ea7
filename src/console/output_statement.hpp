// Output statements: one output_begin, the items in order, one output_end.
// All output happens in output_end.  Free-form statements lay text and real
// items out on lines of 79 columns; formatted statements follow their format
// text.  None of the operations returns an error: a failure is reported and
// ends the process inside the operation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/format_text.hpp"

namespace console {

/// One item of an output statement: a text or a real.
struct output_item {
  bool is_text;      ///< a text item, else a real item
  std::string text;  ///< a copy of a text item
  float value;       ///< a real item
};

/// The output statement under construction.
struct output_statement {
  bool formatted = false;                 ///< begun with a format text
  std::vector<format_descriptor> format;  ///< the translated format text
  std::vector<output_item> items;         ///< the items given so far
};

/// Begins an output statement on the console output unit (every unit code
/// designates it); `format` is null for a free-form statement,
/// `format_length` -1 for a NUL-terminated format text.
void output_begin(std::int32_t unit, const char* format, std::int32_t format_length);
/// Appends a text item (copied at once); a negative length counts as 0.
void output_text_item(const char* text, std::int32_t length);
/// Appends a single-precision real item.
void output_real_item(float value);
/// Performs and discards the statement.
void output_end();

}  // namespace console
