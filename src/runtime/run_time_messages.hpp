// Every report number this system uses, and the one table of their texts.
#pragma once

namespace runtime {

// Errors of input and output statements and of the run-time itself: F reports.

/// Integer value or repeat count beyond 32 bits.
inline constexpr int error_integer_range = 6100;
/// Invalid character in an integer value or repeat count, or one too long.
inline constexpr int error_integer_character = 6101;
/// Real value beyond the double-precision range.
inline constexpr int error_real_range = 6102;
/// Real value text that is not a number, or one too long.
inline constexpr int error_real_text = 6103;
/// Real value beyond the single-precision range.
inline constexpr int error_single_range = 6104;
/// A second '#' in an integer value.
inline constexpr int error_second_radix_mark = 6302;
/// Radix outside 2 to 36.
inline constexpr int error_radix_range = 6303;
/// Typed input line longer than the record buffer holds.
inline constexpr int error_line_too_long = 6407;
/// Write refused by the system (access denied).
inline constexpr int error_write_refused = 6421;
/// Write failed on a full device.
inline constexpr int error_device_full = 6422;
/// Standard input cannot be read.
inline constexpr int error_input_unreadable = 6500;
/// End of input.
inline constexpr int error_end_of_input = 6501;
/// Repeat count of zero.
inline constexpr int error_zero_repeat_count = 6502;
/// A second repeat count in one value.
inline constexpr int error_second_repeat_count = 6503;
/// Parenthesised or quoted value where a number is read.
inline constexpr int error_value_form = 6504;
/// A negative measured number of events.
inline constexpr int error_negative_count = 6505;
/// A negative background.
inline constexpr int error_negative_background = 6506;
/// No memory for a console unit or an output statement.
inline constexpr int error_no_memory = 6700;

// Trapped floating-point exceptions: M reports.

/// A floating-point exception of no known kind.
inline constexpr int error_floating_point_unclassified = 6100;
/// Invalid operation.
inline constexpr int error_floating_point_invalid = 6101;
/// Denormal operand.
inline constexpr int error_floating_point_denormal = 6102;
/// Division by zero.
inline constexpr int error_floating_point_divide_by_zero = 6103;
/// Overflow.
inline constexpr int error_floating_point_overflow = 6104;
/// Underflow.
inline constexpr int error_floating_point_underflow = 6105;
/// Inexact result.
inline constexpr int error_floating_point_inexact = 6106;

// Failures before the dialogue can run: R reports.

/// The exit-handler table is full.
inline constexpr int error_exit_table_full = 6024;

/// The one-line message of F report `number`; an empty text for a number
/// that is no F report.
const char* run_time_message(int number);

/// The word of M report `number`: the kind of a floating-point exception
/// ("overflow"); an empty text for a number that is no M report.
const char* math_report_word(int number);

/// The one-line message of R report `number`; an empty text for a number
/// that is no R report.
const char* start_up_message(int number);

}  // namespace runtime
