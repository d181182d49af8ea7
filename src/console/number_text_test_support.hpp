// Shared helpers of the number text tests.
#pragma once

#include <string>

#include "runtime/run_time_messages.hpp"

namespace console::number_text_testing {

/// The exact report a READ error on the console writes to standard error.
inline std::string read_error_report(int number) {
  return "\r\nrun-time error F" + std::to_string(number) + ": READ(CON)\r\n- " +
         runtime::run_time_message(number) + "\r\n";
}

/// The bytes of `text` as the scanner hands them over.
inline const unsigned char* bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace console::number_text_testing
