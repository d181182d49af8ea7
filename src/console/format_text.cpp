/*
 * Scans a format text left to right with one index, adding a descriptor for each '/', '$' and
 * quoted literal. It returns what it has gathered at the closing parenthesis, at the end of the
 * text, or at the first character it does not know.
 */
#include "console/format_text.hpp"

namespace console {

std::vector<format_descriptor> translate_format(const char* format, std::size_t length) {
  std::vector<format_descriptor> descriptors;
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < length && format[i] == ' ') ++i;
  };
  skip_blanks();
  if (i >= length || format[i] != '(') return descriptors;
  ++i;
  for (;;) {
    skip_blanks();
    if (i >= length) return descriptors;
    const char c = format[i];
    if (c == ')') return descriptors;
    if (c == ',') {
      ++i;
    } else if (c == '/') {
      descriptors.push_back({format_descriptor::kind::record_break, {}});
      ++i;
    } else if (c == '$') {
      descriptors.push_back({format_descriptor::kind::no_advance, {}});
      ++i;
    } else if (c == '\'') {
      // A literal runs to the next apostrophe not followed by another; it
      // must close before the last character of the format.
      std::string text;
      ++i;
      for (;;) {
        // Each step may look one byte ahead. So an apostrophe in the last byte, as in the 4-byte
        // "('a'", leaves the literal open and it is dropped.
        if (i + 1 >= length) return descriptors;
        if (format[i] == '\'') {
          if (format[i + 1] != '\'') break;
          // For a doubled apostrophe, the first is skipped and the second is kept as text.
          ++i;
        }
        text.push_back(format[i]);
        ++i;
      }
      ++i;
      descriptors.push_back({format_descriptor::kind::literal, std::move(text)});
    } else {
      return descriptors;
    }
  }
}

}  // namespace console
