#include "command_line/quoted_text.hpp"

#include <cstdint>

namespace command_line {

namespace {

// Bytes as \x1b, as C writes them; code points as <U+FEFF>, as Unicode does.
constexpr char byte_digits[] = "0123456789abcdef";
constexpr char code_digits[] = "0123456789ABCDEF";

void append_byte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += byte_digits[byte >> 4];
  out += byte_digits[byte & 0xf];
}

void append_code_point(std::string& out, std::uint32_t code) {
  out += "<U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += code_digits[(code >> shift) & 0xf];
  out += '>';
}

// Characters a terminal shows as nothing or as an ordinary blank, so that a
// message would hide them: C1 controls, no-break and zero-width spaces, the
// byte-order mark and the direction marks.
bool is_invisible(std::uint32_t code) {
  return (code >= 0x80 && code <= 0x9f) || code == 0xa0 || code == 0xad || code == 0x2007 ||
         (code >= 0x200b && code <= 0x200f) || code == 0x202f || code == 0x2060 ||
         (code >= 0x202a && code <= 0x202e) || code == 0xfeff;
}

// The length of the UTF-8 character at the start of `text` and its code
// point, or 0 when it is not one (overlong forms and surrogates included).
std::size_t utf8_character(std::string_view text, std::uint32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3fu);
  }
  if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// Appends the shown form of the character at the start of `text`; returns
// how many bytes it took.
std::size_t append_shown(std::string& out, std::string_view text) {
  const auto first = static_cast<unsigned char>(text.front());
  if (first < 0x80) {
    if (first == '\t') {
      out += "\\t";
    } else if (first == '\n') {
      out += "\\n";
    } else if (first == '\r') {
      out += "\\r";
    } else if (first < 0x20 || first == 0x7f) {
      append_byte(out, first);
    } else {
      out += char(first);
    }
    return 1;
  }
  std::uint32_t code = 0;
  const std::size_t length = utf8_character(text, code);
  if (length == 0) {
    append_byte(out, first);
    return 1;
  }
  if (is_invisible(code)) {
    append_code_point(out, code);
  } else {
    out.append(text.substr(0, length));
  }
  return length;
}

}  // namespace

std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) text.remove_prefix(append_shown(out, text));
  return out;
}

std::string quoted_text(std::string_view text) {
  std::string out = "'";
  std::size_t taken = 0;
  while (taken < text.size() && taken < quoted_text_limit) {
    taken += append_shown(out, text.substr(taken));
  }
  if (taken < text.size()) out += "...";
  out += '\'';
  return out;
}

std::size_t utf8_length(std::string_view text) {
  std::uint32_t code = 0;
  return utf8_character(text, code);
}

std::string shown_name(std::string_view name) {
  return shown_text(name);
}

std::string quoted_name(std::string_view name) {
  std::string out = "'";
  while (!name.empty()) name.remove_prefix(append_shown(out, name));
  out += '\'';
  return out;
}

}  // namespace command_line
