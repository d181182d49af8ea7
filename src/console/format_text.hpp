// Translation of a format text into the descriptors an output statement
// performs: record breaks, literals and the no-advance descriptor.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace console {

/// One descriptor of a translated format.
struct format_descriptor {
  enum class kind { record_break, literal, no_advance };
  kind what;
  std::string literal;  ///< the characters of a literal, doubled apostrophes made single
};

/// Translates `length` bytes of `format`.  The text opens with "(" and the
/// matching ")" ends it; blanks and commas between descriptors are ignored.
/// Anything the format language of the console layer does not know (an
/// unknown descriptor, a literal left open, a missing parenthesis) ends the
/// translation: the descriptors before it are kept.
std::vector<format_descriptor> translate_format(const char* format, std::size_t length);

}  // namespace console
