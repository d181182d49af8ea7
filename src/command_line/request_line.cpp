/*
 * Turns one record's fields into a request_line. read_request_line strips a headerless line of its
 * comment, CR and blanks, splits it, and hands the fields to read_request_fields with the
 * headerless layout. read_request_fields checks the field count, then reads each column the layout
 * has through the value readers, keeping the values that read even when the line is refused, and
 * keeping the first error noted as the line's message. With only Nm and b it ends early; with
 * analysis columns it also reads b_sd, eff, eff_sd, Noff and tau and checks that the background is
 * given as b or as Noff and tau.
 */
#include "command_line/request_line.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "command_line/field_split.hpp"
#include "command_line/quoted_text.hpp"
#include "command_line/request_values.hpp"

namespace command_line {

namespace {

// Example without header: layout Nm b, one field, text "5" gives "expected 2 values (Nm b), found
// 1 in '5'".
std::string field_count_error(std::size_t found, std::string_view text, const column_layout& layout,
                              const field_reading& how) {
  if (layout.header.empty()) {
    std::string names;
    // For each field position in turn, the known columns placed there, so the names follow the
    // record's order and not the table's.
    for (std::size_t at = 0; at < layout.field_count; ++at) {
      for (std::size_t i = 0; i < known_column_count; ++i) {
        if (layout.position[i] != at) continue;
        if (!names.empty()) names += ' ';
        names += known_columns[i].name;
      }
    }
    std::string error = "expected " + std::to_string(layout.field_count) +
                        (layout.field_count == 1 ? " value (" : " values (") + names + "), found " +
                        std::to_string(found) + " in " + quoted_text(text);
    // At most one hint: a number split at a comma wins over the header hint, which appears only
    // for a delimited record with too many fields.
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
  // Converts only in decimal-comma mode, when the value has a comma and no point: "1,5" becomes
  // "1.5", while "1.000,5" stays as written. The result may point into scratch, so it holds only
  // until the next text_of call.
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
  // read_text differs from the written text only when commas were turned into points; the message
  // then quotes the value as written, e.g. "'1.x'" becomes "'1,x'".
  const std::string_view written = trimmed_blanks(field);
  if (read_text != written) {
    const std::string read_quoted = quoted_text(read_text);
    const std::size_t at = error.find(read_quoted);
    if (at != error.npos) error.replace(at, read_quoted.size(), quoted_text(written));
    return error;
  }
  // The hint needs exactly one comma, no point, and a successful read of the value with a point,
  // so "1,5" gets it and "1,x" does not.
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
  // A line stays an error unless it reaches the end with no error noted.
  request_line line;
  line.kind = line_kind::error;
  // A record of empty fields (",,", a spreadsheet's empty row) is one the
  // input gave: refused, never skipped.
  if (std::all_of(fields.begin(), fields.end(),
                  [](const std::string& field) { return trimmed_blanks(field).empty(); })) {
    line.error = "every field is empty in " + quoted_text(text);
    return line;
  }
  // A count mismatch returns before any value is read, so has_Nm and has_b stay false.
  if (fields.size() != layout.field_count) {
    line.error = field_count_error(fields.size(), text, layout, how);
    return line;
  }
  // Each value of the record, in column order; the first error is the line's.
  std::string scratch;
  // Only the first error is kept, yet reading goes on so that every value that reads is kept for
  // the row.
  const auto note = [&line](std::string error) {
    if (line.error.empty()) line.error = std::move(error);
  };
  // Null when the layout has no such column.
  const auto field_of = [&](column_id id) -> const std::string* {
    return layout.has(id) ? &fields[layout.position[index_of(id)]] : nullptr;
  };
  // The text of the value in column `id`: empty when absent or blank.
  const auto text_of = [&](column_id id) -> std::string_view {
    const std::string* field = field_of(id);
    return field == nullptr ? std::string_view() : value_text(*field, how, scratch);
  };
  // The value in column `id`, or nothing when it is empty or not a value.
  const auto read = [&](column_id id, auto reader) -> std::optional<decltype(reader("").value)> {
    // An empty value yields nothing without an error; the checks for a required empty value are
    // made separately below.
    const std::string_view value = text_of(id);
    if (value.empty()) return std::nullopt;
    auto result = reader(value);
    if (!result.error.empty()) {
      note(value_error(result.error, value, *field_of(id), how, reader));
      return std::nullopt;
    }
    return result.value;
  };
  // Reads a non-negative real and, when positive is asked, refuses exactly zero; "-0" passes the
  // reader, but -0.0 == 0.0, so eff "-0" is "not positive".
  const auto real = [&](column_id id, bool positive) -> std::optional<double> {
    const std::string_view name = known_columns[index_of(id)].name;
    const std::optional<double> value =
        read(id, [name](std::string_view t) { return read_nonnegative(name, t); });
    if (value && positive && *value == 0.0) {
      note(std::string(name) + " " + quoted_text(trimmed_blanks(*field_of(id))) +
           " is not positive");
      return std::nullopt;
    }
    return value;
  };

  // Nm is required whenever its column exists; the read below then yields nothing and notes no
  // second error.
  if (layout.has(column_id::Nm) && text_of(column_id::Nm).empty()) note("Nm is empty");
  if (const std::optional<std::int64_t> Nm = read(column_id::Nm, read_Nm)) {
    line.value.Nm = *Nm;
    line.has_Nm = true;
  }
  if (const std::optional<double> b = read(column_id::b, read_b)) {
    line.value.b = *b;
    line.has_b = true;
  }
  // Any analysis column takes the longer path, which reads them all and checks the background's
  // form.
  const bool more_columns = layout.has(column_id::b_sd) || layout.has(column_id::eff) ||
                            layout.has(column_id::eff_sd) || layout.has(column_id::Noff) ||
                            layout.has(column_id::tau);
  if (!more_columns) {
    // The plain request, as nearly every file has it: Nm and b alone.
    if (!line.has_b && text_of(column_id::b).empty()) note("b is empty");
    // Here only Nm and b can have noted an error.
    if (line.error.empty()) line.kind = line_kind::request;
    return line;
  }
  analysis_values& more = line.more;
  more.b_sd = real(column_id::b_sd, false);
  more.eff = real(column_id::eff, true);
  more.eff_sd = real(column_id::eff_sd, false);
  // Noff is a count, read as an integer.
  more.Noff = read(column_id::Noff, [](std::string_view t) { return read_count("Noff", t); });
  more.tau = real(column_id::tau, true);

  // The background: b, or a sideband's Noff and tau, never both.
  const bool b_given = !text_of(column_id::b).empty();
  // These test the text, not a successful read, so an unreadable Noff still counts as given; e.g.
  // Noff "1.5" with tau "2" keeps Noff's own error and adds no sideband message.
  const bool Noff_given = !text_of(column_id::Noff).empty();
  const bool tau_given = !text_of(column_id::tau).empty();
  // The chain notes at most one background message, and only when no earlier error was noted.
  if (b_given && (Noff_given || tau_given)) {
    note("b " + quoted_text(trimmed_blanks(*field_of(column_id::b))) +
         " is given with a sideband: the background is b, or Noff and tau, not both");
  } else if (Noff_given && !text_of(column_id::b_sd).empty()) {
    note("b_sd " + quoted_text(trimmed_blanks(*field_of(column_id::b_sd))) +
         " is given with a sideband, whose counts give the background's uncertainty");
  } else if (Noff_given != tau_given) {
    note(std::string(Noff_given ? "tau" : "Noff") +
         " is empty: a sideband is given by Noff and tau");
  } else if (!b_given && !Noff_given) {
    // Names Noff too only when the layout has a Noff column.
    note(layout.has(column_id::Noff) ? "b is empty, and so is Noff" : "b is empty");
  }
  if (line.error.empty()) line.kind = line_kind::request;
  return line;
}

request_line read_request_line(std::string_view line) {
  // The comment is cut before the CR is removed, so a CR inside the comment goes with it; then the
  // blanks go, so "5 1\r" reads as "5 1".
  std::string_view content = without_comment(line, comment_rule::anywhere);
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  content = trimmed_blanks(content);
  // A blank or comment-only line gives the default request_line, whose kind is nothing and whose
  // error is empty.
  if (content.empty()) return {};
  field_list fields;
  const blank_split split = split_at_blanks(content, fields);
  // A comma without a value beside it, e.g. "5,,1", refuses the line with no value read.
  if (split.missing_value) {
    return {line_kind::error,
            {},
            false,
            false,
            "missing value next to a comma in " + quoted_text(content),
            {}};
  }
  field_reading how;
  // Lets the count message hint at a decimal comma when blanks split a number at its comma.
  how.decimal_comma_split = split.decimal_comma;
  return read_request_fields(fields.view(), content, layout_without_header(), how);
}

}  // namespace command_line
