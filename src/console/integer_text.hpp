// Conversion of the text of one free-form value into an integer.  A text
// that is not acceptable raises the numbered READ error and ends the
// process; parse_integer_text returns only on success.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

/// Decimal or radix ("16#FF", "#FF") integer; errors 6100, 6101, 6302, 6303.
std::int32_t parse_integer_text(const unsigned char* text, std::size_t length);

/// What an integer text gives: its value, or the READ error it raises.
struct integer_text_outcome {
  std::int32_t value = 0;  ///< meaningful only when `error` is 0
  int error = 0;           ///< 0, or the number of the READ error the text raises
};

/// The conversion of parse_integer_text without the report: never ends the
/// process, so it can be checked on any bytes.
integer_text_outcome convert_integer_text(const unsigned char* text, std::size_t length);

}  // namespace console
