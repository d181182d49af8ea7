#include "command_line/request_line.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>

#include "command_line/quoted_text.hpp"
#include "command_line/request_values.hpp"

namespace command_line {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The line without its comment, its CR and its surrounding blanks.
std::string_view content_of(std::string_view line) {
  line = line.substr(0, line.find('#'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

// The fields of a line's content; the first three are kept, all are counted.
struct split_fields {
  std::array<std::string_view, 3> field;
  std::size_t count = 0;
  bool missing_value = false;       // a comma with no value on one side
  bool comma_before_third = false;  // "4 1,5": a decimal comma, most likely
};

split_fields split(std::string_view content) {
  split_fields result;
  std::size_t at = 0;
  const auto skip_blanks = [&] {
    while (at < content.size() && is_blank(content[at])) ++at;
  };
  bool bare_comma = false;
  while (at < content.size()) {
    if (content[at] == ',') {
      result.missing_value = true;
      return result;
    }
    const std::size_t start = at;
    while (at < content.size() && !is_blank(content[at]) && content[at] != ',') ++at;
    if (result.count == 2) result.comma_before_third = bare_comma;
    if (result.count < result.field.size())
      result.field[result.count] = content.substr(start, at - start);
    ++result.count;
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
  return result;
}

bool is_header_word(std::string_view field) {
  if (field.empty() || std::isalpha(static_cast<unsigned char>(field.front())) == 0) return false;
  std::string lower(field);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower != "inf" && lower != "infinity" && lower != "nan";
}

}  // namespace

request_line read_request_line(std::string_view line) {
  const std::string_view content = content_of(line);
  if (content.empty()) return {};
  const split_fields fields = split(content);
  if (fields.missing_value) {
    return {line_kind::error, {}, "missing value next to a comma in " + quoted_text(content)};
  }
  if (fields.count != 2) {
    std::string error = "expected 2 values (Nm b), found " + std::to_string(fields.count) + " in " +
                        quoted_text(content);
    if (fields.comma_before_third) error += " (the decimal point is '.', not ',')";
    return {line_kind::error, {}, error};
  }
  const Nm_value Nm = read_Nm(fields.field[0]);
  if (!Nm.error.empty()) return {line_kind::error, {}, Nm.error};
  const b_value b = read_b(fields.field[1]);
  if (!b.error.empty()) return {line_kind::error, {}, b.error};
  return {line_kind::request, {Nm.value, b.value}, {}};
}

bool is_header_line(std::string_view line) {
  const split_fields fields = split(content_of(line));
  return !fields.missing_value && fields.count == 2 && is_header_word(fields.field[0]) &&
         is_header_word(fields.field[1]);
}

}  // namespace command_line
