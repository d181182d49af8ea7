// Conversion of the text of one free-form value into a real.  A text that is
// not acceptable raises the numbered READ error and ends the process;
// parse_real_text returns only on success.
#pragma once

#include <cstddef>

namespace console {

/// Real number in free-form input syntax, rounded to single precision;
/// errors 6102, 6103, 6104.
float parse_real_text(const unsigned char* text, std::size_t length);

/// What a real text gives: its value, or the READ error it raises.
struct real_text_outcome {
  float value = 0.0f;  ///< meaningful only when `error` is 0
  int error = 0;       ///< 0, or the number of the READ error the text raises
};

/// The conversion of parse_real_text without the report: never ends the
/// process, so it can be checked on any bytes.
real_text_outcome convert_real_text(const unsigned char* text, std::size_t length);

}  // namespace console
