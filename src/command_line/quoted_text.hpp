// Text from the user, quoted for a message: between single quotes, control
// bytes escaped so a message never moves the cursor or rings the bell, and
// long texts cut so a message stays one readable line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace command_line {

/// The most characters of a text a message quotes before "...".
inline constexpr std::size_t quoted_text_limit = 40;

/// `text` between single quotes: bytes below 0x20 and 0x7f as \xNN, cut after
/// quoted_text_limit bytes with "..." before the closing quote.
std::string quoted_text(std::string_view text);

}  // namespace command_line
