#include "console/free_input.hpp"

#include <cstddef>

#include "console/console_state.hpp"
#include "console/console_unit.hpp"
#include "console/integer_text.hpp"
#include "console/line_input.hpp"
#include "console/real_text.hpp"
#include "runtime/run_time_messages.hpp"

namespace console {
namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char blank = ' ';
constexpr unsigned char tab = '\t';
constexpr unsigned char comma = ',';
constexpr unsigned char slash = '/';

void append_to_value(input_scan_state& state, unsigned char byte) {
  if (state.value_length < value_text_capacity) {
    state.value_text[state.value_length++] = byte;
  } else {
    // The value cannot be converted; it is still scanned to its end so that
    // the separator after it is found.
    state.value_too_long = true;
  }
}

// The rest of a quoted value after its opening quote, up to and including
// the byte after the closing quote.
void scan_quoted_value(input_scan_state& state) {
  for (;;) {
    const unsigned char byte = next_input_byte();
    if (byte == carriage_return || byte == line_feed) {
      // A quoted value runs on into the next record, whose first byte is dropped.
      unread_input_byte();
      skip_input_record();
      (void)next_input_byte();
      continue;
    }
    if (byte != state.quote) {
      append_to_value(state, byte);
      continue;
    }
    const unsigned char after = next_input_byte();
    if (after == state.quote) {
      append_to_value(state, byte);  // a doubled quote stands for one
      continue;
    }
    if (after == carriage_return || after == line_feed) {
      // The record's end is left for the next value or the statement's end.
      unread_input_byte();
      state.last_separator = blank;
    } else {
      state.last_separator = after == tab ? blank : after;
    }
    return;
  }
}

// A "*" met while scanning: the text before it is the repeat count, and what
// follows up to the next separator is the repeated value.
void read_repeat_count(input_scan_state& state, bool count_already_read) {
  if (count_already_read) raise_read_error(runtime::error_second_repeat_count);
  std::uint32_t count = 0;
  if (state.value_length > 0) {
    if (state.value_too_long) raise_read_error(runtime::error_integer_character);
    count = static_cast<std::uint32_t>(
        parse_integer_text(state.value_text, static_cast<std::size_t>(state.value_length)));
  }
  // A negative count is taken as unsigned: more items than any statement has.
  if (count == 0) raise_read_error(runtime::error_zero_repeat_count);
  state.repeat_left = count - 1;
  state.value_length = 0;
  state.value_too_long = false;
}

// True when the next item is read at all: a slash ends the statement's input
// unless a repeat count still supplies values.
bool item_is_read() {
  const input_scan_state& state = process_state.scan;
  return !(state.last_separator == slash && state.repeat_left == 0);
}

// True when the scanned value is to be converted; false for a null value.
// Raises `too_long_error` for a value longer than the text holds.
bool value_to_convert(int too_long_error) {
  const input_scan_state& state = process_state.scan;
  if (state.value_length == 0) return false;
  if (state.form != value_form::plain) raise_read_error(runtime::error_value_form);
  if (state.value_too_long) raise_read_error(too_long_error);
  return true;
}

}  // namespace

void scan_value() {
  input_scan_state& state = process_state.scan;
  if (state.repeat_left > 0) {
    --state.repeat_left;
    return;
  }
  state.value_length = 0;
  state.value_too_long = false;
  state.form = value_form::plain;
  state.ended_by_record_end = false;
  // After a repeat count a separator ends the (null) value at once.
  bool count_read = false;
  for (;;) {
    unsigned char byte = next_input_byte();
    bool record_end = false;
    if (byte == carriage_return || byte == line_feed) {
      // The end of the record counts as one blank.
      unread_input_byte();
      skip_input_record();
      byte = blank;
      record_end = true;
    }
    switch (byte) {
      case blank:
      case tab:
        // Leading blanks and blank lines are skipped; a parenthesised value
        // runs on over blanks and record ends.
        if ((state.value_length == 0 && !count_read) || state.form == value_form::parenthesised)
          continue;
        state.ended_by_record_end = record_end;
        state.last_separator = blank;
        return;
      case '(':
        if (state.value_length == 0) {
          state.form = value_form::parenthesised;
          continue;
        }
        break;
      case ')':
        if (state.form == value_form::parenthesised) {
          state.last_separator = blank;
          return;
        }
        break;
      case '\'':
      case '"':
        if (state.value_length == 0) {
          state.form = value_form::quoted;
          state.quote = byte;
          scan_quoted_value(state);
          return;
        }
        break;
      case '*':
        read_repeat_count(state, count_read);
        count_read = true;
        continue;
      case comma:
        // A comma after a blank separator belongs to that separator.
        if (state.value_length == 0 && state.last_separator == blank && !count_read) {
          state.last_separator = comma;
          continue;
        }
        if (state.form == value_form::parenthesised) break;
        state.last_separator = comma;
        return;
      case slash:
        state.last_separator = slash;
        return;
      default:
        break;
    }
    append_to_value(state, byte);
  }
}

void free_input_begin(std::int32_t unit) {
  // Every input statement of the system reads the console input unit.
  (void)unit;
  prepare_console_input();
  input_scan_state& state = process_state.scan;
  state.repeat_left = 0;
  state.last_separator = comma;
  state.ended_by_record_end = false;
}

void free_input_integer(std::int32_t& variable) {
  if (!item_is_read()) return;
  scan_value();
  if (!value_to_convert(runtime::error_integer_character)) return;
  const input_scan_state& state = process_state.scan;
  variable = parse_integer_text(state.value_text, static_cast<std::size_t>(state.value_length));
}

void free_input_real(float& variable) {
  if (!item_is_read()) return;
  scan_value();
  if (!value_to_convert(runtime::error_real_text)) return;
  const input_scan_state& state = process_state.scan;
  variable = parse_real_text(state.value_text, static_cast<std::size_t>(state.value_length));
}

void free_input_end() {
  // A value ended by its record's end has finished the record; otherwise the
  // rest of the record, with any values left on it, is discarded.
  if (!process_state.scan.ended_by_record_end) skip_input_record();
}

}  // namespace console
