// A failed check in a fuzz target: says what differs and stops the process,
// which the fuzzer records as a finding with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/// The entry point every fuzz target defines, for libFuzzer or the replay driver.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

/// Prints `what` with the input as escaped bytes and aborts.
[[noreturn]] inline void fail(const std::string& what, const unsigned char* data,
                              std::size_t size) {
  std::fprintf(stderr, "fuzz check failed: %s\ninput (%zu bytes): \"", what.c_str(), size);
  for (std::size_t i = 0; i < size && i < 400; ++i) {
    const unsigned char byte = data[i];
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fprintf(stderr, "%s\"\n", size > 400 ? "..." : "");
  std::abort();
}

}  // namespace fuzz
