#include "command_line/request_line.hpp"

#include <algorithm>
#include <string>

#include "command_line/field_split.hpp"
#include "command_line/quoted_text.hpp"
#include "command_line/request_values.hpp"

namespace command_line {

namespace {

std::string field_count_error(std::size_t found, std::string_view text, const column_layout& layout,
                              const field_reading& how) {
  if (layout.header.empty()) {
    std::string names;
    for (const known_column& column : known_columns) {
      if (!column.required) continue;
      if (!names.empty()) names += ' ';
      names += column.name;
    }
    std::string error = "expected " + std::to_string(layout.field_count) + " values (" + names +
                        "), found " + std::to_string(found) + " in " + quoted_text(text);
    if (how.decimal_comma_split) {
      error += " (the decimal point is '.', not ',')";
    } else if (how.delimited && found > layout.field_count) {
      error += " (a file with more columns needs a header line naming them)";
    }
    return error;
  }
  return "expected " + std::to_string(layout.field_count) + " fields, as the header has, found " +
         std::to_string(found) + " in " + quoted_text(text);
}

// The text of a value as read: a decimal comma becomes a point.
std::string_view value_text(const std::string& field, const field_reading& how,
                            std::string& scratch) {
  const std::string_view text = trimmed_blanks(field);
  if (!how.decimal_comma || text.find(',') == text.npos || text.find('.') != text.npos) {
    return text;
  }
  scratch.assign(text);
  std::replace(scratch.begin(), scratch.end(), ',', '.');
  return scratch;
}

// The message for a value that is not one: it quotes the value as written,
// decimal comma and all; and when a comma stands where the point belongs,
// and the point would make it a number, the hint says so.
template <typename Reader>
std::string value_error(std::string error, std::string_view read_text, const std::string& field,
                        const field_reading& how, Reader reader) {
  const std::string_view written = trimmed_blanks(field);
  if (read_text != written) {
    const std::string read_quoted = quoted_text(read_text);
    const std::size_t at = error.find(read_quoted);
    if (at != error.npos) error.replace(at, read_quoted.size(), quoted_text(written));
    return error;
  }
  if (!how.decimal_comma && std::count(written.begin(), written.end(), ',') == 1 &&
      written.find('.') == written.npos) {
    std::string pointed(written);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    if (reader(pointed).error.empty()) error += " (the decimal point is '.', not ',')";
  }
  return error;
}

}  // namespace

request_line read_request_fields(std::span<const std::string> fields, std::string_view text,
                                 const column_layout& layout, const field_reading& how) {
  request_line line;
  if (std::all_of(fields.begin(), fields.end(),
                  [](const std::string& field) { return trimmed_blanks(field).empty(); })) {
    return line;
  }
  line.kind = line_kind::error;
  if (fields.size() != layout.field_count) {
    line.error = field_count_error(fields.size(), text, layout, how);
    return line;
  }
  std::string Nm_scratch;
  std::string b_scratch;
  const std::string& Nm_field = fields[layout.position[index_of(column_id::Nm)]];
  const std::string_view Nm_text = value_text(Nm_field, how, Nm_scratch);
  const Nm_value Nm = Nm_text.empty() ? Nm_value{0, "Nm is empty"} : read_Nm(Nm_text);
  if (!Nm.error.empty()) {
    line.error = value_error(Nm.error, Nm_text, Nm_field, how, read_Nm);
  } else {
    line.value.Nm = Nm.value;
    line.has_Nm = true;
  }
  const std::string& b_field = fields[layout.position[index_of(column_id::b)]];
  const std::string_view b_text = value_text(b_field, how, b_scratch);
  const b_value b = b_text.empty() ? b_value{0.0, "b is empty"} : read_b(b_text);
  if (!b.error.empty()) {
    if (line.error.empty()) line.error = value_error(b.error, b_text, b_field, how, read_b);
  } else {
    line.value.b = b.value;
    line.has_b = true;
  }
  if (line.error.empty()) line.kind = line_kind::request;
  return line;
}

request_line read_request_line(std::string_view line) {
  std::string_view content = without_comment(line, comment_rule::anywhere);
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  content = trimmed_blanks(content);
  if (content.empty()) return {};
  field_list fields;
  const blank_split split = split_at_blanks(content, fields);
  if (split.missing_value) {
    return {line_kind::error,
            {},
            false,
            false,
            "missing value next to a comma in " + quoted_text(content)};
  }
  field_reading how;
  how.decimal_comma_split = split.decimal_comma;
  return read_request_fields(fields.view(), content, layout_without_header(), how);
}

}  // namespace command_line
