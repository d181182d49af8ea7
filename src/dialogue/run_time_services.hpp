// The operations through which the dialogue and the limit computation reach
// the console, the pause and the math functions.  None of them returns an
// error: a failure is reported and ends the process inside the operation.
#pragma once

#include <cstdint>

/// Unit code of the console output unit.
inline constexpr std::int32_t default_output_unit = -34000;
/// Unit code of the console input unit.
inline constexpr std::int32_t default_input_unit = -33000;

// Output statements: one output_begin, the items in order, one output_end.
// All output happens in output_end.

/// Begins an output statement; `format` is null for a free-form statement,
/// `format_length` -1 for a NUL-terminated format text.
void output_begin(std::int32_t unit, const char* format, std::int32_t format_length);
/// Appends a text item (copied at once); a negative length counts as 0.
void output_text_item(const char* text, std::int32_t length);
/// Appends a single-precision real item.
void output_real_item(float value);
/// Performs and discards the statement.
void output_end();

// Free-form input statements: free_input_begin, the items, free_input_end.
// An item that receives no value keeps the value its variable had.

/// Begins a free-form input statement on `unit`.
void free_input_begin(std::int32_t unit);
/// Scans the next value into a 32-bit integer variable.
void free_input_integer(std::int32_t& variable);
/// Scans the next value into a single-precision variable.
void free_input_real(float& variable);
/// Ends the statement, discarding the rest of the current record as needed.
void free_input_end();

/// Shows `text` (of `length` characters) and waits for the user's reply.
void pause_prompt(const char* text, std::int32_t length);

/// Natural logarithm; a SING or DOMAIN error ends the process with a report.
double math_log(double x);
/// Exponential; an OVERFLOW error ends the process, an underflow gives 0 or a tiny value.
double math_exp(double x);
/// x to the power y; DOMAIN, SING and OVERFLOW errors end the process.
double math_pow(double x, double y);

/// The endless prompt-read-compute-print dialogue; never returns.
[[noreturn]] void run_dialogue();
