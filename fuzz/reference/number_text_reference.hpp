// Reference conversions of free-form value texts, written from the rules of
// the input forms and independent of the calculator's own conversion code:
// the fuzz targets compare the two on arbitrary bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace reference {

/// What a text gives: the value, or the number of the READ error it raises.
template <typename Value>
struct outcome {
  Value value{};
  int error = 0;
};

/// An integer value text: decimal, or radix form with "#".
outcome<std::int32_t> integer_text(std::string_view text);

/// A real value text, rounded to double precision exactly and then to
/// single precision.
outcome<float> real_text(std::string_view text);

}  // namespace reference
