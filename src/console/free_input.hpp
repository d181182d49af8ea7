// Free-form value input: the scanner that cuts console input into values
// (separators, null values, repeat counts, parenthesised and quoted forms)
// and the conversion of each value into the item being read.  The statement
// operations themselves are declared in dialogue/run_time_services.hpp.
#pragma once

#include <cstdint>

namespace console {

/// Longest value text kept; a longer value cannot be converted.
inline constexpr int value_text_capacity = 260;

/// How a value began.
enum class value_form { plain, parenthesised, quoted };

/// The state of the free-form input statement in progress.
struct input_scan_state {
  std::uint32_t repeat_left = 0;       ///< further items that take the current value unscanned
  unsigned char last_separator = ',';  ///< comma, blank or slash that ended the previous value
  unsigned char value_text[value_text_capacity] = {};  ///< bytes of the value, no terminator
  std::int32_t value_length = 0;                       ///< bytes in value_text; 0 is a null value
  bool value_too_long = false;          ///< the value had more bytes than value_text holds
  value_form form = value_form::plain;  ///< how the value began
  unsigned char quote = 0;              ///< the quote that opened a quoted value
  bool ended_by_record_end = false;     ///< the last scanned value was ended by its record's end
};

/// The one scanner state of the process.
extern input_scan_state scan_state;

/// Scans the next value into scan_state, or reuses the repeated one.
void scan_value();

}  // namespace console
