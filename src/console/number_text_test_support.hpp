// Shared helpers of the number text tests.
#pragma once

#include <string>

namespace console::number_text_testing {

/// The bytes of `text` as the scanner hands them over.
inline const unsigned char* bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace console::number_text_testing
