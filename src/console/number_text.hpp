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

}  // namespace console
