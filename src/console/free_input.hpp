// Free-form input statements: free_input_begin, the items, free_input_end.
// The scanner cuts console input into values (separators, null values,
// repeat counts, parenthesised and quoted forms) and each value is converted
// into the item being read.  An item that receives no value keeps the value
// its variable had.  A failure is reported and ends the process inside the
// operation.
#pragma once

#include <cstdint>

namespace console {

/// Longest value text kept; a longer value cannot be converted.
inline constexpr int value_text_capacity = 260;

/// How a value began.
enum class value_form { plain, parenthesised, quoted };

/// The state of the free-form input statement in progress.
struct input_scan_state {
  std::uint32_t repeat_left = 0;  ///< further items that take the current value unscanned
  /// What ended the previous value: a comma, a slash or a blank (which stands
  /// for a tab, a record end and a closing parenthesis too), or after a
  /// quoted value the byte that follows its closing quote, whatever it is;
  /// a comma before the statement's first value.
  unsigned char last_separator = ',';
  unsigned char value_text[value_text_capacity] = {};  ///< bytes of the value, no terminator
  std::int32_t value_length = 0;                       ///< bytes in value_text; 0 is a null value
  bool value_too_long = false;          ///< the value had more bytes than value_text holds
  value_form form = value_form::plain;  ///< how the value began
  unsigned char quote = 0;              ///< the quote that opened a quoted value
  bool ended_by_record_end = false;     ///< the last scanned value was ended by its record's end
};

/// Scans the next value into process_state.scan, or reuses the repeated one.
void scan_value();

/// Begins a free-form input statement on the console input unit (every unit
/// code designates it).
void free_input_begin(std::int32_t unit);
/// Scans the next value into a 32-bit integer variable.
void free_input_integer(std::int32_t& variable);
/// Scans the next value into a single-precision variable.
void free_input_real(float& variable);
/// Ends the statement, discarding the rest of the current record as needed.
void free_input_end();

}  // namespace console
