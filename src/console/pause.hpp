// The pause: the computation stops with a message and waits for the user.
#pragma once

#include <cstdint>

namespace console {

/// Shows `text` (of `length` characters) on its own line and, when standard
/// input is a console, waits for a reply line: a reply of two or more
/// characters (trailing blanks and tabs removed) is run as a command, a
/// shorter one only continues.  With redirected input it reads nothing and
/// goes on at once.
void pause_prompt(const char* text, std::int32_t length);

}  // namespace console
