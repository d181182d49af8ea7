#include "command_line/quoted_text.hpp"

namespace command_line {

std::string quoted_text(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  const bool cut = text.size() > quoted_text_limit;
  if (cut) text = text.substr(0, quoted_text_limit);
  std::string result = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      result += "\\x";
      result += hex_digits[byte >> 4];
      result += hex_digits[byte & 0xf];
    } else {
      result += c;
    }
  }
  if (cut) result += "...";
  result += '\'';
  return result;
}

}  // namespace command_line
