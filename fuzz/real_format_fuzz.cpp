// Fuzz target: the free-form output text of every single-precision bit
// pattern against a reference built from the value's exact decimal expansion.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/real_format.hpp"
#include "fuzz_check.hpp"
#include "reference/real_format_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first four bytes are the bit pattern; shorter inputs are padded.
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  float value;
  std::memcpy(&value, &bits, sizeof value);

  const console::formatted_real text = console::format_free_real(value);
  const std::string got(text.bytes, text.length);
  const std::string expected = reference::free_real_text(bits);
  if (text.length > 15 || got != expected) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%08x", unsigned(bits));
    fuzz::fail(
        std::string("pattern ") + pattern + ": got \"" + got + "\", expected \"" + expected + "\"",
        data, size);
  }
  return 0;
}
