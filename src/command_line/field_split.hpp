// How a line of request input is cut into fields.  Four delimiters: a comma,
// a semicolon or a tab, each read by RFC 4180 (see delimited_record), or
// blanks: fields separated by blanks or tabs, or by one comma with blanks or
// tabs around it.  The delimiter is found from an input's first line unless
// --delimiter names it.  '#' starts a comment.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

/// The ways fields are separated.
enum class delimiter { blanks, comma, semicolon, tab };

/// The character of a delimited form; ' ' for blanks.
char delimiter_char(delimiter d);

/// The name of `d` in messages and for --delimiter: "comma", "semicolon",
/// "tab", "blanks".
std::string_view delimiter_name(delimiter d);

/// Reads a --delimiter value: a name of delimiter_name in any case, or the
/// character itself (",", ";", a tab, a blank).
std::optional<delimiter> read_delimiter(std::string_view text);

/// The delimiter of an input whose first line (its comment removed) is
/// `content`: a tab, else a semicolon, else a comma found outside quotes
/// makes that the delimiter; otherwise blanks.  A comma between numbers with
/// blanks inside a field ("4 1,5") leaves blanks, as such a line always was.
delimiter detect_delimiter(std::string_view content);

/// Whether `line` holds `d`'s character outside double quotes.
bool holds_delimiter(std::string_view line, delimiter d);

/// Where a '#' starts a comment.
enum class comment_rule {
  anywhere,     ///< any '#' outside quotes
  after_blank,  ///< a '#' outside quotes at the start of the line or after a blank
  none,         ///< never: '#' is text (files with columns of their own)
};

/// `line` without its comment; `quoted` says whether the line starts inside
/// a quoted field (a '#' there is text).
std::string_view without_comment(std::string_view line, comment_rule rule, bool quoted = false);

/// `text` without blanks and tabs around it.
std::string_view trimmed_blanks(std::string_view text);

/// A list of fields whose storage is kept from one record to the next.
class field_list {
 public:
  void clear() { count_ = 0; }
  void push(std::string_view text);
  /// Appends to the last field.
  void append(std::string_view text) { items_[count_ - 1].append(text); }
  std::size_t size() const { return count_; }
  std::span<const std::string> view() const { return {items_.data(), count_}; }
  std::string& operator[](std::size_t i) { return items_[i]; }

 private:
  std::vector<std::string> items_;
  std::size_t count_ = 0;
};

/// What cutting a line at blanks found.
struct blank_split {
  bool missing_value = false;  ///< a comma with no value on one side
  bool decimal_comma = false;  ///< "4 1,5": a comma right between the 2nd and 3rd digits
};

/// Cuts `content` (no comment, no CR) into `fields` by the blanks grammar.
blank_split split_at_blanks(std::string_view content, field_list& fields);

}  // namespace command_line
