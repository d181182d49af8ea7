/*
 * Chooses how request lines are cut and does the cutting for the blanks form. A delimiter comes
 * from a --delimiter value or is guessed from a first line, and '#' comments are stripped before
 * cutting. Double quotes are tracked by toggling on each '"', so a doubled quote leaves the state
 * as it was. Blank-separated fields go into a field_list whose strings are reused from one record
 * to the next.
 */
#include "command_line/field_split.hpp"

#include <cctype>

namespace command_line {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Only `text` is lowered, so `name` must already be lower case, as every delimiter_name is.
bool is_named(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != name[i]) return false;
  }
  return true;
}

// Whether a comma-separated line of numbers has a field with a blank inside.
bool has_blank_inside_field(std::string_view content) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = content.find(',', start);
    const std::string_view field =
        trimmed_blanks(content.substr(start, comma == content.npos ? content.npos : comma - start));
    // For "4 1,5", the fields trim to "4 1" and "5"; the first has a blank inside, so the result
    // is true.
    if (field.find_first_of(" \t") != field.npos) return true;
    if (comma == content.npos) return false;
    start = comma + 1;
  }
}

bool has_letter(std::string_view content) {
  for (const char c : content) {
    if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') return true;
  }
  return false;
}

}  // namespace

char delimiter_char(delimiter d) {
  switch (d) {
    case delimiter::comma:
      return ',';
    case delimiter::semicolon:
      return ';';
    case delimiter::tab:
      return '\t';
    case delimiter::blanks:
      break;
  }
  return ' ';
}

std::string_view delimiter_name(delimiter d) {
  switch (d) {
    case delimiter::comma:
      return "comma";
    case delimiter::semicolon:
      return "semicolon";
    case delimiter::tab:
      return "tab";
    case delimiter::blanks:
      break;
  }
  return "blanks";
}

std::optional<delimiter> read_delimiter(std::string_view text) {
  for (const delimiter d :
       {delimiter::comma, delimiter::semicolon, delimiter::tab, delimiter::blanks}) {
    if (is_named(text, delimiter_name(d)) || (text.size() == 1 && text[0] == delimiter_char(d))) {
      return d;
    }
  }
  return std::nullopt;
}

bool holds_delimiter(std::string_view line, delimiter d) {
  const char wanted = delimiter_char(d);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == wanted) return true;
  }
  return false;
}

delimiter detect_delimiter(std::string_view content) {
  if (holds_delimiter(content, delimiter::tab)) return delimiter::tab;
  if (holds_delimiter(content, delimiter::semicolon)) return delimiter::semicolon;
  if (holds_delimiter(content, delimiter::comma)) {
    // The blanks fallback applies only to unquoted lines with no letter or underscore. "4 1,5"
    // gives blanks; "1, 2" gives comma because trimming leaves no inner blank; "a 1,5" gives
    // comma.
    const bool plain_numbers = content.find('"') == content.npos && !has_letter(content);
    if (plain_numbers && has_blank_inside_field(content)) return delimiter::blanks;
    return delimiter::comma;
  }
  return delimiter::blanks;
}

std::string_view without_comment(std::string_view line, comment_rule rule, bool quoted) {
  if (rule == comment_rule::none || line.find('#') == line.npos) return line;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    // Under after_blank, "a#b" keeps its '#', while "a #b" is cut to "a " with the blank kept.
    if (c == '#' && !quoted &&
        (rule == comment_rule::anywhere || i == 0 || is_blank(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string_view trimmed_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

void field_list::push(std::string_view text) {
  // items_ only grows: after clear() the old strings are reassigned and keep their storage.
  if (count_ == items_.size()) items_.emplace_back();
  items_[count_].assign(text);
  ++count_;
}

blank_split split_at_blanks(std::string_view content, field_list& fields) {
  blank_split result;
  fields.clear();
  content = trimmed_blanks(content);
  std::size_t at = 0;
  const auto skip_blanks = [&] {
    while (at < content.size() && is_blank(content[at])) ++at;
  };
  bool bare_comma = false;
  while (at < content.size()) {
    // A comma where a field would start means no value before it, as in ",1" or "1,,2".
    if (content[at] == ',') {
      result.missing_value = true;
      return result;
    }
    const std::size_t start = at;
    while (at < content.size() && !is_blank(content[at]) && content[at] != ',') ++at;
    // This is set just before the third field is pushed, from whether the second field was
    // followed directly by a comma and a digit.
    if (fields.size() == 2) result.decimal_comma = bare_comma;
    fields.push(content.substr(start, at - start));
    // For "4 1,5", the comma after field "1" is directly followed by '5', so bare_comma is true;
    // the comma is then skipped like a separator.
    bare_comma = at + 1 < content.size() && content[at] == ',' &&
                 std::isdigit(static_cast<unsigned char>(content[at + 1])) != 0;
    skip_blanks();
    if (at < content.size() && content[at] == ',') {
      ++at;
      skip_blanks();
      if (at == content.size()) {
        result.missing_value = true;
        return result;
      }
    }
  }
  // The flag counts only when there are exactly three fields: "4 1,5 6" sets it at the third field
  // and clears it here.
  if (fields.size() != 3) result.decimal_comma = false;
  return result;
}

}  // namespace command_line
