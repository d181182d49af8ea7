// Text from the user, shown in a message: control bytes and invisible
// characters written out so a message never moves the cursor, rings the bell
// or hides what is wrong, and long texts cut so a message stays one readable
// line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace command_line {

/// The most bytes of a text a message quotes before "...".
inline constexpr std::size_t quoted_text_limit = 40;

/// `text` with nothing invisible: \t, \n, \r and \\xNN for the other bytes
/// below 0x20 and 0x7f; <U+XXXX> for the C1 controls and the characters that
/// print as nothing or as a blank (the byte-order mark U+FEFF, no-break and
/// zero-width spaces); \\xNN for each byte that is not UTF-8.  Nothing else,
/// a backslash included, changes.
std::string shown_text(std::string_view text);

/// shown_text(text) between single quotes, cut after quoted_text_limit bytes
/// of `text` (at a character's start) with "..." before the closing quote.
std::string quoted_text(std::string_view text);

/// The length of the UTF-8 character at the start of `text` (not empty),
/// or 0 when its bytes are not one (overlong forms and surrogates included).
std::size_t utf8_length(std::string_view text);

/// A file name in a message: shown_text, whole.
std::string shown_name(std::string_view name);

/// A file name between single quotes: shown_text, whole.
std::string quoted_name(std::string_view name);

}  // namespace command_line
