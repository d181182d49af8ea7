// Conversion of the text of one free-form value into an integer or a real.
// A text that is not acceptable raises the numbered READ error and ends the
// process; these functions return only on success.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

/// Decimal or radix ("16#FF", "#FF") integer; errors 6100, 6101, 6302, 6303.
std::int32_t parse_integer_text(const unsigned char* text, std::size_t length);

/// Real number in free-form input syntax, rounded to single precision;
/// errors 6102, 6103, 6104.
float parse_real_text(const unsigned char* text, std::size_t length);

/// What an integer text gives: its value, or the READ error it raises.
struct integer_text_outcome {
  std::int32_t value = 0;  ///< meaningful only when `error` is 0
  int error = 0;           ///< 0, or the number of the READ error the text raises
};

/// What a real text gives: its value, or the READ error it raises.
struct real_text_outcome {
  float value = 0.0f;  ///< meaningful only when `error` is 0
  int error = 0;       ///< 0, or the number of the READ error the text raises
};

/// The conversion of parse_integer_text without the report: never ends the
/// process, so it can be checked on any bytes.
integer_text_outcome convert_integer_text(const unsigned char* text, std::size_t length);

/// The conversion of parse_real_text without the report: never ends the
/// process, so it can be checked on any bytes.
real_text_outcome convert_real_text(const unsigned char* text, std::size_t length);

}  // namespace console
