#include "runtime/run_time_messages.hpp"

namespace runtime {
namespace {

// The report letter a number belongs to: F, M or R.  M numbers overlap F
// numbers, so a text is found by letter and number.
struct numbered_message {
  char letter;
  int number;
  const char* text;
};

// One line each; the report adds the letter, the number, the statement and
// the unit.  M entries hold only the word the report is built around.
constexpr numbered_message message_table[] = {
    {'F', error_integer_range,
     "integer value out of range: the value or repeat count exceeds 32 bits"},
    {'F', error_integer_character, "invalid character in an integer value or repeat count"},
    {'F', error_real_range,
     "real value out of range: the magnitude exceeds the double-precision range"},
    {'F', error_real_text, "invalid real value: the text is not a number"},
    {'F', error_single_range, "real value too large for single precision"},
    {'F', error_second_radix_mark, "more than one '#' in an integer value"},
    {'F', error_radix_range, "radix outside the range 2 to 36"},
    {'F', error_line_too_long, "input line longer than 130 characters"},
    {'F', error_write_refused, "write refused: access denied"},
    {'F', error_device_full, "write failed: no space left on the device"},
    {'F', error_input_unreadable, "standard input cannot be read"},
    {'F', error_end_of_input, "end of input"},
    {'F', error_zero_repeat_count, "repeat count of zero"},
    {'F', error_second_repeat_count, "more than one repeat count in a value"},
    {'F', error_value_form, "a parenthesised or quoted value cannot be read as a number"},
    {'F', error_negative_count, "measured number of events must not be negative"},
    {'F', error_negative_background, "background must not be negative"},
    {'F', error_no_memory, "not enough memory for the console unit"},
    {'M', error_floating_point_unclassified, ""},
    {'M', error_floating_point_invalid, "invalid"},
    {'M', error_floating_point_denormal, "denormal"},
    {'M', error_floating_point_divide_by_zero, "divide by zero"},
    {'M', error_floating_point_overflow, "overflow"},
    {'M', error_floating_point_underflow, "underflow"},
    {'M', error_floating_point_inexact, "inexact"},
    {'R', error_exit_table_full, "not enough space for _onexit/atexit table"},
};

const char* find_message(char letter, int number) {
  for (const numbered_message& entry : message_table) {
    if (entry.letter == letter && entry.number == number) return entry.text;
  }
  return "";
}

}  // namespace

const char* run_time_message(int number) {
  return find_message('F', number);
}

const char* math_report_word(int number) {
  return find_message('M', number);
}

const char* start_up_message(int number) {
  return find_message('R', number);
}

}  // namespace runtime
