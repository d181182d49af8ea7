// Fuzz target: the integer and real conversions of a value text, on any
// bytes, against reference conversions written independently from the rules
// of the input forms (exact arithmetic for the real rounding).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/integer_text.hpp"
#include "console/real_text.hpp"
#include "fuzz_check.hpp"
#include "reference/number_text_reference.hpp"

namespace {

// Compares floats by their bits rather than with ==, so the sign of a zero and any NaN payload
// count, and a NaN matches an identical NaN, which == never allows.
std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// Both conversions and both references see the same bytes, including zero bytes, because the
// length comes from size and not from a terminator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const console::integer_text_outcome integer = console::convert_integer_text(data, size);
  const reference::outcome<std::int32_t> expected_integer = reference::integer_text(text);
  // Values are compared only when both error numbers are zero, so a conversion that reports an
  // error may leave any value.
  if (integer.error != expected_integer.error ||
      (integer.error == 0 && integer.value != expected_integer.value)) {
    fuzz::fail("integer: got error " + std::to_string(integer.error) + " value " +
                   std::to_string(integer.value) + ", expected error " +
                   std::to_string(expected_integer.error) + " value " +
                   std::to_string(expected_integer.value),
               data, size);
  }

  const console::real_text_outcome real = console::convert_real_text(data, size);
  const reference::outcome<float> expected_real = reference::real_text(text);
  // The same rule holds for reals, but through bit patterns: -0.0 against 0.0 fails.
  if (real.error != expected_real.error ||
      (real.error == 0 && bits_of(real.value) != bits_of(expected_real.value))) {
    fuzz::fail("real: got error " + std::to_string(real.error) + " bits " +
                   std::to_string(bits_of(real.value)) + ", expected error " +
                   std::to_string(expected_real.error) + " bits " +
                   std::to_string(bits_of(expected_real.value)),
               data, size);
  }
  // libFuzzer expects zero from a target.
  return 0;
}
